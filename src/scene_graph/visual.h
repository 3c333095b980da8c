// The visual: geometry the program builds itself (roads, runways, patches and tracks laid on
// the terrain, laser beams of weapons) in one vertex buffer with a material and a texture,
// drawn as a surface overlay, as solid geometry, through a hook, or as a flickering beam.
#pragma once

#include <cstdint>

#include "platform/gfx/types.h"
#include "platform/os/result.h"
#include "scene_graph/frame.h"

namespace platform::gfx {
class texture;
class vertex_buffer;
}  // namespace platform::gfx

// One vertex of a visual: position, normal, one texture coordinate pair.
struct visual_vertex {
  float x = 0.0f, y = 0.0f, z = 0.0f;
  float nx = 0.0f, ny = 1.0f, nz = 0.0f;
  float u = 0.0f, v = 0.0f;
};
static_assert(sizeof(visual_vertex) == 32);

class visual : public frame {
 public:
  using draw_function = void (*)(void* context);

  visual();
  ~visual() override;

  void clear() override;
  void render() override;
  void render_scan() override;
  void compute_bounds(bool relative) override;
  bool hit_ray(const vector3& direction, const vector3& origin, frame*& hit,
               float& distance) override;

  // Diffuse and ambient (r, g, b, a); no specular, emission or power.
  void set_color(float r, float g, float b, float a);
  // Keeps points[start + i x step] for i below count / step; false when memory runs out.
  bool set_points(int count, int step, int start, const vector3* points);
  // Copies the vertices into a new managed buffer (primitive type 4 list, 5 strip, 6 fan);
  // false when the buffer cannot be made.
  bool build_buffer(int type, int count, const visual_vertex* vertices);
  // The texture of the file through the cache, its night form where there is one.
  void set_texture(const char* file, int mode);
  // Lays every vertex on the ground below it.
  void drape_on_terrain();
  // Turns the visual into a laser beam along its forward axis.
  void make_laser_beam();
  // The visual without projection or depth changes (the land's top-down passes).
  void render_plain();
  // The visual with the shadowed-surface shaders (the land's object passes).
  void render_surface();

  std::uint8_t laid = 0;
  std::uint8_t solid = 0;
  std::uint8_t beam = 0;
  std::uint8_t night = 0;
  std::uint8_t flare = 0;
  std::uint8_t firing = 0;
  float builder_params[5] = {10.0f, 0.0f, 0.0f, 0.0f, 100.0f};
  float beam_length = 1000.0f;
  float beam_width = 0.1f;
  float flare_size = 1.0f;
  std::int32_t vertex_count = 0;
  std::int32_t primitive_count = 0;
  std::int32_t point_count = 0;
  std::int32_t primitive_type = 4;
  platform::gfx::material material;
  platform::gfx::vertex_buffer* vertex_buffer = nullptr;
  platform::gfx::texture* texture = nullptr;
  vector3* points = nullptr;
  void* draw_context = nullptr;
  draw_function draw_hook = nullptr;

 private:
  void draw_buffer();
  void draw_beam();
};

platform::os::hresult create_visual(frame* parent, visual** out);
