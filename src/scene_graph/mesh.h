// The mesh: a frame that shows a model read from a .x file, with its materials and textures, the
// drawing paths chosen by the render pass and the mesh's flags, and hit tests against its
// triangles. Every static model of the scene is one.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/gfx/types.h"
#include "platform/os/result.h"
#include "scene_graph/frame.h"

namespace platform::gfx {
class texture;
class vertex_buffer;
class index_buffer;
class vertex_declaration;
class device;
}  // namespace platform::gfx
namespace platform::model {
class vertex_mesh;
struct x_object;
}  // namespace platform::model

class mesh : public frame {
 public:
  // Strides of the two vertex layouts the meshes hold.
  static constexpr std::uint32_t plain_stride = 32;
  static constexpr std::uint32_t tangent_stride = 56;

  mesh();
  ~mesh() override;

  void clear() override;
  void render() override;
  void render_scan() override;
  bool hit_point(float x, float y, float z, frame*& hit) override;
  bool hit_frame(frame* other, frame*& hit) override;
  bool hit_ray(const vector3& direction, const vector3& origin, frame*& hit,
               float& distance) override;
  void height_at(float x, float z, float& height, frame*& hit) override;
  void set_bump_map(float strength, float parameter, const char* file) override;

  // Loads a .x file (or its ".xx" form) into an empty mesh; false when it cannot be found or
  // read, or has no materials.
  bool load(const char* path);
  // Loads the Mesh data object of an open file; `folder` holds its textures.
  bool load_xof(const platform::model::x_object& data, const char* folder);
  // Sets the emission flags here and on every mesh below.
  void set_emission(bool night, bool glowing);
  // No shadow when an untextured material lets light through (alpha 0.9 or less).
  void clear_shadow_if_translucent();
  // Writes the mesh and its materials as a binary .x file.
  bool save(const char* path) const;
  // Moves the vertices and the boxes; the radii follow the new own box.
  void offset_vertices(float dx, float dy, float dz);
  // The point lies on the mesh's surface within the hit margin.
  bool touches_point(float x, float y, float z);
  // Moves every vertex vertically onto the ground below it.
  void drape_on_terrain();

  bool has_geometry() const { return d3dx_mesh != nullptr; }
  static bool is_translucent(const platform::gfx::material& m) {
    return m.diffuse.a > 0.05f && m.diffuse.a < 0.75f;
  }

  std::unique_ptr<platform::model::vertex_mesh> d3dx_mesh;
  std::vector<std::uint32_t> adjacency;
  std::vector<platform::gfx::material> materials;
  std::vector<platform::gfx::texture*> textures;
  std::uint32_t material_count = 0;
  platform::gfx::texture* bump_texture = nullptr;
  float bump_param = 0.0f;
  float bump_strength = 0.0f;
  std::uint8_t casts_shadow = 1;
  std::uint8_t bump_mapped = 0;
  std::uint8_t takes_caustics = 1;
  std::uint8_t self_lit = 0;
  std::uint8_t pick_parent = 0;
  std::uint8_t tangent_frames = 0;
  std::uint8_t draped = 0;
  std::uint8_t night_lit = 0;
  std::uint8_t glow = 0;

 protected:
  // The post-load set-up: materials, textures, box, vertex layout, optimisation.
  void set_up(const char* folder);

 private:
  // ---- drawing (mesh_draw.cpp) ----
  // Uploads the geometry when the device or the data changed; false when there is nothing to
  // draw with.
  bool bind_geometry();
  void release_buffers();
  void draw_subset(std::uint32_t i);
  bool subset_passes(std::uint32_t i) const;
  void draw_plain();
  void draw_self_lit();
  void draw_glow();
  void draw_caustics_fixed();
  void draw_caustics_shader();
  void draw_bump();
  void draw_shadowed(bool vehicle);
  void draw_shadow_depth(bool vehicle);

  platform::gfx::device* buffers_device_ = nullptr;
  platform::gfx::vertex_buffer* vertex_buffer_ = nullptr;
  platform::gfx::index_buffer* index_buffer_ = nullptr;
  platform::gfx::vertex_declaration* declaration_ = nullptr;
  std::uint32_t uploaded_vertices_ = 0;
  std::uint32_t uploaded_indices_ = 0;
  std::uint32_t uploaded_vertex_bytes_ = 0;
  std::uint32_t uploaded_fvf_ = 0;
};

// Creates an owned mesh under `parent` (when given); S_OK or E_FAIL.
platform::os::hresult create_mesh(frame* parent, mesh** out);
// Detaches, clears and deletes *p and nulls it; S_OK.
platform::os::hresult release_mesh(mesh** p);
