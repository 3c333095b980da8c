// The vehicle operations that act on its force-point tree directly: the crash with its sound and
// its burst, fire, spray or smoke, the repair that also puts the wreck's fires out, the placing
// in flight or on the surface, refuelling, and forgetting the control grabbed with the mouse.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/d3d_app.h"
#include "environment/smoke.h"
#include "missions/weapon.h"
#include "platform/audio/device.h"
#include "platform/math/math.h"
#include "scene/scene_proxie.h"
#include "scene_graph/frame.h"
#include "vehicles/body_physics_local.h"
#include "vehicles/body_point.h"
#include "vehicles/vehicle.h"

namespace math = platform::math;
using namespace body_physics;

namespace {

constexpr int break_sound = 5;
constexpr int explode_sound = 10;
constexpr int splash_sound = 15;
constexpr std::uint32_t crash_lockout_ms = 1000;
constexpr float min_rotor_tip_speed = 150.0f;

void spin_rotor(vehicle& v, float speed) {
  if (v.main_rotor_point) v.main_rotor_point->rotor_speed = speed;
}

// Gives the stored rotor speed, or a higher one if the tips would otherwise move slower than 150:
// a radius of 5 needs at least 30. The radius must not be zero, so callers test main_rotor_point
// first.
float spun_up_rotor(const vehicle& v) {
  return std::max(v.rotor_speed, min_rotor_tip_speed / v.rotor_radius);
}

// The root takes the mass frame's placement.
void place_root(vehicle& v) {
  // Callers finish moving the mass frame before this copy, since later changes to it would not
  // reach the force-point tree.
  if (!v.root_point || !v.mass_frame) return;
  v.root_point->local = v.mass_frame->local;
  body_point::update_transforms(v.root_point);
}

void set_velocity(vehicle& v, const vector3& velocity) {
  v.velocity = velocity;
  if (v.root_point) v.root_point->velocity = velocity;
}

}  // namespace

// Picks the sound and effect by severity band. The bounds are exclusive, so exactly 2 still counts
// as the middle band and 0 gives nothing. In the middle band ground takes precedence over water
// when both flags are set.
crash_effect choose_crash_effect(float severity, bool on_ground, bool in_water) {
  crash_effect e;
  if (severity > 2.0f) {
    e.sound_slot = explode_sound;
    e.restart = true;
    e.spawn = crash_effect::burst_and_fire;
  } else if (severity > 1.0f) {
    if (on_ground || in_water) {
      e.sound_slot = on_ground ? break_sound : splash_sound;
      e.spawn = crash_effect::spray;
    } else {
      e.sound_slot = break_sound;
      e.spawn = crash_effect::grey_smoke;
    }
  } else if (severity > 0.0f) {
    e.sound_slot = break_sound;
  }
  return e;
}

void vehicle::play_crash_effect(float severity) {
  const crash_effect e = choose_crash_effect(severity, on_ground, in_water);
  // A negative slot means no effect at all, so nothing is spawned either.
  if (e.sound_slot < 0) return;
  if (platform::audio::sound_buffer* s = sounds[e.sound_slot].get()) {
    if (e.restart) {
      s->restart();
    } else {
      s->play(false);
    }
  }
  if (!mass_frame) return;
  const vector3 at = mass_frame->world_position();
  switch (e.spawn) {
    case crash_effect::burst_and_fire:
      // The explosion where the vehicle is, and the wreck burning.
      proxie.spawn_burst(at.x, at.y, at.z, nullptr, 25.0f);
      if (smoke_frame) proxie.spawn_fire_smoke_on_surface(0.0f, 0.0f, 0.0f, smoke_frame);
      break;
    case crash_effect::spray:
      proxie.spawn_spray_on_surface(at.x, at.y, at.z, nullptr);
      break;
    case crash_effect::grey_smoke:
      if (smoke_frame) proxie.spawn_smoke_on_surface(0.0f, 0.0f, 0.0f, smoke_frame);
      break;
    case crash_effect::none:
      break;
  }
}

void vehicle::crash(float severity) {
  // Repeated contacts within a second count as one crash: a crash at 5000 ms makes a call at 5800
  // ms return here. Unsigned subtraction with the top bit masked off keeps the test working when
  // the clock wraps.
  if (((proxie.clock_ms - static_cast<std::uint32_t>(last_crash_ms)) & 0x7FFFFFFFu) <=
      crash_lockout_ms) {
    return;
  }
  play_crash_effect(severity);
  body_point::set_broken(root_point, true);
  crashed = 1;
  push_pending = 0;
  last_crash_ms = static_cast<std::int32_t>(proxie.clock_ms);
  selected_station = 0;
  attacker = 0;
  auto_burst = 0;
  autopilot_on = 0;
  // Drops the mouse grab and zeroes the controller terms, so that neither carries over into a
  // repaired vehicle.
  clear_grabbed_control();
  proxie.leave_vehicle_if_current(this);
}

void vehicle::repair() {
  if (fuel <= 0.0f) refuel();
  // Stands the vehicle upright on its present heading; this must come before place_root copies the
  // frame to the root.
  if (mass_frame) mass_frame->set_rotation(heading, 0.0f, 0.0f);
  place_root(*this);
  if (main_rotor_point) spin_rotor(*this, spun_up_rotor(*this));
  if (root_point) {
    body_point::set_broken(root_point, false);
    root_point->angular_velocity = {};
  }
  // Forgets the lockout, so a new crash soon after the repair is not swallowed.
  last_crash_ms = 0;
  crashed = 0;
  if (mass_frame) mass_frame->damage = 0;
  // The jump back is no motion of the points.
  proxie.origin_shifted = 1;
  // The wreck's fires go out; its parent's next update removes them.
  if (smoke_frame) {
    for (std::int32_t i = 0; i < smoke_frame->child_count; ++i) {
      frame* c = smoke_frame->children[i];
      // The kind test has to come first, because the cast to smoke is valid only for frames of
      // that kind. Smoke that is not fire is left to fade.
      if (c->kind == kind_smoke && static_cast<smoke*>(c)->fire) c->dead = 1;
    }
  }
}

void vehicle::place(float yaw, float pitch, float roll, bool airborne) {
  if (!mass_frame) return;
  // A vehicle on a deck, or one placed while the camera is on a deck, keeps its position instead
  // of being moved clear of the others.
  if (!on_deck && !proxie.camera_on_deck) proxie.place_clear_of_vehicles(index);
  mass_frame->set_rotation(yaw, pitch, roll);
  const vector3 at = mass_frame->world_position();
  if (airborne) {
    const float h = proxie.origin_offset[1] + at.y;
    altitude = h;
    float temperature = 0.0f;
    standard_atmosphere(h, temperature, air_density);
    float speed = 0.0f;
    if (type != type_helicopter && type != type_balloon && type != type_quad_rotor) {
      // Keeps the same dynamic pressure as the reference speed at sea level: at a density of 0.3
      // the root is 2, so the speed doubles. The first term, the circular orbit speed for constant
      // gravity, caps this in very thin air, and the 0.0001 floor avoids dividing by zero.
      speed = std::min(std::sqrt((h + earth_radius) * 9.81f),
                       std::sqrt(1.2f / std::max(0.0001f, air_density)) * reference_speed);
    }
    airspeed = speed;
    const vector3 forward{mass_frame->world.m[2][0], mass_frame->world.m[2][1],
                          mass_frame->world.m[2][2]};
    // The wind is added so that the motion through the air equals the airspeed just set; types
    // placed with zero speed drift along with the wind.
    set_velocity(*this, forward * speed + vector3{proxie.wind_x, 0.0f, proxie.wind_z});
    if (main_rotor_point) spin_rotor(*this, spun_up_rotor(*this));
    if (has_engine) engine_on = 1;
    if (has_gear) gear_down = 0;
  } else {
    airspeed = 0.0f;
    set_velocity(*this, {});
    float hg = ground_with_objects(at.x, at.z);
    float hw = 0.0f;
    proxie.get_water_height(at.x, at.z, hw);
    // A hit replaces hg with the deck's height, and the vehicle takes over the deck's velocity so
    // that it does not slide off a moving ship. A vehicle that has a deck itself skips this.
    if (!has_deck && proxie.get_deck_height(at.x, at.z, hg, true)) {
      const vector3 deck{proxie.deck_velocity[0], proxie.deck_velocity[1], proxie.deck_velocity[2]};
      airspeed = math::length(deck);
      set_velocity(*this, deck);
    }
    const float offset = type == type_boat ? boat_offset - boat_cgy : main_gear_y;
    // Rests on the higher of ground and water: with ground at 12, water at 0 and an offset of
    // -1.5, the frame goes to 13.5.
    mass_frame->set_position(at.x, std::max(hg, hw) - offset, at.z);
    if (hg > hw) {
      on_ground = 1;
      brakes_held = 1;
    } else {
      if (on_ground) brakes_held = 1;
      in_water = 1;
    }
    if (main_rotor_point) spin_rotor(*this, 0.0f);
    if (has_engine) engine_on = 0;
    if (has_gear) gear_down = 1;
  }
  // The root is placed only now, after both branches have settled the frame's rotation and
  // position.
  place_root(*this);
  // The target is a speed for surface types and an altitude for the others. Placed on the surface,
  // those aim 500 above their present height, so 120 gives 620.
  if (is_surface_type()) {
    autopilot_target = reference_speed;
  } else {
    autopilot_target =
        proxie.origin_offset[1] + mass_frame->world.m[3][1] + (airborne ? 0.0f : 500.0f);
  }
  autopilot_heading = heading = yaw;
}

// Each motor point and the main rotor get the full fuel_time, not a share of it. Stations are
// re-armed only when ammunition is limited.
void vehicle::refuel() {
  fuel = fuel_time;
  for (body_point* p : {motor_points[0], main_rotor_point, motor_points[1], motor_points[2]}) {
    if (p) p->fuel = fuel_time;
  }
  if (!app.limited_ammo || !root_point) return;
  // Every station re-armed: its mass point full again, its rounds back, its shell shown.
  for (int i = 0; i < station_count; ++i) {
    weapon* w = stations[i];
    if (!w) continue;
    if (body_point* p = station_mass_points[i]) {
      const float full = static_cast<float>(std::max(0, w->max_rounds)) * w->mass;
      // The weight takes only the difference, so it has to be worked out before the mass is
      // overwritten: going from 20 to 100 adds 80 x 9.81 = 784.8. A station that is already full
      // adds nothing.
      weight += (full - p->mass) * 9.81f;
      p->mass = full;
    }
    w->rounds_fired = 0;
    w->stopped = 0;
    w->projectile_flying = 0;
    if (w->shell) w->shell->active = 1;
  }
}

void vehicle::clear_grabbed_control() {
  // The loop sees plain pointers, so the size of three floats is spelled out; each array must hold
  // at least three.
  for (float* terms : {pid_error, pid_rate, pid_integral}) std::memset(terms, 0, 3 * sizeof(float));
  for (int i = 0; i < 4; ++i) automatic_controls[i] = 0;
  grabbed_control = 0;
}
