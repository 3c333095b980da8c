// The rigid-body step of a force-point tree: one frame of sub-steps from the root, each
// integrating the root, carrying every point along, running every element's force model and
// gathering forces, torques and contact flags at the root; then the runaway guard and the
// freezing of a broken body that has come to rest.
#include <cmath>

#include "app/d3d_app.h"
#include "platform/math/math.h"
#include "scene/scene_proxie.h"
#include "vehicles/body_physics_local.h"
#include "vehicles/body_point.h"

namespace math = platform::math;
using namespace body_physics;

namespace {

constexpr float near_ground_height = 50.0f;
constexpr float max_spin = 150.0f;      // rad/s
constexpr float max_speed = 15000.0f;   // m/s
constexpr float rest_clearance = 5.0f;  // m above the surface after a reset
// Compared with `rest_speed`, a smoothed sum of rad/s and m/s, so spin and travel count alike.
constexpr float frozen_below = 0.25f;

bool finite(const vector3& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

void zero_if_not_finite(float& v) {
  if (!std::isfinite(v)) v = 0.0f;
}

void zero_if_not_finite(vector3& v) {
  if (!finite(v)) v = {};
}

// The contact states themselves stay; just the one-frame events go. `step_point` calls this in the
// first sub-step, so an event raised in a later one survives to the end of the frame.
void clear_events(body_point* p) {
  p->touched_ground = p->wheel_touched = p->touched_water = 0;
  p->bumper_touch = p->bumper_impact = p->bumper_hard_impact = 0;
  p->afterburner_lit = p->skid = 0;
}

// Velocities are advanced first and the new values then move the body. The force and torque read
// here were gathered in the previous sub-step, so this must run before `step_point` clears them.
void integrate_root(body_point* p, float dt) {
  if (app.use_dampening) p->angular_velocity *= 1.0f - 0.1f * dt;
  // The torque gathers in world axes; the inertias are about the body's own axes.
  const vector3 t{math::dot(p->torque, axis(p, 0)), math::dot(p->torque, axis(p, 1)),
                  math::dot(p->torque, axis(p, 2))};
  p->angular_acceleration = {t.x / p->i_xx, t.y / p->i_yy, t.z / p->i_zz};
  p->angular_velocity += p->angular_acceleration * dt;
  p->acceleration = p->force * (1.0f / p->mass);
  p->velocity += p->acceleration * dt;
  p->local.m[3][0] += p->velocity.x * dt;
  p->local.m[3][1] += p->velocity.y * dt;
  p->local.m[3][2] += p->velocity.z * dt;
  const vector3 w = p->angular_velocity * dt;
  // Translation sits in row 3, so a rotation multiplied from the left turns the body about its own
  // axes and leaves its place alone. That matches the angular velocity, which is built from
  // torques about those axes.
  p->local = math::matrix_multiply(math::matrix_rotation_yaw_pitch_roll(w.y, w.x, w.z), p->local);
  p->world = p->local;
  p->position = {p->world.m[3][0], p->world.m[3][1], p->world.m[3][2]};
}

// Needs the parent's `world` of this sub-step, which `step_point` provides by moving a parent
// before its children. The division by `dt` relies on `step` running no sub-steps when it is 0.
void carry_point(body_point* p, float dt) {
  p->world = math::matrix_multiply(p->local, p->parent->world);
  const vector3 now{p->world.m[3][0], p->world.m[3][1], p->world.m[3][2]};
  // After an origin shift the jump in position is no motion.
  if (!proxie.origin_shifted) {
    const vector3 old_velocity = p->velocity;
    // Averaging with the old velocity damps jitter: a point that moved 0.1 m in 0.01 s after going
    // 8 m/s gets (10 + 8) / 2 = 9 m/s. The acceleration keeps 80% of its old value for the same
    // reason.
    p->velocity = ((now - p->position) * (1.0f / dt) + p->velocity) * 0.5f;
    p->acceleration = p->acceleration * 0.8f + (p->velocity - old_velocity) * (0.2f / dt);
  }
  // Stored after an origin shift too, so the next difference is measured from the new place.
  p->position = now;
}

// Contact points and wheels take the surface under them once a frame; they run only near the
// ground or over a deck.
bool sample_contact_surface(body_point* p, bool first, bool near_ground, bool on_deck,
                            float surface_height) {
  if (!near_ground && !on_deck) return false;
  // Later sub-steps reuse the height and normal stored by the first, which saves the scene
  // queries.
  if (!first) return true;
  if (!on_deck) {
    float h = 0.0f;
    proxie.get_ground_height(p->position.x, p->position.z, h);
    const bool object = proxie.get_object_height(p->position.x, p->position.z, h);
    p->surface_height = h;
    const vector3 n{proxie.last_hit_normal[0], proxie.last_hit_normal[1],
                    proxie.last_hit_normal[2]};
    // A normal that is nearly horizontal or points down cannot carry a contact, so straight up
    // replaces it.
    p->surface_normal = n.y > 0.01f ? n : up();
    // An object's surface 5 m or more above the point does not count: with h = 12 and the point at
    // 4 the difference is 8, so the point is under the object, not on it.
    p->on_object = object && h - p->position.y < 5.0f;
  } else {
    // The deck's height was looked up once at the root and serves the whole tree, while its
    // velocity is asked for at the point's own place.
    p->surface_height = surface_height;
    proxie.get_deck_velocity(p->surface_velocity, p->position.x, p->position.z);
    p->surface_normal = up();
  }
  return true;
}

void run_model(body_point* p, float dt, bool first, bool near_ground, bool on_deck,
               float surface_height, float g) {
  switch (p->kind) {
    case element::body:
      body_point::body_force(p, g);
      break;
    case element::point:
      if (sample_contact_surface(p, first, near_ground, on_deck, surface_height))
        body_point::contact(p, dt, on_deck);
      break;
    case element::wheel:
      if (sample_contact_surface(p, first, near_ground, on_deck, surface_height))
        body_point::wheel(p, dt, on_deck);
      break;
    case element::bumper:
      body_point::bumper(p, dt, first, near_ground);
      break;
    case element::wing:
      body_point::wing(p, dt);
      break;
    case element::drag:
      body_point::drag(p);
      break;
    case element::motor:
      body_point::motor(p, dt);
      break;
    case element::trotor:
      body_point::tail_rotor(p);
      break;
    case element::cable:
    case element::hook:
      body_point::cable(p);
      break;
    case element::mrotor:
      body_point::main_rotor(p, dt);
      break;
    case element::balloon:
      body_point::balloon(p, dt);
      break;
    case element::mass:
      body_point::mass_force(p, g);
      break;
    default:
      break;
  }
}

// A force off the parent's centre also turns it: 10 N upwards at 2 m along z adds a torque of -20
// about x. Events are raised on the change from the previous sub-step, so lasting contact sets the
// state but no new event.
void pass_to_parent(body_point* p) {
  body_point* parent = p->parent;
  parent->force += p->force;
  parent->torque += p->torque + math::cross(p->position - parent->position, p->force);
  if (p->on_ground) {
    parent->on_ground = 1;
    if (!p->was_on_ground) parent->touched_ground = 1;
  }
  if (p->wheel_on_ground) {
    parent->wheel_on_ground = 1;
    if (!p->wheel_was_on_ground) parent->wheel_touched = 1;
  }
  if (p->in_water) {
    parent->in_water = 1;
    if (!p->was_in_water) parent->touched_water = 1;
  }
}

// Every value a sub-step carries to the next that an impossible input can make infinite.
void clear_non_finite_state(body_point* p) {
  for (; p; p = p->next) {
    for (vector3* v : {&p->acceleration, &p->angular_acceleration, &p->force, &p->torque, &p->flow,
                       &p->local_flow, &p->offset, &p->surface_velocity}) {
      zero_if_not_finite(*v);
    }
    // Zero would leave no direction at all, so this axis falls back to straight up.
    if (!finite(p->up_axis)) p->up_axis = up();
    for (float* f : {&p->water_level,  &p->surface_height,  &p->alpha,
                     &p->airspeed,     &p->wash_speed,      &p->altitude,
                     &p->rpm,          &p->thrust,          &p->fuel,
                     &p->rotor_speed,  &p->rotor_angle,     &p->rotor_torque,
                     &p->rotor_thrust, &p->cable_length,    &p->cable_distance,
                     &p->volume,       &p->temp_gas,        &p->rho_gas,
                     &p->air_density,  &p->air_temperature, &p->rest_speed}) {
      zero_if_not_finite(*f);
    }
    clear_non_finite_state(p->child);
  }
}

// Puts a runaway body at rest, level, at least 5 m above the surface under it.
void reset_runaway(body_point* root) {
  proxie.set_status("Refresh in body calculation - %s", root->name);
  root->velocity = root->angular_velocity = {};
  const float x = std::isfinite(root->local.m[3][0]) ? root->local.m[3][0] : 0.0f;
  const float z = std::isfinite(root->local.m[3][2]) ? root->local.m[3][2] : 0.0f;
  float water = 0.0f;
  proxie.get_water_height(x, z, water);
  const float h = std::max(ground_with_objects(x, z), water);
  // A body already higher keeps its height: over a surface at 100 one found at 20 goes to 105, one
  // at 300 stays there. The pure translation drops the old rotation.
  const float y = root->local.m[3][1];
  root->local = math::matrix_translation(
      x, std::isfinite(y) ? std::max(y, h + rest_clearance) : h + rest_clearance, z);
  clear_non_finite_state(root);
  const vector3 still{};
  body_point::update_transforms(root, &still);
}

}  // namespace

// Gravity weakens with the square of the distance from the Earth's centre, less the centrifugal
// share of the horizontal speed. `v` is already that speed squared; the result reaches zero at the
// speed of a circular orbit.
float body_point::gravity(const body_point* root) {
  const float r = earth_radius;
  const float h = proxie.origin_offset[1] + root->position.y;
  const float v = root->velocity.x * root->velocity.x + root->velocity.z * root->velocity.z;
  const float ratio = r / (r + h);
  return 9.81f * ratio * ratio - v / (r + h);
}

// Transforms go down the tree and forces come back up: a point moves before its children, and its
// own model runs after they have passed their loads to it. What the root has gathered at the end
// is integrated by the next sub-step, even across frames.
void body_point::step_point(body_point* p, float dt, bool first, bool near_ground, bool on_deck,
                            float surface_height, float g) {
  if (!p->parent) {
    integrate_root(p, dt);
  } else {
    carry_point(p, dt);
  }
  p->force = p->torque = {};
  if (clock_before(p->impulse_until)) {
    p->force += p->impulse_force;
    p->torque += p->impulse_torque;
  }
  if (first) clear_events(p);
  // The old states must be saved and cleared before the children run, because `pass_to_parent`
  // sets the new ones on this point and compares with the saved ones.
  p->was_on_ground = p->on_ground;
  p->wheel_was_on_ground = p->wheel_on_ground;
  p->was_in_water = p->in_water;
  p->on_ground = p->wheel_on_ground = p->in_water = 0;
  if (p->child) step_point(p->child, dt, first, near_ground, on_deck, surface_height, g);
  if (p->next) step_point(p->next, dt, first, near_ground, on_deck, surface_height, g);
  if (p->enabled) run_model(p, dt, first, near_ground, on_deck, surface_height, g);
  if (p->parent) pass_to_parent(p);
}

void body_point::step(body_point* root) {
  if (!root || root->frozen) return;
  const int count = proxie.step_count;
  const float dt = proxie.step_dt;
  if (dt > 0.0f) {
    if (proxie.near_view) {
      const float x = root->position.x, z = root->position.z;
      float surface = ground_with_objects(x, z);
      // Taken before the deck query is handed `surface`, as is `near_ground`, so both rest on
      // ground and objects.
      root->altitude = surface;
      const float sea = proxie.tide_alt - proxie.origin_offset[1];
      const bool near_ground = root->position.y - std::max(surface, sea) < near_ground_height;
      const bool on_deck = proxie.get_deck_height(x, z, surface, true);
      for (int i = 0; i < count; ++i) {
        step_point(root, dt, i == 0, near_ground, on_deck, surface, 9.81f);
      }
    } else {
      // Computed once and held for the frame's sub-steps. With both ground flags false, contact
      // points and wheels do no work here.
      const float g = gravity(root);
      for (int i = 0; i < count; ++i) {
        step_point(root, dt, i == 0, false, false, root->altitude, g);
      }
      // The ground under a straight path turns on a sphere: the heading drifts with latitude.
      double longitude = 0.0, latitude = 0.0;
      proxie.world_to_geo(root->local.m[3][0], root->local.m[3][2], longitude, latitude);
      // The factor 57.29578 turns degrees into radians. At the equator the tangent is 0 and the
      // heading stays; the turn grows towards the poles and with eastward or westward speed along
      // x.
      const float k = std::tan(static_cast<float>(latitude) / 57.29578f) * root->velocity.x *
                      proxie.sim_frame_time / earth_radius;
      root->velocity.x += root->velocity.z * k;
      root->velocity.z -= root->velocity.x * k;
    }
  }

  const float speed = math::length(root->velocity);
  const float spin = math::length(root->angular_velocity);
  // The comparisons also fail for values that are not numbers.
  if (!(spin <= max_spin && speed <= max_speed) || !finite(root->position)) {
    reset_runaway(root);
    return;  // a body just put back is not at rest
  }

  if (root->broken && (root->on_ground || root->wheel_on_ground)) {
    // Follows the current motion with a time constant of about one second: from 1.0, a body at a
    // standstill falls below 0.25 after some 1.4 s. A brief pause in a tumble therefore does not
    // freeze it.
    root->rest_speed += (spin + speed - root->rest_speed) * proxie.frame_time;
    root->frozen = root->rest_speed < frozen_below;
    if (root->frozen) {
      // A frozen body leaves `step` at the top, so no later sub-step would clear events still set
      // now.
      clear_events(root);
      proxie.set_status("Body is frozen - %s", root->name);
    }
  }
}
