// The light frame, its index pool and the adaptive switching threshold.
#include "scene_graph/light.h"

#include <algorithm>
#include <atomic>
#include <new>

#include "platform/math/math.h"
#include "scene/scene_proxie.h"
#include "scene_graph/render_device.h"

namespace math = platform::math;

namespace {
// Lights are made on the main thread and on the network's vehicle loader beside it.
std::atomic<std::uint8_t> light_pool[light_pool_size] = {};
}  // namespace

// One set of thresholds for all lights: each light's render adds to the count, and the first
// render of a new frame adapts them.
light_thresholds light_switching;

// The exchange reads and marks a slot in one step, so two threads cannot both get the same index.
// The search starts at 0, so with 0 and 1 taken and 2 free it returns 2.
int alloc_light_index() {
  for (int i = 0; i < light_pool_size; ++i) {
    if (light_pool[i].exchange(1) == 0) return i;
  }
  return light_pool_size;
}

void free_light_index(int i) {
  if (i >= 0 && i < light_pool_size) light_pool[i] = 0;
}

// The count is taken against `upper`, so raising `current` to it is done only when the lights
// within it were fewer than the limit. From 4.0 all round, with a limit of 8 and a count of 5,
// `current` stays 4.0, `upper` becomes 4.5, and a second such frame raises `current` to 4.5. A
// count of 12 steps down through `lower` in the same way, and a count of exactly 8 changes
// nothing.
void light_thresholds::adapt(std::int32_t frame_counter, int max_active) {
  if (frame_counter == frame) return;
  frame = frame_counter;
  if (count < max_active) {
    // `current` must take the old `upper` before it moves, since that is the threshold the lights
    // were counted against.
    current = upper;
    upper = std::min(5.0f, upper + 0.5f);
    lower = upper - 0.5f;
  } else if (count > max_active) {
    current = lower;
    lower = std::max(0.5f, lower - 0.5f);
    upper = lower + 0.5f;
  }
  count = 0;
}

// The index is claimed first and may be light_pool_size when the pool is full. The colour setter
// relies on the factor members, which already hold their defaults here.
light::light() : index(alloc_light_index()) {
  kind = kind_light;
  set_name("[Light]");
  d3d_light.type = platform::gfx::light_type::point;
  set_color(1.0f, 1.0f, 1.0f);
  set_range(1000.0f);
  box_min = {-5.0f, -5.0f, -5.0f};
  box_max = {5.0f, 5.0f, 5.0f};
  radius = 5.0f;
}

light::~light() {
  light::clear();
}

void light::release_index() {
  if (!has_index()) return;
  render_device& device = scene_device();
  // The device light goes off before the index is freed, because another thread may claim a freed
  // index at once and would then have its own light switched off.
  if (device.exists()) device.enable_light(index, false);
  free_light_index(index);
  // This value means no index, so a repeated clear, as when the destructor follows release_light,
  // frees nothing twice.
  index = light_pool_size;
  enabled = 0;
}

void light::clear() {
  frame::clear();
  release_index();
}

void light::render() {
  frame::render();
  render_device& device = scene_device();
  // Adapting comes before this light is counted, otherwise its count would be added to the
  // previous frame's total.
  light_switching.adapt(proxie.frame_counter, device.max_active_lights());
  // At distance 3000 and range 1000 the ratio is 3, which is lit under a threshold of 4. The floor
  // of 1 keeps a zero range from dividing by zero.
  const float ratio = camera_distance / std::max(1.0f, d3d_light.range);
  bool on = false;
  if (active) {
    if (ratio < light_switching.upper) ++light_switching.count;
    on = ratio < light_switching.current;
  }
  if (has_index()) {  // a light without a device index stays dark
    enabled = on;
    // Sending the settings again while lit carries colour and range changes made since the last
    // update_world to the device.
    if (on) device.set_light(index, d3d_light);
    device.enable_light(index, on);
  }
  if (proxie.design_mode != 0 && d3d_light.type == platform::gfx::light_type::point) {
    if (selected) {
      draw_design_box(box_min, box_max);
    } else {
      draw_design_cross(radius);
    }
  }
}

void light::update_world() {
  // The world matrix must be current before the position and direction are read from it.
  frame::update_world();
  d3d_light.position = world_position();
  d3d_light.direction = matrix_forward(world);
  if (has_index()) scene_device().set_light(index, d3d_light);
}

bool light::hit_ray(const vector3& direction, const vector3& origin, frame*& hit, float& distance) {
  return hit_ray_position(direction, origin, hit, distance);
}

// The factors are applied at the time of the call, so changing one later has no effect until a
// colour is set again. With the default factors, 0.5 gives a diffuse of 0.5 and an ambient of
// 0.175. Alpha becomes 1, whereas the single-colour setters keep theirs.
void light::set_color(float r, float g, float b) {
  d3d_light.diffuse = {diffuse_factor * r, diffuse_factor * g, diffuse_factor * b, 1.0f};
  d3d_light.specular = {specular_factor * r, specular_factor * g, specular_factor * b, 1.0f};
  d3d_light.ambient = {ambient_factor * r, ambient_factor * g, ambient_factor * b, 1.0f};
}

void light::set_diffuse(float r, float g, float b) {
  d3d_light.diffuse = {diffuse_factor * r, diffuse_factor * g, diffuse_factor * b,
                       d3d_light.diffuse.a};
}

void light::set_specular(float r, float g, float b) {
  d3d_light.specular = {specular_factor * r, specular_factor * g, specular_factor * b,
                        d3d_light.specular.a};
}

void light::set_ambient(float r, float g, float b) {
  d3d_light.ambient = {ambient_factor * r, ambient_factor * g, ambient_factor * b,
                       d3d_light.ambient.a};
}

void light::set_range(float range) {
  d3d_light.range = range;
  // With no quadratic term, brightness at distance d is 1 / (1 + 10 d / range), so it falls to
  // 1/11 at the full range.
  d3d_light.attenuation0 = 1.0f;
  // A zero range would make the falloff infinite; such a light keeps no distance falloff.
  d3d_light.attenuation1 = range != 0.0f ? 10.0f / range : 0.0f;
}

platform::os::hresult create_light(frame* parent, light** out) {
  if (!out) return platform::os::e_fail;
  *out = new (std::nothrow) light;
  if (!*out) return platform::os::e_fail;
  if (parent) parent->add_child(*out);
  (*out)->owned = 1;
  return platform::os::s_ok;
}

// Clearing gives the index back to the pool before the object is deleted.
platform::os::hresult release_light(light** p) {
  if (p && *p) {
    (*p)->detach();
    (*p)->clear();
    delete *p;
    *p = nullptr;
  }
  return platform::os::s_ok;
}
