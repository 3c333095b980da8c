// The animated model frame: a .x file read into its own tree of SFrame nodes whose transforms
// key-frame animation from the same file replaces, posed at a time in ticks and drawn node by
// node. Flags, windsocks, doors that open as the viewer nears, landing gear, parachutes.
#pragma once

#include <string>

#include "platform/os/result.h"
#include "scene_graph/frame.h"
#include "scene_graph/sframe.h"

namespace platform::model {
struct x_object;
}

class SHierarchy : public frame {
 public:
  SHierarchy();
  ~SHierarchy() override;

  void clear() override;
  void render() override;
  void update_world() override;
  void update() override;
  bool hit_ray(const vector3& direction, const vector3& origin, frame*& hit,
               float& distance) override;

  // Reads the model (or its ".xx" form); a second load replaces the first model. s_ok, e_fail
  // when the file is missing, or the reader's error with the object left as it was.
  platform::os::hresult load(const char* path);
  // Poses every animation node at `ticks` and updates the matrices, unless the time moved by
  // no more than pose_threshold since the last pose.
  void set_time(float ticks);
  // Depth first in the first model: the first node whose name contains `text` and whose first
  // mesh is centred within 0.1 of the node's origin.
  SFrame* find_node(const char* text);

  char texture_folder[128] = {};
  bool playing = false;
  bool night_lit = false;
  float anim_time = 0.0f;
  float anim_rate = 30.0f;
  float trigger_distance = 0.0f;
  float min_draw_distance = 0.0f;
  float posed_time = 0.0f;
  float max_time = 0.0f;
  float pose_threshold = 0.01f;
  SModel* current_model = nullptr;
  SModel* models = nullptr;

 private:
  platform::os::hresult read_frame_object(const platform::model::x_object& object, SModel& model,
                                          SFrame& parent, int depth);
  platform::os::hresult read_animation(const platform::model::x_object& object, SModel& model,
                                       SFrame& parent, int depth);
  platform::os::hresult read_mesh(const platform::model::x_object& object, SFrame& parent);
  void release_model(SModel* model);
  void compute_model_bounds();
  void draw_mesh(const SMesh& mesh);
  // Into the shadow map: the depth of each node's meshes from the light.
  void draw_shadow_depth();
  // A new node or mesh of the model being read; null past the model's budget.
  template <class T>
  T* new_part();

  std::size_t parts_left_ = 0;
};

platform::os::hresult create_SHierarchy(frame* parent, SHierarchy** out);
platform::os::hresult release_SHierarchy(SHierarchy** p);
