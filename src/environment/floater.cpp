// The floater's step: setup from its box, the probe of its sample points against the sea and the
// ground, and the three ways it moves (falling, resting on the ground, floating). The heave and
// the tilt of floating and resting run on the smoothed real frame time; the drift with the
// current and the yaw of placed objects on the simulated time.
#include "environment/floater.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "platform/math/math.h"
#include "scene/scene_proxie.h"

namespace math = platform::math;
using math::matrix;
using math::vector3;

namespace {

constexpr float gravity = 9.81f;
constexpr float water_density = 1000.0f;  // kg/m^3
constexpr float default_float_depth = 1.0f;
constexpr float default_mass = 1000.0f;

// Corner order: (min x, min z), (max x, min z), (max x, max z), (min x, max z); then the
// middles of the min-x and max-x ends.
constexpr int min_x_middle = 4;
constexpr int max_x_middle = 5;

float signed_square(float w) {
  return w < 0.0f ? -w * w : w * w;
}

// Rotates the local matrix by `before` in the body's own axes and by `after` in the parent's,
// keeping the local position.
void turn_local(matrix& local, const matrix& before, const matrix& after) {
  const vector3 position = matrix_position(local);
  local = math::matrix_multiply(math::matrix_multiply(before, local), after);
  local.m[3][0] = position.x;
  local.m[3][1] = position.y;
  local.m[3][2] = position.z;
}

}  // namespace

floater::floater() {
  kind = kind_floater;
  set_name("floater");
}

floater::~floater() = default;

void floater::setup() {
  if (!std::isfinite(float_depth)) float_depth = default_float_depth;
  if (!std::isfinite(mass)) mass = default_mass;
  size_x = std::max(1.0f, box_max.x - box_min.x);
  size_y = std::max(1.0f, box_max.y - box_min.y);
  size_z = std::max(1.0f, box_max.z - box_min.z);
  const float area = size_x * size_z;
  if (!placed) {
    depth = std::max(0.5f, float_depth);
    mass = depth * water_density * area;
  } else {
    depth = std::min(std::max({0.5f, float_depth, mass / (water_density * area)}), 0.15f * size_x);
  }
  stiffness_per_mass = gravity / depth;
  stiffness = stiffness_per_mass * mass;
  inertia_x = inertia_y = 0.25f * mass * size_z * size_z;
  inertia_z = 0.25f * mass * size_x * size_x;
  initialised = 1;
}

void floater::probe() {
  if (!initialised) setup();
  if (float_depth < 0.0f) {
    lift = 2.0f * float_depth;
    float_depth = -float_depth;
  } else {
    lift = 0.0f;
  }
  const vector3 body[point_count] = {{box_min.x, lift, box_min.z}, {box_max.x, lift, box_min.z},
                                     {box_max.x, lift, box_max.z}, {box_min.x, lift, box_max.z},
                                     {box_min.x, lift, 0.0f},      {box_max.x, lift, 0.0f}};
  const int count = placed ? point_count : corner_count;
  for (int i = 0; i < count; ++i) {
    points[i] = transform_point(body[i], world);
    proxie.get_ground_height(points[i].x, points[i].z, point_ground[i]);
    proxie.get_water_height(points[i].x, points[i].z, point_water[i]);
  }
  const auto below = [&](int a, int b, const float* surface) {
    return points[a].y + points[b].y < surface[a] + surface[b];
  };
  max_z_in_ground = below(2, 3, point_ground);
  min_z_in_ground = below(0, 1, point_ground);
  max_z_in_water = below(2, 3, point_water);
  min_z_in_water = below(0, 1, point_water);
  on_ground = max_z_in_ground || min_z_in_ground;
  in_water = max_z_in_water || min_z_in_water;
  submerged = 0;
  buoyancy = std::fabs(world.m[1][1]) * 0.25f * stiffness;
  slope_x = ((point_water[1] + point_water[2]) - (point_water[0] + point_water[3])) / 2.0f / size_x;
  slope_z = ((point_water[2] + point_water[3]) - (point_water[0] + point_water[1])) / 2.0f / size_z;
  penetration_cap = 6.0f * depth + float_depth;
}

void floater::heave(float lo, float hi, float dt) {
  const float force = std::clamp(mean_immersion * stiffness_per_mass, lo, hi);
  accel_y = force - velocity.y * damping_y;
  velocity.y += accel_y * dt;
  local.m[3][1] += velocity.y * dt;
}

void floater::side_immersions(const float* p) {
  max_x_immersion = (p[1] + p[2]) / 2.0f;
  min_x_immersion = (p[0] + p[3]) / 2.0f;
  max_z_immersion = (p[2] + p[3]) / 2.0f;
  min_z_immersion = (p[0] + p[1]) / 2.0f;
}

void floater::turn_by_rates(float dt) {
  local = math::matrix_multiply(
      math::matrix_rotation_yaw_pitch_roll(omega_y * dt, omega_x * dt, omega_z * dt), local);
}

void floater::fall() {
  const float dt = proxie.frame_time;
  velocity.y -= gravity * dt;
  local.m[3][1] += velocity.y * dt;
  omega_x -= 2.0f * omega_x * dt;
  omega_y -= 2.0f * omega_y * dt;
  omega_z -= 2.0f * omega_z * dt;
  turn_by_rates(dt);
}

void floater::rest_on_ground() {
  const float dt = proxie.frame_time;
  float pressed[corner_count] = {};
  float sum = 0.0f;
  for (int i = 0; i < corner_count; ++i) {
    const float d = point_ground[i] - points[i].y;
    pressed[i] = std::clamp(d, 0.0f, penetration_cap);
    sum += d;
  }
  mean_immersion = sum / corner_count;
  side_immersions(pressed);
  heave(0.0f, 50.0f, dt);
  pitch_drag = signed_square(omega_x) * drag_x;
  omega_x += (((min_z_immersion - max_z_immersion) * buoyancy * size_z + torque_x) / inertia_x -
              pitch_drag) *
             dt;
  roll_drag = signed_square(omega_z) * drag_z;
  omega_z += (((max_x_immersion - min_x_immersion) * buoyancy * size_x + torque_z) / inertia_z -
              roll_drag) *
             dt;
  turn_by_rates(dt);
}

void floater::float_on_water() {
  const float dt = proxie.frame_time;
  // In shallow water the reference plane settles on the bottom.
  for (int i = 0; i < corner_count; ++i) {
    point_water[i] = std::max(point_water[i], point_ground[i] + float_depth);
  }
  const int count = placed ? point_count : corner_count;
  for (int i = corner_count; i < count; ++i) {
    point_water[i] = std::max(point_water[i], point_ground[i]);
  }
  float sum = 0.0f;
  for (int i = 0; i < count; ++i) {
    const float d = point_water[i] - points[i].y;
    immersion[i] = (std::clamp(d, 0.0f, penetration_cap) + immersion[i]) / 2.0f;
    sum += d;
  }
  mean_immersion = (sum / static_cast<float>(count) - float_depth + mean_immersion) / 2.0f;
  side_immersions(immersion);
  if (placed) {
    max_x_immersion = (immersion[1] + immersion[2] + immersion[max_x_middle]) / 3.0f;
    min_x_immersion = (immersion[0] + immersion[3] + immersion[min_x_middle]) / 3.0f;
    submerged = 2.0f * depth < (immersion[2] + immersion[3]) / 2.0f - float_depth;
  }
  heave(-50.0f, 50.0f, dt);

  // Placed objects: linear plus quadratic drag; the others quadratic only.
  pitch_drag =
      placed ? (0.2f + drag_x * std::fabs(omega_x)) * omega_x : signed_square(omega_x) * drag_x;
  roll_drag =
      placed ? (0.2f + drag_z * std::fabs(omega_z)) * omega_z : signed_square(omega_z) * drag_z;
  const float half_buoyancy = 0.5f * buoyancy;
  omega_x +=
      (((min_z_immersion - max_z_immersion) * half_buoyancy * size_z + torque_x) / inertia_x -
       pitch_drag) *
      dt;
  omega_z +=
      (((max_x_immersion - min_x_immersion) * half_buoyancy * size_x + torque_z) / inertia_z -
       roll_drag) *
      dt;
  const matrix roll = math::matrix_rotation_z(omega_z * dt);
  const matrix pitch = math::matrix_rotation_x(omega_x * dt);
  if (placed) {
    // Roll and pitch in the body's axes, the yaw about the parent's vertical.
    turn_local(local, math::matrix_multiply(roll, pitch),
               math::matrix_rotation_y(omega_y * proxie.sim_frame_time));
  } else {
    // Roll in the body's axes, pitch about the parent's x axis; the yaw rate is not turned.
    turn_local(local, roll, pitch);
  }
}

void floater::update() {
  if (!active) return;
  if (!visible && !placed) {
    frame::update();
    return;
  }
  probe();
  if (!uses_water) {
    if (on_ground) rest_on_ground();
  } else if (in_water) {
    float_on_water();
  } else if (on_ground) {
    rest_on_ground();
  } else {
    fall();
  }
  if (drifts && in_water && !on_ground) {
    local.m[3][0] += proxie.current_x * proxie.sim_frame_time;
    local.m[3][2] += proxie.current_z * proxie.sim_frame_time;
  }
  update_world();
  frame::update();
  if (child_count > 0) children[0]->selected = selected;
}

platform::os::hresult create_floater(frame* parent, floater** out) {
  if (!out) return platform::os::e_fail;
  *out = new (std::nothrow) floater;
  if (!*out) return platform::os::e_fail;
  if (parent) parent->add_child(*out);
  (*out)->owned = 1;
  return platform::os::s_ok;
}

bool release_floater(floater** p) {
  if (!p) return false;
  frame* f = *p;
  *p = nullptr;
  return release_frame(&f);
}
