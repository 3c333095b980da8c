// The skinned model frame: a .x frame hierarchy whose meshes are skinned by vertex blending
// on the device (on the CPU for groups needing more blend matrices than the device has) and
// animated by an animation controller with two tracks, so two animation sets can be blended.
// Animals, pilots and animated vehicle parts use it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/model/x_hierarchy.h"
#include "platform/os/result.h"
#include "scene_graph/frame.h"

namespace platform::gfx {
class texture;
}

// A hierarchy frame with its world matrix.
struct SkinFrame : platform::model::hierarchy_frame {
  platform::math::matrix combined;
};

// A mesh of the hierarchy with what drawing it needs. Unskinned containers draw `mesh`;
// skinned ones draw `blended`, or `software` (blended on the CPU) for the groups from
// `first_software_group` on.
struct SkinMeshContainer : platform::model::mesh_container {
  std::vector<platform::gfx::material> materials;
  std::vector<platform::gfx::texture*> textures;  // one per material
  platform::model::blended_mesh blended;
  platform::model::vertex_mesh software;
  std::vector<const platform::math::matrix*> bone_matrices;  // each bone's combined matrix
  std::size_t first_software_group = 0;
};

class CSkinnedMesh;

class CAllocateHierarchy : public platform::model::allocate_hierarchy {
 public:
  CAllocateHierarchy(CSkinnedMesh* owner, std::string texture_folder)
      : owner_(owner), texture_folder_(std::move(texture_folder)) {}
  bool create_frame(std::string_view name, platform::model::hierarchy_frame*& out) override;
  bool create_mesh_container(platform::model::mesh_container_data& data,
                             platform::model::mesh_container*& out) override;
  void destroy_frame(platform::model::hierarchy_frame* frame) override;
  void destroy_mesh_container(platform::model::mesh_container* container) override;

 private:
  CSkinnedMesh* owner_;
  std::string texture_folder_;
};

class CSkinnedMesh : public frame {
 public:
  CSkinnedMesh();
  ~CSkinnedMesh() override;

  void clear() override;
  void render() override;
  void update_world() override;
  void update() override;
  bool hit_ray(const vector3& direction, const vector3& origin, frame*& hit,
               float& distance) override;

  // Reads the model (or its ".xx" form): s_ok, e_fail for a missing file, a bone without a
  // frame or a hierarchy that does not load (logged). A file without animation sets loads
  // but keeps nothing: such an object is never drawn.
  platform::os::hresult load(const char* path);

  // Each does nothing without a controller. Times are seconds.
  void select_animation(std::uint32_t index);
  void blend_animations(std::uint32_t a, std::uint32_t b, float weight_a, float weight_b);
  void set_track_weight(std::uint32_t track, float weight);
  void set_time(double t);
  void set_track_times(double t0, double t1);
  void advance_time(double dt);

  int animation_index(const char* set_name) const;  // -1 when there is none
  const char* animation_name(std::uint32_t index) const;
  double animation_period(std::uint32_t index) const;
  double controller_time() const;
  double track_position(std::uint32_t track) const;
  void set_track_position(std::uint32_t track, double t);
  std::uint32_t animation_count() const;

  // The blend matrices the device offers: groups that need more are blended on the CPU.
  std::uint32_t blend_matrix_limit() const;

  bool auto_advance = true;
  float time_scale = 0.01f;
  SkinFrame* root = nullptr;
  std::unique_ptr<platform::model::animation_controller> controller;
  std::uint32_t skinning_method = 0;  // non-indexed vertex blending
  // Below 0 the device's limit; otherwise a smaller limit the device is taken to have (a test
  // of the CPU path on a device that blends four).
  int blend_matrix_cap = -1;

 private:
  platform::os::hresult setup_bone_matrices();
  void update_matrices();
  void draw_container(SkinMeshContainer& container);
  // Into the shadow map: the depth of each mesh from the light.
  void draw_shadow_depth();
  void destroy_root();
};

platform::os::hresult create_CSkinnedMesh(frame* parent, CSkinnedMesh** out);
platform::os::hresult release_CSkinnedMesh(CSkinnedMesh** p);
