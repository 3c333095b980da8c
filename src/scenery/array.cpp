// Arrays: laying the instances out (scatter, rescale, texture-masked ground), the bounds, the
// camera-following field of the terrain arrays, the drawing order and the per-frame update, and
// the ray test against the camera-facing quads.
#include "scenery/array.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>

#include "app/d3d_app.h"
#include "platform/math/math.h"
#include "platform/os/random.h"
#include "scene/scene_proxie.h"

namespace math = platform::math;
using math::vector3;

namespace {

constexpr float two_pi = 6.2831855f;

// Both operands become floats before the division. In integers the quotient would be 0 for every
// draw below random_max.
float unit_draw() {
  return static_cast<float>(platform::os::random_int()) /
         static_cast<float>(platform::os::random_max);
}

// Uniform over -r..r.
float square_draw(float r) {
  // A draw of 0 gives r, 0.5 gives 0 and 1 gives -r.
  return (1.0f - 2.0f * unit_draw()) * r;
}

// A camera without a world matrix counts as standing at the origin; camera_forward then looks
// along +z.
vector3 camera_position() {
  const math::matrix* w = proxie.current_camera.world;
  return w ? matrix_position(*w) : vector3{};
}

vector3 camera_forward() {
  const math::matrix* w = proxie.current_camera.world;
  return w ? matrix_forward(*w) : vector3{0.0f, 0.0f, 1.0f};
}

// Nulling the pointer makes a second call harmless, since delete[] accepts null. It also lets the
// null checks on sort_list tell that no instances exist.
template <class t>
void free_array(t*& p) {
  delete[] p;
  p = nullptr;
}

}  // namespace

// Six vertices form two separate triangles, 0-2 and 3-5, and hit_ray reads them in the same
// threes. With y = 0 at the base, an instance's offset y is simply its ground height, and a
// leaning quad keeps its foot in place.
void build_billboard_quad(billboard_vertex (&q)[6], float w, float h) {
  const float x = w / 2.0f;
  q[0] = {-x, h, 0.0f, 0xFFFFFFFFu, 0.0f, 0.0f};
  q[1] = {x, h, 0.0f, 0xFFFFFFFFu, 1.0f, 0.0f};
  q[2] = {-x, 0.0f, 0.0f, 0xFFFFFFFFu, 0.0f, 1.0f};
  q[3] = {x, 0.0f, 0.0f, 0xFFFFFFFFu, 1.0f, 1.0f};
  q[4] = {-x, 0.0f, 0.0f, 0xFFFFFFFFu, 0.0f, 1.0f};
  q[5] = {x, h, 0.0f, 0xFFFFFFFFu, 1.0f, 0.0f};
}

float billboard_sway_rate(float h) {
  if (std::isnan(h)) return 1.0f;
  if (h <= 0.0f) return 5.0f;
  // Small plants sway faster: h = 10 gives 1, 2.5 gives sqrt(4) = 2, and 0.4 or less reaches the
  // cap of 5.
  return std::min(5.0f, std::max(1.0f, std::sqrt(10.0f / h)));
}

std::int32_t clamp_instance_count(float n) {
  // The negated comparison is also true for NaN, which therefore gives 0.
  if (!(n > 0.0f)) return 0;
  // The upper limit is tested before the cast because converting a float outside the integer's
  // range is undefined.
  if (n >= static_cast<float>(array::max_instances)) return array::max_instances;
  return static_cast<std::int32_t>(n);
}

array::array() {
  kind = kind_array;
  set_name("array");
  wind_sway = 1;
  material.diffuse = material.ambient = {1.0f, 1.0f, 1.0f, 1.0f};
  build_billboard_quad(quad, quad_width, quad_height);
}

array::~array() {
  clear();
  free_instances();
}

void array::clear() {
  frame::clear();
  if (texture) app.release_texture(&texture);
}

// Leaves count alone, so a caller that does not allocate again must bring count to 0 itself or
// later loops would index null arrays.
void array::free_instances() {
  free_array(sort_list);
  free_array(sway_sine);
  free_array(sway_cosine);
  free_array(offsets);
  capacity = 0;
}

// The old arrays go first, so offsets, phases and order are lost even when the allocation
// succeeds. A caller that wants to keep offsets must copy them beforehand, as set_radius does.
bool array::allocate_instances(std::int32_t n) {
  free_instances();
  const auto size = static_cast<std::size_t>(n);
  sort_list = new (std::nothrow) sort_pair[size]();
  sway_sine = new (std::nothrow) float[size]();
  sway_cosine = new (std::nothrow) float[size]();
  offsets = new (std::nothrow) float[3 * size]();
  // One failed allocation gives up all four arrays. The counts drop to 0 with them, so loops over
  // the instances do not run on null pointers.
  if (!sort_list || !sway_sine || !sway_cosine || !offsets) {
    free_instances();
    count = drawn_count = sorted_count = 0;
    app.log("Out of memory for %d instances of %s", n, name);
    return false;
  }
  // The order starts as the identity, so drawn_instance is usable before the first sort.
  for (std::int32_t i = 0; i < n; ++i) sort_list[i] = {i, 0.0f};
  capacity = n;
  return true;
}

// Only ever grows. A request within the capacity changes nothing, not even count, while a larger
// one replaces the arrays with zeroed ones and sets count to n.
void array::reserve(std::int32_t n) {
  n = std::clamp(n, 0, max_instances);
  if (n <= capacity) return;
  if (!allocate_instances(n)) return;
  count = n;
}

// x and z are offsets from the frame's position; its rotation plays no part. The height comes back
// in world terms, so callers subtract the frame's y before storing it.
float array::ground_below(float x, float z) const {
  float g = 0.0f;
  proxie.get_ground_height(world.m[3][0] + x, world.m[3][2] + z, g);
  return g;
}

float array::masked_ground_below(float x, float z) const {
  float g = 0.0f;
  proxie.get_ground_height_on_textures(world.m[3][0] + x, world.m[3][2] + z, texture_mask, g);
  return g;
}

// A random phase keeps neighbours from swaying in step. The amplitude of 0.5 keeps sine + 1 at
// about 0.5 to 1.5 in the drawing code, so a plant always leans with the flow and never against
// it.
void array::new_phase(std::int32_t i) {
  const float phase = unit_draw() * two_pi;
  sway_sine[i] = 0.5f * std::sin(phase);
  sway_cosine[i] = 0.5f * std::cos(phase);
}

bool array::load(const char* texture_name) {
  sway_rate = billboard_sway_rate(quad_height);
  build_billboard_quad(quad, quad_width, quad_height);
  count = std::clamp(count, 0, max_instances);
  if (count > 0 && allocate_instances(count)) {
    // Subtracting the origin offset brings the tide level into the same coordinates as the ground
    // heights it is compared with.
    const float sea = proxie.tide_alt - proxie.origin_offset[1];
    const float fy = world.m[3][1];
    std::int32_t i = 0;
    // Each pass either fills slot i or lowers count, so the loop ends even when every draw falls
    // into the sea. With count 5 and two wet draws, three instances remain, while capacity stays
    // 5.
    while (i < count) {
      const float x = square_draw(array_radius), z = square_draw(array_radius);
      const float ground = ground_below(x, z);
      // A dry field drops what stands in the sea; the slot takes the next draw.
      if (keep_dry && !texture_bound && ground < sea) {
        --count;
        continue;
      }
      offsets[3 * i] = x;
      offsets[3 * i + 1] = ground - fy;
      offsets[3 * i + 2] = z;
      new_phase(i);
      sort_list[i] = {i, 0.0f};
      ++i;
    }
  } else {
    count = 0;
  }
  // The drawing paths set drawn_count, so the first sort after a load has nothing to order until
  // the array has been drawn once.
  drawn_count = sorted_count = 0;
  last_radius = array_radius;
  next_sort_time = static_cast<std::int32_t>(proxie.clock_ms);

  std::string chosen = texture_name ? texture_name : "";
  // The flag makes render_billboards use full white ambient light in place of the scene's.
  night_texture = proxie.night_variant(chosen);
  set_name(chosen.c_str());
  // The old texture is released before the pointer is reused, otherwise its reference would be
  // lost.
  if (texture) app.release_texture(&texture);
  if (!chosen.empty()) app.load_texture(chosen.c_str(), &texture, 1, true);
  compute_bounds();
  return true;
}

void array::set_radius() {
  if (count <= 0 || !visible) return;
  count = std::clamp(count, 0, max_instances);
  // Old instances keep their pattern: going from a radius of 100 to 150 gives 1.5, so an offset of
  // 40 becomes 60. The floor of 1 avoids dividing by a last radius of 0.
  const float scale = array_radius / std::max(1.0f, last_radius);
  const std::int32_t old_capacity = capacity;
  if (count > capacity) {
    // Growing through reserve discards the offsets, so they are saved here. The extra float keeps
    // the request above zero when there was no capacity.
    float* kept = new (std::nothrow) float[3 * static_cast<std::size_t>(old_capacity) + 1];
    if (!kept) {
      app.log("Out of memory for %d instances of %s", count, name);
      // Without room for the copy, the array stays at the size it already has.
      count = std::min(count, old_capacity);
    } else {
      if (old_capacity > 0) std::memcpy(kept, offsets, 12 * static_cast<std::size_t>(old_capacity));
      const std::int32_t wanted = count;
      reserve(wanted);
      // If reserve failed, offsets is null and count is 0, so neither this copy nor the loop below
      // touches anything.
      if (offsets && old_capacity > 0) {
        std::memcpy(offsets, kept, 12 * static_cast<std::size_t>(old_capacity));
      }
      delete[] kept;
    }
  }
  const float fy = world.m[3][1];
  for (std::int32_t i = 0; i < count; ++i) {
    float& x = offsets[3 * i];
    float& z = offsets[3 * i + 2];
    if (i < old_capacity) {
      x *= scale;
      z *= scale;
    } else {
      x = square_draw(array_radius);
      z = square_draw(array_radius);
    }
    // Every instance has a new x and z, rescaled or drawn, so every height has to be looked up
    // again.
    offsets[3 * i + 1] = ground_below(x, z) - fy;
    new_phase(i);
    sort_list[i] = {i, 0.0f};
  }
  // Zero differs from any positive drawn_count, which makes the next sort start from fresh
  // indices.
  sorted_count = 0;
  last_radius = array_radius;
  compute_bounds();
}

void array::set_quad_size() {
  sway_rate = billboard_sway_rate(quad_height);
  build_billboard_quad(quad, quad_width, quad_height);
  compute_bounds();
}

void array::set_color(float r, float g, float b, float a) {
  material.diffuse = material.ambient = {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f};
}

void array::centre_instances() {
  if (count <= 0) return;
  // Summing in double keeps the mean accurate over as many as max_instances floats.
  double sum[3] = {};
  for (std::int32_t i = 0; i < count; ++i) {
    for (int k = 0; k < 3; ++k) sum[k] += offsets[3 * i + k];
  }
  float mean[3];
  for (int k = 0; k < 3; ++k) mean[k] = static_cast<float>(sum[k] / count);
  for (std::int32_t i = 0; i < count; ++i) {
    for (int k = 0; k < 3; ++k) offsets[3 * i + k] -= mean[k];
  }
  // The frame moves by exactly what the offsets lost: offsets of 10 and 30 become -10 and 10
  // around a frame moved by 20.
  move_by(mean[0], mean[1], mean[2]);
  compute_bounds();
}

void array::lay_on_textures() {
  if (!texture_bound) return;
  textures_near = proxie.texture_near_camera(texture_mask, array_radius);
  // Recording the position here spares update a second texture search until the camera has moved
  // far enough.
  const vector3 eye = camera_position();
  last_follow_position[0] = eye.x + proxie.origin_offset[0];
  last_follow_position[1] = eye.y + proxie.origin_offset[1];
  last_follow_position[2] = eye.z + proxie.origin_offset[2];
  follow_position_set = 1;
  const float fy = world.m[3][1];
  for (std::int32_t i = 0; i < count; ++i) {
    offsets[3 * i + 1] = masked_ground_below(offsets[3 * i], offsets[3 * i + 2]) - fy;
  }
}

void array::compute_bounds() {
  if (count <= 0) {
    box_min = box_max = own_box_min = own_box_max = {};
    radius = own_radius = 0.0f;
    return;
  }
  // The limits start inverted so that the first instance replaces them.
  vector3 lo{1e6f, 1e6f, 1e6f}, hi{-1e6f, -1e6f, -1e6f};
  for (std::int32_t i = 0; i < count; ++i) {
    const vector3 p = offset(i);
    lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
    hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
  }
  // Offsets mark the feet of the quads, so the top of the box must rise by one quad height.
  hi.y += quad_height;
  box_min = own_box_min = lo;
  box_max = own_box_max = hi;
  radius = own_radius = math::length(hi - lo);  // the whole diagonal
}

void array::follow_camera() {
  const float r = array_radius;
  const vector3 here = world_position();
  // d leads from the frame to the point r ahead of the camera, where the field should be centred.
  const vector3 d = (camera_position() - here) + camera_forward() * r;
  const float reach = math::length(d);
  float centre_x = 0.0f, centre_z = 0.0f;  // the wrap window's centre, relative to the frame
  // Far jump: the whole pattern travels with the frame. The offsets keep x and z but now lie over
  // other ground, so all heights are looked up again.
  if (reach > 2.0f * r) {
    move_by(d.x, d.y, d.z);
    const float fy = world.m[3][1];
    for (std::int32_t i = 0; i < count; ++i) {
      offsets[3 * i + 1] = masked_ground_below(offsets[3 * i], offsets[3 * i + 2]) - fy;
    }
  } else if (reach > r) {
    // Middle distance: the offsets lose what the frame gains, so instances stay put in the world.
    // With r = 100 and d.x = 150, an offset of 20 becomes -130 and wraps below to 70, one tile of
    // 200 further on.
    for (std::int32_t i = 0; i < count; ++i) {
      offsets[3 * i] -= d.x;
      offsets[3 * i + 1] -= d.y;
      offsets[3 * i + 2] -= d.z;
    }
    move_by(d.x, d.y, d.z);
  } else {
    // Near: the frame stays and only the wrap window slides, which spares rewriting every offset.
    centre_x = d.x;
    centre_z = d.z;
  }
  // Read again because move_by may have changed the frame's height.
  const float fy = world.m[3][1];
  for (std::int32_t i = 0; i < count; ++i) {
    float& x = offsets[3 * i];
    float& z = offsets[3 * i + 2];
    bool wrapped = false;
    if (x < centre_x - r) {
      x += 2.0f * r;
      wrapped = true;
    } else if (x > centre_x + r) {
      x -= 2.0f * r;
      wrapped = true;
    }
    if (z < centre_z - r) {
      z += 2.0f * r;
      wrapped = true;
    } else if (z > centre_z + r) {
      z -= 2.0f * r;
      wrapped = true;
    }
    // Only wrapped instances stand on new ground, so only they pay for a height lookup.
    if (wrapped) offsets[3 * i + 1] = masked_ground_below(x, z) - fy;
  }
}

void array::sort_by_depth() {
  const std::int64_t clock = proxie.clock_ms;
  // The wait after a sort is 200 ms plus one millisecond per unit of camera distance: at 500 the
  // next sort comes after more than 700 ms.
  if (!(static_cast<float>(clock - next_sort_time) > camera_distance)) return;
  drawn_count = std::min(count, drawn_count);
  // The first drawn_count entries must hold exactly the indices below drawn_count. After sorting
  // 10, the first 6 entries might include index 9, so a changed number restarts from the identity.
  if (drawn_count != sorted_count) {
    for (std::int32_t i = 0; i < count; ++i) sort_list[i].index = i;
    sorted_count = drawn_count;
  }
  const math::matrix* view = proxie.current_camera.view;
  const vector3 here = world_position();
  for (std::int32_t i = 0; i < drawn_count; ++i) {
    const vector3 p = here + offset(sort_list[i].index);
    sort_list[i].key = view ? transform_point(p, *view).z : 0.0f;
  }
  // Blended quads need far ones drawn before near ones. The stable sort leaves equal depths in
  // their previous order, so they do not swap from sort to sort.
  std::stable_sort(sort_list, sort_list + drawn_count,
                   [](const sort_pair& a, const sort_pair& b) { return a.key > b.key; });
  next_sort_time = static_cast<std::int32_t>(clock + 200);
}

void array::update() {
  if (texture_bound) {
    const vector3 eye = camera_position();
    // Adding the origin offset makes the position independent of the current origin, so a shift of
    // origin does not look like camera movement.
    const float p[3] = {eye.x + proxie.origin_offset[0], eye.y + proxie.origin_offset[1],
                        eye.z + proxie.origin_offset[2]};
    const float moved =
        math::length({p[0] - last_follow_position[0], p[1] - last_follow_position[1],
                      p[2] - last_follow_position[2]});
    if (!follow_position_set || moved > proxie.terrain_spacing[0]) {
      textures_near = proxie.texture_near_camera(texture_mask, array_radius);
      std::copy(p, p + 3, last_follow_position);
      follow_position_set = 1;
    }
    active = textures_near;
    // Leaving here also skips frame::update, and hit_ray ignores the instances while active is 0.
    if (!active) return;
    active = 2.0f * array_radius > proxie.camera_clearance;
    if (!active) return;
    follow_camera();
  }
  if (count > 0 && visible) {
    if (!app.paused) {
      if (wind_sway) {
        const float w = proxie.frame_time * sway_rate;
        const std::int32_t n = std::min(drawn_count, count);
        for (std::int32_t i = 0; i < n; ++i) {
          const std::int32_t k = sort_list[i].index;
          // The sine step must use the cosine just updated. Stepping both from the old values
          // would make the swing grow a little every frame.
          sway_cosine[k] -= w * sway_sine[k];
          sway_sine[k] += w * sway_cosine[k];
        }
      } else if (strobe) {
        // Runs only with wind_sway off, which the constructor turns on. With 10 lights, 9.8 plus a
        // frame time of 0.02 gives 10.2, which wraps to 0.2 and lights the first one.
        strobe_position =
            std::fmod(strobe_position + proxie.frame_time * 20.0f, static_cast<float>(count));
      }
    }
    sort_by_depth();
  }
  frame::update();
}

bool array::hit_ray(const vector3& direction, const vector3& origin, frame*& hit, float& distance) {
  if (active && collidable && count > 0 && sort_list) {
    const vector3 here = world_position();
    // For a unit direction the cross product's length is the distance from the ray's line to the
    // frame: direction (0, 0, 1) and a separation of (30, 40, 200) give 50.
    if (math::length(math::cross(direction, here - origin)) <= radius) {
      const math::matrix* rotation = proxie.current_camera.billboard_rotation;
      const math::matrix turn = rotation ? *rotation : math::matrix_identity();
      // All quads face the camera alike, so the corners are turned once and only the base differs
      // per instance.
      vector3 corners[6];
      for (int k = 0; k < 6; ++k) {
        corners[k] = rotate_vector({quad[k].x, quad[k].y, quad[k].z}, turn);
      }
      float nearest = proxie.nearest_hit_mode ? 1e6f : 1e30f;
      bool found = false;
      const std::int32_t n = std::min(drawn_count, count);
      for (std::int32_t i = 0; i < n && !(found && !proxie.nearest_hit_mode); ++i) {
        const vector3 base = here + offset(sort_list[i].index);
        for (int t = 0; t < 2; ++t) {
          const vector3 a = base + corners[3 * t], b = base + corners[3 * t + 1],
                        c = base + corners[3 * t + 2];
          float value = 0.0f;
          // Hits ahead of the origin have a negative value, hence the minus signs. The negated
          // tests also reject NaN.
          if (!intersect_ray_triangle(origin, direction, a, b, c, value) || !(-value > 0.0f) ||
              !(-value < nearest)) {
            continue;
          }
          nearest = -value;
          const vector3 normal = math::vec3_normalize(math::cross(b - a, c - a));
          proxie.last_hit_normal[0] = normal.x;
          proxie.last_hit_normal[1] = normal.y;
          proxie.last_hit_normal[2] = normal.z;
          found = true;
          // Outside nearest-hit mode any hit will do, so this break and the outer loop's condition
          // end the search at the first one.
          if (!proxie.nearest_hit_mode) break;
        }
      }
      if (found) {
        if (proxie.nearest_hit_mode) proxie.nearest_hit = nearest;
        hit = this;
        distance = -nearest;
        return true;
      }
    }
  }
  return frame::hit_ray(direction, origin, hit, distance);
}

// The parent is optional; without one the caller holds an unattached array. Fails on a null out
// pointer or when memory runs out.
platform::os::hresult create_array(frame* parent, array** out) {
  if (!out) return platform::os::e_fail;
  *out = new (std::nothrow) array;
  if (!*out) return platform::os::e_fail;
  (*out)->owned = 1;
  if (parent) parent->add_child(*out);
  return platform::os::s_ok;
}

// A null pointer or an already released array counts as success, and the caller's pointer is
// nulled so that a repeated call does nothing.
platform::os::hresult release_array(array** p) {
  if (!p || !*p) return platform::os::s_ok;
  (*p)->detach();
  (*p)->clear();
  delete *p;
  *p = nullptr;
  return platform::os::s_ok;
}
