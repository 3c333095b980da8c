// The thermal: a column of rising warm air standing on the ground, from its base up to the cloud
// base. It adds its updraft (and the sinking air around it) to the lift at a point, its column
// widening with height and leaning downwind, and, while thermals are shown, draws itself as a
// translucent scrolling tube.
#pragma once

#include <cstdint>

#include "platform/os/result.h"
#include "scene_graph/frame.h"

namespace platform::gfx {
class texture;
class vertex_buffer;
}  // namespace platform::gfx

class thermal : public frame {
 public:
  static constexpr std::int32_t buffer_vertices = 48;
  static constexpr std::int32_t tube_vertices = 26;  // 13 base-top pairs around the column
  static constexpr float min_height = 50.0f;

  struct tube_vertex {
    float x, y, z;
    float u, v;
  };

  thermal();
  ~thermal() override;

  void clear() override;
  void render() override;
  // Refreshes the lift model from the cloud base and the wind, and rebuilds the tube while it is
  // shown. A thermal never moves by itself and updates no children.
  void update() override;
  bool hit_ray(const vector3& direction, const vector3& origin, frame*& hit,
               float& distance) override;

  // Creates the tube's buffer, names the frame "[Thermal]", loads the texture and runs the update
  // once. The creator places the thermal and sets its radii and rise first. False when the
  // buffer cannot be made: the thermal still adds lift, it only draws nothing.
  bool init();
  // Adds the thermal's vertical air speed at the world point to `lift`.
  void lift_at(float x, float y, float z, float& lift) const;

  float radius_growth = 0.0f;  // radius gained per metre of height
  float drift_x = 0.0f;        // shift of the column centre per metre of height: wind / rise
  float drift_z = 0.0f;
  float base_radius = 100.0f;
  float top_radius = 200.0f;  // radius at the cloud base
  float height = 500.0f;      // from the base to the cloud base, at least min_height
  float rise = 10.0f;         // updraft in the core, m/s
  float top_offset_x = 0.0f;
  float top_offset_z = 0.0f;
  float scroll_u = 0.0f;
  float scroll_v = 0.0f;
  std::int32_t vertex_count = 0;
  platform::gfx::texture* texture = nullptr;
  platform::gfx::vertex_buffer* vertex_buffer = nullptr;

 private:
  void release_resources();
  void rebuild_tube();
};

// Creates a thermal under `parent` (when given), owned by it; E_FAIL when memory runs out.
platform::os::hresult create_thermal(frame* parent, thermal** out);
// Detaches, clears and deletes *p and nulls it; false when *p is null.
bool release_thermal(thermal** p);
