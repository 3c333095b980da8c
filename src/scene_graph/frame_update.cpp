// The frame's per-frame work: world matrices through the tree, the built-in motions, the
// displacement record, bounds and radius of subtrees, and the visibility rules of culling and
// rendering, plus the slots that only pass their call on.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/d3d_app.h"
#include "platform/math/math.h"
#include "platform/os/random.h"
#include "scene/scene_proxie.h"
#include "scene_graph/frame.h"
#include "scene_graph/render_device.h"

namespace math = platform::math;
using math::matrix;
using math::vector3;

namespace {

constexpr float gravity = 9.81f;

// One step of the sway random walk: a new value in -1..1 weighted by the blend.
float sway_step(float old, float blend) {
  const float r = static_cast<float>(platform::os::random_int());
  // With a blend between 0 and 1 this is a weighted mean and cannot leave -1..1. A blend of 0.05,
  // an old value of 0.5 and a fresh value of 1 give 0.05 + 0.475 = 0.525.
  return (1.0f - 2.0f * r / static_cast<float>(platform::os::random_max)) * blend +
         (1.0f - blend) * old;
}

vector3 camera_position() {
  const matrix* w = proxie.current_camera.world;
  return w ? matrix_position(*w) : vector3{};
}

// The farthest distance at which the frame can be seen.
float view_limit(const frame& f) {
  return std::min(f.max_distance, proxie.objects_max);
}

// Transforms all eight corners, because after a rotation any of them can be the extreme one. It
// can only widen the box, so the caller seeds it first.
void merge_box(const vector3& lo, const vector3& hi, const matrix& m, vector3& box_min,
               vector3& box_max) {
  for (int corner = 0; corner < 8; ++corner) {
    // Bits 0, 1 and 2 of the index pick the high side in x, y and z: corner 5 is high x, low y,
    // high z.
    const vector3 p{corner & 1 ? hi.x : lo.x, corner & 2 ? hi.y : lo.y, corner & 4 ? hi.z : lo.z};
    const vector3 t = transform_point(p, m);
    box_min = {std::min(box_min.x, t.x), std::min(box_min.y, t.y), std::min(box_min.z, t.z)};
    box_max = {std::max(box_max.x, t.x), std::max(box_max.y, t.y), std::max(box_max.z, t.z)};
  }
}

}  // namespace

void frame::update_world() {
  // An inactive frame stops the walk, so its whole subtree keeps the world matrices it had.
  if (!active) return;
  if (!parent) {
    world = local;
  } else if (position_only) {
    world = local;
    // The parent moves the frame's position, but rotation and scale stay those of the local
    // matrix.
    const vector3 p = transform_point(local_position(), parent->world);
    world.m[3][0] = p.x;
    world.m[3][1] = p.y;
    world.m[3][2] = p.z;
  } else {
    world = math::matrix_multiply(local, parent->world);
  }
  // Children read this frame's world, so it must be finished before they run.
  for (std::int32_t i = 0; i < child_count; ++i) children[i]->update_world();
  inverse_stale = 1;
}

void frame::step_motions(float dt) {
  if (spinning && (spin_axis.x != 0.0f || spin_axis.y != 0.0f || spin_axis.z != 0.0f)) {
    // On the left, the rotation turns the frame about its own axis and leaves its position alone.
    local = math::matrix_multiply(math::matrix_rotation_axis(spin_axis, dt * spin_rate), local);
    update_world();
  }
  if (moving) {
    // The velocity is likewise applied along the frame's own axes, so turning the frame also turns
    // its path.
    local = math::matrix_multiply(
        math::matrix_translation(dt * velocity.x, dt * velocity.y, dt * velocity.z), local);
    const float x = local.m[3][0];
    const float z = local.m[3][2];
    if (follow_slope) {
      float west = 0.0f, east = 0.0f, south = 0.0f, north = 0.0f;
      proxie.get_ground_height(x - 2.5f, z, west);
      proxie.get_ground_height(x + 2.5f, z, east);
      proxie.get_ground_height(x, z - 2.5f, south);
      proxie.get_ground_height(x, z + 2.5f, north);
      // The samples lie 5 units apart, which gives the slope's normal directly: ground at 10 in
      // the west and 11 in the east yields (-1, 5, 0) before normalising, and level ground yields
      // straight up.
      const vector3 up = math::vec3_normalize({west - east, 5.0f, south - north});
      const vector3 right = math::cross(up, matrix_forward(local));
      const vector3 forward = math::cross(right, up);
      const vector3 rows[3] = {right, up, forward};
      for (int row = 0; row < 3; ++row) {
        local.m[row][0] = rows[row].x;
        local.m[row][1] = rows[row].y;
        local.m[row][2] = rows[row].z;
      }
      local.m[3][1] = (west + east + south + north) / 4.0f;
    } else if (ballistic) {
      float ground = 0.0f;
      proxie.get_ground_height(x, z, ground);
      if (local.m[3][1] <= ground) {
        local.m[3][1] = ground;
        velocity = {};
        moving = spinning = 0;
        // The parent's update tests this flag before updating a child, so a frame that lands now
        // is taken out on the parent's next pass.
        dead = 1;
        proxie.play_sound(scene_proxie::thunder_sound);
      } else {
        // Drag takes a tenth of the speed per second: a step of 0.02 removes 0.002 of it. Gravity
        // is added first, so this step's gain is damped too.
        const float k = dt * 0.1f;
        velocity.y -= dt * gravity;
        velocity -= velocity * k;
        spin_rate -= spin_rate * k;
      }
    }
    update_world();
  }
  if (wind_sway) {
    sway.x = sway_step(sway.x, sway_blend);
    sway.y = sway_step(sway.y, sway_blend);
    sway.z = sway_step(sway.z, sway_blend);
    const float yaw = std::atan2(proxie.wind_x + sway.x, proxie.wind_z + sway.z);
    // The wind speed flattens the pitch: with no sway it is a quarter turn in still air, an eighth
    // at a speed of 2, and nears 0 in strong wind.
    const float pitch = -std::atan2(sway.y - 2.0f, proxie.wind_speed);
    set_rotation(yaw, pitch, 0.0f);
  }
  if (wind_vane) {
    sway.x = sway_step(sway.x, sway_blend);
    sway.z = sway_step(sway.z, sway_blend);
    // Sets yaw alone. Running after the wind_sway block, it decides the rotation when both flags
    // are set.
    set_rotation(std::atan2(proxie.wind_x + sway.x, proxie.wind_z + sway.z), 0.0f, 0.0f);
  }
  if (float_on_water) {
    float water = 0.0f;
    proxie.get_water_height(world.m[3][0], world.m[3][2], water);
    // Puts the middle of the box on the surface: water at 5 and a box from -1 to 3 give a height
    // of 4. This needs a box relative to the position, as compute_bounds(true) leaves it.
    local.m[3][1] = water - (box_min.y + box_max.y) / 2.0f;
    update_world();
  }
}

void frame::update() {
  if (!active) return;
  step_motions(proxie.sim_frame_time);
  // Has to follow the motions, so that the displacement includes the movement of this step.
  track_displacement();
  // A dead child is taken out of the list, so the next one moves into its slot.
  for (std::int32_t i = 0; i < child_count;) {
    frame* c = children[i];
    if (!c->dead) {
      c->update();
      ++i;
      continue;
    }
    remove_child(c);
    // Runs before the delete so that a derived clear() is still reached. A child that is not owned
    // is just detached and emptied.
    c->clear();
    if (c->owned) delete c;
  }
}

void frame::track_displacement() {
  const vector3 p = world_position();
  // When the origin has shifted, the difference would contain the shift itself, so the previous
  // displacement stays. The position is recorded regardless, which makes the next difference
  // correct.
  if (!proxie.origin_shifted && has_previous) displacement = p - previous_position;
  previous_position = p;
  has_previous = 1;
}

void frame::compute_bounds(bool relative) {
  if (!active) return;
  if (!has_box) {
    box_min = box_max = {};
    return;
  }
  // Inverted extremes, so the first merged corner replaces both sides; coordinates have to stay
  // within a million units.
  box_min = {1e6f, 1e6f, 1e6f};
  box_max = {-1e6f, -1e6f, -1e6f};
  merge_box(own_box_min, own_box_max, local, box_min, box_max);
  for (std::int32_t i = 0; i < child_count; ++i) {
    frame* c = children[i];
    // Passing false keeps the child's offset in its box, which places the box in this frame's
    // space, ready for the local matrix.
    c->compute_bounds(false);
    merge_box(c->box_min, c->box_max, local, box_min, box_max);
  }
  if (relative) {
    box_min -= local_position();
    box_max -= local_position();
  }
}

void frame::compute_radius() {
  if (!active) return;
  const float s = std::max({math::length(matrix_right(local)), math::length(matrix_up(local)),
                            math::length(matrix_forward(local))});
  radius = s * own_radius;
  for (std::int32_t i = 0; i < child_count; ++i) {
    frame* c = children[i];
    c->compute_radius();
    // The sphere is centred on this frame and uses the largest axis scale: scale 2, own radius 3
    // and a child of radius 1 at distance 4 give max(6, 10) = 10.
    radius = std::max(radius, (math::length(c->local_position()) + c->radius) * s);
  }
}

void frame::render() {
  if (!active) {
    visible = 0;
    return;
  }
  const float d = math::length(world_position() - camera_position());
  camera_distance = d;
  if (app.no_cull) {
    visible = 1;
  } else {
    // d - radius is the nearest point of the sphere, so a limit of 1000 and a radius of 50 keep
    // the frame visible up to 1050. The parent's flag is settled before its children run.
    visible = d > min_distance && view_limit(*this) > d - radius && (!parent || parent->visible);
  }
  for (std::int32_t i = 0; i < child_count; ++i) children[i]->render();
  // The fog density the frame's own drawing uses: 2.3 over the visibility at its altitude.
  const float visibility = proxie.visibility_at(world.m[3][1] + (box_min.y + box_max.y) / 2.0f);
  // Comes after the children because their render calls set the density for their own altitudes.
  if (visibility > 0.0f) scene_device().set_fog_density(2.3f / visibility);
}

void frame::cull() {
  if (!active) {
    visible = 0;
    return;
  }
  const float d = math::length(world_position() - camera_position());
  camera_distance = d;
  visible = app.no_cull || (view_limit(*this) > d - radius && (!parent || parent->visible));
  for (std::int32_t i = 0; i < child_count; ++i) children[i]->cull();
}

void frame::cull_view() {
  const float d = math::length(world_position() - camera_position());
  // Stored before in_view, which reads it. Neither the parent's visibility nor the children are
  // considered here.
  camera_distance = d;
  visible = view_limit(*this) > d - radius && in_view();
}

bool frame::in_view() const {
  if (app.no_cull) return true;
  // Twice the radius and at least 10 units, so small frames near the edge of the view are not cut
  // too early.
  const float m = 2.0f * std::max(5.0f, radius);
  if (m > camera_distance) return true;
  const matrix* view = proxie.current_camera.view;
  const matrix* projection = proxie.current_camera.projection;
  if (!view || !projection) return true;  // no camera: nothing to cut away
  const vector3 v = transform_point(world_position(), *view);
  if (v.z < 0.01f) return false;
  // Depth over the projection's x scale is half the view's width there: at depth 100 with a scale
  // of 1 and a margin of 10, the centre may lie up to 110 off axis.
  if (std::fabs(v.x) - m > v.z / projection->m[0][0]) return false;
  if (std::fabs(v.y) - m > v.z / projection->m[1][1]) return false;
  return true;
}

bool in_view_cone(float x, float y, float z) {
  const matrix* view = proxie.current_camera.view;
  const float* fov = proxie.current_camera.fov;
  if (!view || !fov) return false;
  const vector3 v = transform_point({x, y, z}, *view);
  if (v.z < 0.01f) return false;
  // Compares the tangent of the off-axis angle with the field of view itself, so a value of 1
  // accepts points up to 45 degrees off axis.
  return std::sqrt(v.x * v.x + v.y * v.y) / v.z < *fov;
}

void frame::render_scan() {
  if (!active) return;
  for (std::int32_t i = 0; i < child_count; ++i) children[i]->render_scan();
}

void frame::shift_origin() {
  for (std::int32_t i = 0; i < child_count; ++i) children[i]->shift_origin();
}

void frame::set_bump_map(float strength, float parameter, const char* file) {
  for (std::int32_t i = 0; i < child_count; ++i)
    children[i]->set_bump_map(strength, parameter, file);
}

void frame::set_bump_map_by_name(float strength, float parameter, const char* file,
                                 const char* text) {
  // A match applies to its whole subtree through set_bump_map. The search still goes on below it,
  // so nested matches are set again.
  if (text && std::strstr(name, text)) set_bump_map(strength, parameter, file);
  for (std::int32_t i = 0; i < child_count; ++i)
    children[i]->set_bump_map_by_name(strength, parameter, file, text);
}

void frame::apply_volume() {
  for (std::int32_t i = 0; i < child_count; ++i) children[i]->apply_volume();
}

void frame::stop_sounds() {
  for (std::int32_t i = 0; i < child_count; ++i) children[i]->stop_sounds();
}
