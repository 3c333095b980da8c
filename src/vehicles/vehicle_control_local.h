// What the flight state, the control laws, the control application, the step and the keys
// share: the autopilot mode bits, the sound slots, the clock and the body axes.
#pragma once

#include <algorithm>
#include <cstdint>

#include "app/sound_device.h"
#include "platform/math/types.h"
#include "scene/scene_proxie.h"
#include "scene_graph/frame.h"
#include "vehicles/vehicle.h"

namespace vehicle_control {

using vector3 = platform::math::vector3;

inline constexpr float pi = 3.14159265f;
inline constexpr float half_pi = 1.5707964f;

// Bits of vehicle::autopilot_modes.
enum mode_bit : std::uint32_t {
  mode_hold_height_or_speed = 1,
  mode_hold_heading = 2,
  mode_follow_waypoints = 4,
  mode_avoid_terrain = 8,
  mode_seek_lift = 16,
  mode_hold_vertical_speed = 32,
};

// Vehicle sound slots the controls play.
enum sound_slot : int {
  chuter_slot = 8,
  bow_wave_slot = 17,
  ballast_slot = 21,
  thruster_slot = 22,
  luff_slot = 23,
  click_slot = 27,
  check_slot = 28,
  change_slot = 29,
};

// The clock in the signed milliseconds the vehicle's times are kept in.
inline std::int32_t clock_now() { return static_cast<std::int32_t>(proxie.clock_ms); }

inline float clamp_abs(float x, float limit) { return std::clamp(x, -limit, limit); }
inline float sign_of(float x) { return x < 0.0f ? -1.0f : 1.0f; }

// The axes of a world matrix by row: x right, y up, z forward.
inline vector3 axis(const platform::math::matrix& m, int row) {
  return {m.m[row][0], m.m[row][1], m.m[row][2]};
}
// The body frame's axes (the mass frame's while there is no body frame).
inline const frame* body_axes(const vehicle& v) { return v.body_frame ? v.body_frame : v.mass_frame; }
inline vector3 forward_axis(const vehicle& v) { return axis(body_axes(v)->world, 2); }
inline vector3 up_axis(const vehicle& v) { return axis(body_axes(v)->world, 1); }
inline vector3 right_axis(const vehicle& v) { return axis(body_axes(v)->world, 0); }

inline void play_once(vehicle& v, int slot) { sound_card.play(v.sounds[slot].get()); }

// Steps shared by the built-in structures and the element path (control_apply.cpp).
// One physics step of the tree; the mass frame takes the root's pose; airspeed along the body's
// forward axis from the reference element's flow (none: left as it is), the raw g, the engine
// values, the contacts and the velocity read back.
void step_and_read_back(vehicle& v, const body_point* reference);
// A lowered hook catches the vehicle whose deck the contact that began in this step found.
void catch_with_hook(vehicle& v);
// Without a grabbed control or the autopilot, the stick answers less above the reference
// speed: each axis u becomes sign(u) |u|^q / q for q = speed x density / (1.8 x reference).
void soften_controls(vehicle& v);
// Fixed torque demands of the reaction jets by the stick, added to the root's spin.
void reaction_control(vehicle& v);
// The bow and stern thrusters as a force and a torque on the root for 200 ms.
void side_thrusters(vehicle& v);
// The ballast pump's or burner's sound by the flow, and the heat or ballast level it moves.
void ballast_or_burner(vehicle& v);
// The hull's wave-making drag over speed, as a factor (1 at rest).
float wave_drag_factor(float airspeed, float reference_speed);
// The bow spray's intensity and the smoothed waterline beam.
void spray_and_beam(vehicle& v, bool submarine);

}  // namespace vehicle_control
