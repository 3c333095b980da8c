// The light frame: one device point light that follows its frame, with a device light index
// from a shared pool of 1000, switched on at each render only when the camera is near it
// relative to its range, against a threshold that adapts to the device's light limit.
#pragma once

#include <cstdint>

#include "platform/gfx/types.h"
#include "platform/os/result.h"
#include "scene_graph/frame.h"

inline constexpr int light_pool_size = 1000;

// The first free device light index, marked used; light_pool_size when every index is in use.
int alloc_light_index();
// Marks index i free; an index outside the pool (a light that got none) touches nothing.
void free_light_index(int i);

// The switching thresholds all lights share, as ratios of camera distance to light range.
struct light_thresholds {
  float current = 4.0f;
  float upper = 4.0f;
  float lower = 4.0f;
  std::int32_t frame = 0;  // frame_counter of the last adaptation
  std::int32_t count = 0;  // lights below the upper threshold in this frame

  // Once per frame: moves the thresholds by half a range towards the device's limit, judged by
  // the previous frame's count, and restarts the count.
  void adapt(std::int32_t frame_counter, int max_active);
};

extern light_thresholds light_switching;

class light : public frame {
 public:
  light();
  ~light() override;

  void clear() override;
  // Switches the device light by the camera distance; in design mode a point light also shows
  // a yellow cross, or its box while selected.
  void render() override;
  void update_world() override;
  bool hit_ray(const vector3& direction, const vector3& origin, frame*& hit,
               float& distance) override;

  void set_color(float r, float g, float b);
  void set_diffuse(float r, float g, float b);
  void set_specular(float r, float g, float b);
  void set_ambient(float r, float g, float b);
  void set_range(float range);

  // False for a light made while the pool was full: it stays dark.
  bool has_index() const { return index >= 0 && index < light_pool_size; }

  float ambient_factor = 0.35f;
  float diffuse_factor = 1.0f;
  float specular_factor = 1.0f;
  platform::gfx::light d3d_light;
  std::int32_t index = light_pool_size;
  std::uint8_t enabled = 0;  // switched on by the last render

 private:
  void release_index();
};

platform::os::hresult create_light(frame* parent, light** out);
// Detaches, clears, deletes and nulls *p; S_OK also when *p was null.
platform::os::hresult release_light(light** p);
