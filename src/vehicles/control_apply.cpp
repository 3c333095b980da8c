// The controls of a vehicle without an element list into the built-in structure of its type:
// deflections, steering and brakes, motor and rotor commands, rotated points; then one physics
// step of the point tree, the mass frame put on the result and the flight values read back.
#include <cmath>

#include "platform/math/math.h"
#include "scene/scene_proxie.h"
#include "scene_graph/frame.h"
#include "scene_graph/mesh.h"
#include "vehicles/body_point.h"
#include "vehicles/vehicle.h"
#include "vehicles/vehicle_control_local.h"

namespace math = platform::math;
using namespace vehicle_control;

namespace {

// A null point means the vehicle lacks that surface, and the command is dropped.
void deflect(body_point* p, float angle) {
  if (p) p->deflection = angle;
}

bool on_wheels(const vehicle& v) { return !v.has_skids && !v.has_floats; }

// Entries 0 and 1 are the main wheels; entry 2 is the one that steers.
void brake_main_wheels(vehicle& v) {
  for (int i = 0; i < 2; ++i) {
    if (v.wheel_points[i]) v.wheel_points[i]->brake = v.brake;
  }
}

void clear_brakes(vehicle& v) {
  v.brake = 0.0f;
  v.brakes_held = 0;
}

void yaw_point(body_point* p, float yaw) {
  if (p) body_point::set_rotation(p, yaw, 0.0f, 0.0f);
}

// The steering of the aeroplane family's nose wheel by the pedals.
float pedal_steering(const vehicle& v) {
  // A steering wheel behind the origin must turn the other way for the same heading change: with
  // an angle of 0.5 and full pedal, `nose_gear_z` = -3 gives -0.5.
  return v.steer_angle * v.yaw_input * (v.nose_gear_z >= 0.0f ? 1.0f : -1.0f);
}

// On wheels the nose wheel turns by `steer` and the main wheels brake; skids and floats let go
// of the brakes. False when not on wheels.
bool steer_on_wheels(vehicle& v, float steer) {
  if (!on_wheels(v)) {
    clear_brakes(v);
    return false;
  }
  yaw_point(v.wheel_points[2], steer);
  brake_main_wheels(v);
  return true;
}

// The flap and spoiler lift and drag increments.
void flap_increments(const vehicle& v, float& da, float& dc) {
  // `da` is later added to both wings' deflection and taken off again in `wing_angles`; `dc`
  // becomes their extra drag. Gear that is down adds drag but no lift.
  da = v.flap_position * v.al_flaps + v.spoiler_position * v.al_spoilers;
  dc = v.flap_position * v.cd_flaps + v.spoiler_position * v.cd_spoilers;
  if (v.has_gear && v.gear_down) dc += v.cd_gear;
}

// A motor point driven by throttle t with the engine's switch, mixture and pitch.
void drive_motor(const vehicle& v, body_point* m, float t) {
  if (!m) return;
  m->engine_on = v.engine_on;
  m->throttle = v.reverse ? -t : t;
  m->density_reference = v.mixture;
  m->pitch = v.prop_pitch;
}

void drive_engines(vehicle& v) {
  if (!v.has_engine) return;
  // Entry 0 of throttles and motor points belongs to a single engine, entries 1 and 2 to a pair.
  if (v.twin_engines) {
    drive_motor(v, v.motor_points[1], v.throttle[1]);
    drive_motor(v, v.motor_points[2], v.throttle[2]);
  } else {
    drive_motor(v, v.motor_points[0], v.throttle[0]);
  }
  if (v.has_vector) {
    for (body_point* m : v.motor_points) {
      // The thrust swings with the flaps: position 0 leaves it straight, 0.5 pitches the motor by
      // 45 degrees and 1 by a full right angle.
      if (m) body_point::set_rotation(m, 0.0f, v.flap_position * -half_pi, 0.0f);
    }
  }
}

// The hang glider's and trike's control bar and wings.
void weight_shift_surfaces(vehicle& v) {
  if (v.element_frame)
    body_point::set_rotation(v.element_frame, 0.0f, 0.5f * v.smoothed_pitch,
                             0.5f * v.smoothed_roll);
  // Roll twists the wings in opposite senses, so one gains lift as the other loses it.
  deflect(v.left_wing_point, -0.1f * v.smoothed_roll);
  deflect(v.right_wing_point, 0.1f * v.smoothed_roll);
  deflect(v.horiz_stab_point, 0.25f * v.smoothed_pitch - v.trim);
}

// The pilot running on the wheels pushes the glider forward while the wheels touch.
void running_take_off(vehicle& v) {
  // Reads the wheel contact left by the previous frame's step. Once a condition fails the pending
  // push is dropped, so touching down again does not resume it.
  if (on_wheels(v) && v.push_pending && v.root_point->wheel_on_ground && v.hook_cable_point) {
    v.hook_cable_point->impulse_force = forward_axis(v) * (0.25f * v.weight);
    // Renewed while the run lasts; after lift-off the last push runs out by itself when the clock
    // passes this time.
    v.hook_cable_point->impulse_until = clock_now() + 200;
  } else {
    v.push_pending = 0;
  }
}

// The para glider's and paraplane's wings, harness and canopy.
void soft_wing(vehicle& v) {
  // Pitch moves both sides together and roll moves them apart: pitch 0.4 with roll 0.2 gives 0.05
  // on the left and 0.15 on the right.
  deflect(v.left_wing_point, (v.smoothed_pitch - v.smoothed_roll) * 0.25f);
  deflect(v.right_wing_point, (v.smoothed_roll + v.smoothed_pitch) * 0.25f);
  if (v.element_frame)
    body_point::set_position(v.element_frame, 0.0f, v.wing_span, (v.trim - 0.1f) * v.wing_span);
}

// The canopy stands up (angle 0) while its frame gathers at least 50 of upward force and otherwise
// sinks towards a right angle, closing the gap at a rate of 1 per second. It reads this frame's
// force, so it belongs after the physics step.
void settle_canopy(vehicle& v) {
  const float target = v.element_frame && v.element_frame->force.y >= 50.0f ? 0.0f : -half_pi;
  v.canopy_angle += (target - v.canopy_angle) * proxie.sim_frame_time;
}

// The angle of attack and sideslip of the vehicle's velocity in the mass frame's axes.
void angles_from_velocity(vehicle& v) {
  // Sinking counts as a positive angle of attack: 50 m/s forward with 5 m/s downwards gives
  // atan2(5, 50), about 0.1 rad. `atan2` also copes with a forward speed of zero.
  const vector3 f = forward_axis(v), u = up_axis(v), r = right_axis(v);
  const float forward = math::dot(v.velocity, f);
  v.angle_of_attack = std::atan2(-math::dot(v.velocity, u), forward);
  v.sideslip = std::atan2(math::dot(v.velocity, r), forward);
}

void tilt_rotor(vehicle& v) {
  v.rotor_tilt_roll = v.rotor_tilt * v.smoothed_roll;
  v.rotor_tilt_pitch = v.rotor_tilt * v.smoothed_pitch + v.trim;
  if (v.main_rotor_point)
    body_point::set_rotation(v.main_rotor_point, 0.0f, -v.rotor_tilt_pitch, -v.rotor_tilt_roll);
}

float alpha_above_zero_lift(const body_point* p) { return p ? p->alpha - p->wing_al0 : 0.0f; }

void read_rotor(vehicle& v) {
  if (!v.main_rotor_point) return;
  v.rotor_speed = v.main_rotor_point->rotor_speed;
  v.rotor_torque = v.main_rotor_point->rotor_torque;
}

// Both wings are averaged, which cancels the roll deflection, and the zero-lift angle and flap
// share come off: alphas 0.12 and 0.08, zero lift -0.03 and `da` 0.05 give 0.08. A missing wing
// counts as 0.
void wing_angles(vehicle& v, float da, const body_point* side) {
  const float left = v.left_wing_point ? v.left_wing_point->alpha : 0.0f;
  const float right = v.right_wing_point ? v.right_wing_point->alpha : 0.0f;
  v.angle_of_attack = 0.5f * (left + right) - v.wing_al0 - da;
  v.sideslip = side ? side->alpha : 0.0f;
}

}  // namespace

namespace vehicle_control {

// The controls must be on the points before this call, since the sub-steps read them. What the
// vehicle holds afterwards is the state at the end of the frame; callers derive their angles from
// it.
void step_and_read_back(vehicle& v, const body_point* reference) {
  body_point* root = v.root_point;
  body_point::step(root);
  v.mass_frame->local = root->world;
  v.mass_frame->update_world();
  // Without a reference point the previous airspeed stays.
  if (reference) v.airspeed = math::dot(reference->flow, forward_axis(v));
  const vector3 up = axis(root->world, 1);
  // The root's force already includes gravity, so adding the weight back leaves what the occupants
  // feel: a body at rest has net force 0 and reads 1 when level, free fall reads 0. A weight of 0
  // would divide by zero.
  if (v.weight > 0.0f)
    v.raw_g = math::dot(root->force + vector3{0.0f, v.weight, 0.0f}, up) / v.weight;
  if (v.has_engine) {
    // Point 1 is the right engine and point 2 the left. The fuel is their mean, and one running
    // engine is enough for `engine_on`. If either point is missing, the single motor at entry 0 is
    // read instead.
    if (v.twin_engines && v.motor_points[1] && v.motor_points[2]) {
      const body_point &a = *v.motor_points[1], &b = *v.motor_points[2];
      v.right_engine_rpm = a.rpm;
      v.left_engine_rpm = b.rpm;
      v.fuel = 0.5f * (a.fuel + b.fuel);
      v.engine_on = a.engine_on || b.engine_on;
      v.afterburner_on = a.afterburner || b.afterburner;
    } else if (const body_point* m = v.motor_points[0]) {
      v.engine_rpm = m->rpm;
      v.fuel = m->fuel;
      v.engine_on = m->engine_on;
      v.afterburner_on = m->afterburner;
    }
  }
  v.in_water = root->in_water;
  v.on_ground = root->on_ground || root->wheel_on_ground;
  v.velocity = root->velocity;
}

// Makes the controls less sensitive at speed. At three times the reference speed and a density of
// 1.2, q is 2: an input of 0.5 becomes 0.25 / 2 = 0.125 and a full one 0.5. The inputs are
// overwritten, so a second call in the frame would soften them again.
void soften_controls(vehicle& v) {
  if (v.grabbed_control != 0 || v.autopilot_on) return;
  const float q = std::max(v.reference_speed, v.airspeed) * v.air_density / (1.8f * v.reference_speed);
  // At q = 1 the formula returns the input unchanged, so the softening sets in without a jump.
  if (q <= 1.0f) return;
  for (float* u : {&v.roll_input, &v.pitch_input, &v.yaw_input})
    *u = sign_of(*u) * std::pow(std::fabs(*u), q) / q;
}

// The thrusters are on or off: past 0.2 of stick travel an axis gets a fixed 0.2 rad/s per second,
// whatever the body's inertia. It must run before the physics step, which turns the root by this
// velocity.
void reaction_control(vehicle& v) {
  vector3 demand;  // x pitch, y yaw, z roll, as the root's angular velocity
  if (v.pitch_input < -0.2f) demand.x = 0.2f;
  if (v.pitch_input > 0.2f) demand.x = -0.2f;
  if (v.yaw_input < -0.2f) demand.y = -0.2f;
  if (v.yaw_input > 0.2f) demand.y = 0.2f;
  if (v.roll_input < -0.2f) demand.z = 0.2f;
  if (v.roll_input > 0.2f) demand.z = -0.2f;
  // A single active axis already gives a length of 0.2, so this leaves when no stick is past its
  // dead zone.
  if (math::length(demand) <= 0.1f) return;
  play_once(v, ballast_slot);
  v.root_point->angular_velocity += demand * proxie.sim_frame_time;
}

// `thruster_power` is a percentage of the weight: 5 at a weight of 20000 gives 1000 at full
// command. Below a tenth on both the old impulse is left to expire.
void side_thrusters(vehicle& v) {
  if (std::fabs(v.thrusters[0]) <= 0.1f && std::fabs(v.thrusters[1]) <= 0.1f) return;
  const float f = v.thruster_power * 0.01f * v.weight;
  const float t1 = f * v.thrusters[0], t2 = f * v.thrusters[1];
  float zmin = -0.5f * v.size, zmax = 0.5f * v.size;
  if (v.body_mesh) {
    zmin = v.body_mesh->own_box_min.z;
    zmax = v.body_mesh->own_box_max.z;
  }
  const float m = 0.5f * (zmin + zmax);
  body_point* root = v.root_point;
  // The two thrusters act at the ends of the hull's box, with levers from its middle. In a box
  // from -10 to 10, commands of 1000 and -1000 cancel as force and leave a torque of 20000; equal
  // commands push sideways without turning.
  root->impulse_torque = up_axis(v) * ((zmin - m) * t2 + (zmax - m) * t1);
  root->impulse_force = right_axis(v) * (t1 + t2);
  root->impulse_until = clock_now() + 200;
  play_once(v, thruster_slot);
}

void ballast_or_burner(vehicle& v) {
  // The sound's pitch follows the flow: 0.5 plays at 12500 Hz, and up to 0.04 (1000 Hz) it is
  // silent.
  const int hertz = static_cast<int>(std::fabs(v.flow) * 25000.0f);
  platform::audio::sound_buffer* s = v.sounds[ballast_slot].get();
  if (hertz <= 1000) {
    sound_card.stop(s);
  } else {
    sound_card.set_frequency(s, hertz);
    sound_card.play_looping(s);
  }
  // A flow of 1 fills the range in ten seconds and a negative flow empties it; the clamp keeps
  // `heat` usable as a fraction.
  v.heat = std::clamp(v.heat + v.flow * 0.1f * proxie.sim_frame_time, 0.0f, 1.0f);
}

// Resistance peaks as the boat climbs its own wave: about 1.04 at rest, 6.2 at the reference
// speed, then 4 at twice that speed. The last term grows steadily, so high speed still costs.
float wave_drag_factor(float airspeed, float reference_speed) {
  const float s = std::fabs(airspeed / reference_speed);
  return 2.0f * std::exp(-(s - 2.0f) * (s - 2.0f)) + 4.0f * std::exp(-25.0f * (s - 1.0f) * (s - 1.0f)) +
         (s + 2.0f) * 0.5f;
}

void spray_and_beam(vehicle& v, bool submarine) {
  if (!submarine && v.crashed) return;
  const frame& m = *v.mass_frame;
  const vector3 p = axis(m.world, 3), f = forward_axis(v);
  const float d = v.spray_setup.z;
  float h = 0.0f;
  // The water is sampled at the spray's distance ahead of the origin, not under it, because that
  // is where the hull meets the wave.
  proxie.get_water_height(p.x + d * f.x, p.z + d * f.z, h);
  const float lift = submarine ? p.y : v.pitch * d + p.y;
  // How deep the spray point lies, in units of the offset; the floor of 0.01 keeps the division
  // defined when both offsets are 0.
  const float r = (h - lift + v.boat_cgy + v.hydro_alt) / std::max(v.boat_offset, std::max(v.hydro_alt, 0.01f));
  v.spray_intensity = std::clamp(r, 0.0f, 2.0f);
  if (r > 2.0f && r < 3.0f && (!submarine || v.heat > 0.5f)) play_once(v, bow_wave_slot);
  const float extent = v.body_frame ? v.body_frame->own_box_max.y - v.body_frame->own_box_min.y : 1.0f;
  // Scales a height on the hull to the profile's index range 0 to 255. A hull 5 m tall gives 51
  // per metre, so water 2 m above its lowest point reads entry 102. The clamp below holds the
  // index in range when the hull is clear of the water or submerged.
  const float k = 255.0f / std::max(1.0f, extent);
  const float lowest = v.body_frame ? v.body_frame->own_box_min.y : 0.0f;
  const int i = static_cast<int>(std::clamp((v.water_height - p.y - lowest) * k, 0.0f, 255.0f));
  const float half_length =
      v.body_mesh ? 0.5f * (v.body_mesh->own_box_max.z - v.body_mesh->own_box_min.z) : 0.5f * v.size;
  const float w = std::max(half_length, v.hull_profile[i]);
  // Moves towards the new width at a rate of 5 per second, so waves passing the hull do not make
  // it flicker.
  v.beam += (w - v.beam) * 5.0f * proxie.sim_frame_time;
}

}  // namespace vehicle_control

// The controls called below use `root_point` and `mass_frame` without testing them, so this check
// must stay in front. A type not listed gets no physics step from here.
void vehicle::apply_type_controls() {
  if (!root_point || !mass_frame) return;
  switch (type) {
    case type_hang_glider:
    case type_para_glider:
    case type_trike:
    case type_paraplane:
      apply_light_wing_controls();
      break;
    case type_ultralight:
    case type_glider:
    case type_airplane:
      apply_aircraft_controls();
      break;
    case type_autogyro:
      apply_autogyro_controls();
      break;
    case type_helicopter:
      apply_helicopter_controls();
      break;
    case type_auto:
      apply_auto_controls();
      break;
    case type_boat:
      apply_boat_controls();
      break;
    case type_sub:
      apply_submersible_controls();
      break;
    case type_balloon:
      apply_balloon_controls();
      break;
    case type_quad_rotor:
      apply_quad_rotor_controls();
      break;
    default:
      break;
  }
}

// The inputs are softened first, because the surfaces, steering and thrusters below all read them.
void vehicle::apply_aircraft_controls() {
  soften_controls(*this);
  float da = 0.0f, dc = 0.0f;
  flap_increments(*this, da, dc);
  deflect(vert_stab_point, yaw_input * wing_alm);
  deflect(horiz_stab_point, -trim - pitch_input * wing_alm);
  // Flaps move both wings alike and roll moves them apart by up to 0.1. The sideslip in the stall
  // shift is the one read back in the previous frame.
  deflect(left_wing_point, da + 0.1f * roll_input);
  deflect(right_wing_point, da - 0.1f * roll_input);
  if (left_wing_point) {
    left_wing_point->stall_shift = da - 0.1f * sideslip;
    left_wing_point->extra_drag = dc;
  }
  if (right_wing_point) {
    right_wing_point->stall_shift = da + 0.1f * sideslip;
    right_wing_point->extra_drag = dc;
  }
  drive_engines(*this);
  const float steer = pedal_steering(*this);
  // `steer_on_wheels` also sets or clears the brakes, so it has to stay the first operand and run
  // in every case.
  if (!steer_on_wheels(*this, steer) && has_floats && wheel_points[2])
    body_point::set_rotation(wheel_points[2], steer, 0.0f, half_pi);  // steers in the water
  // Vectored thrust takes over attitude control when the flaps, which swing the motors, are more
  // than 0.9 down and the wings may carry little.
  if ((has_rcs && !proxie.near_view) || (has_vector && flap_position > 0.9f))
    reaction_control(*this);
  step_and_read_back(*this, body_drag_point);
  wing_angles(*this, da, body_drag_point);
  stall = (left_wing_point && left_wing_point->stalled) ||
          (right_wing_point && right_wing_point->stalled);
}

namespace {

// How the four light wings differ: a wing moved by the control bar (hang glider, trike) or the
// lines of a soft wing under its canopy (para glider, paraplane); the nose wheel turned by the
// stick's x times `roll_steering`, or by the pedals when it is 0; the pilot's run on the wheels;
// the harness shifting the centre of gravity.
struct light_wing {
  bool soft;
  float roll_steering;
  bool runs;
  bool shifts_weight;
};

// Called for the four light wings alone, so the default branch can stand for the trike.
light_wing light_wing_of(std::int32_t type) {
  switch (type) {
    case type_hang_glider:
      return {false, -1.0f, true, false};
    case type_para_glider:
      return {true, 1.0f, true, true};
    case type_paraplane:
      return {true, 0.0f, false, false};
    default:  // the trike
      return {false, 0.0f, false, false};
  }
}

}  // namespace

void vehicle::apply_light_wing_controls() {
  const light_wing w = light_wing_of(type);
  if (w.soft) {
    soft_wing(*this);
  } else {
    weight_shift_surfaces(*this);
  }
  if (w.shifts_weight) {
    root_point->offset.x = weight_shift_inputs[0];
    root_point->offset.z = weight_shift_inputs[1];
  }
  // A steering factor of 0 marks the pedals; the hang glider's -1 and the para glider's 1 turn the
  // wheel by the stick in opposite senses.
  steer_on_wheels(*this, w.roll_steering != 0.0f ? w.roll_steering * roll_input
                                                 : pedal_steering(*this));
  // Has to come before the physics step so that the push acts in this frame; the canopy, which
  // reads forces, follows it.
  if (w.runs) running_take_off(*this);
  drive_engines(*this);
  step_and_read_back(*this, vert_stab_point);
  if (w.soft) settle_canopy(*this);
  wing_angles(*this, 0.0f, vert_stab_point);
}

void vehicle::apply_autogyro_controls() {
  tilt_rotor(*this);
  deflect(vert_stab_point, 0.5f * yaw_input);
  yaw_point(motor_points[0], 0.5f * yaw_input);
  if (main_rotor_point) {
    // The engine spins the rotor up on the ground until it reaches `spool_rpm`; 0.10471976 turns
    // rpm into rad/s. In the air the torque is 0 and the airflow alone drives the rotor. Ground
    // contact and rotor speed come from the previous frame.
    const bool pre_rotate = engine_on && on_ground && rotor_speed < spool_rpm * 0.10471976f;
    main_rotor_point->rotor_torque =
        pre_rotate ? std::min(throttle[0], 0.1f) * motor_hp * 745.7f / std::max(1.0f, rotor_speed)
                   : 0.0f;
  }
  steer_on_wheels(*this, pedal_steering(*this));
  drive_engines(*this);
  step_and_read_back(*this, vert_stab_point);
  read_rotor(*this);
  angle_of_attack = alpha_above_zero_lift(horiz_stab_point);
  sideslip = alpha_above_zero_lift(vert_stab_point);
}

void vehicle::apply_helicopter_controls() {
  tilt_rotor(*this);
  if (main_rotor_point) {
    main_rotor_point->engine_on = engine_on;
    main_rotor_point->deflection = throttle[0] * rotor_alm;
    // The tail rotor is geared at five to one to the main rotor, using the speed the last step
    // left.
    if (tail_rotor_point) tail_rotor_point->rotor_speed = 5.0f * main_rotor_point->rotor_speed;
  }
  deflect(tail_rotor_point, yaw_input * rotor_alm);
  steer_on_wheels(*this, pedal_steering(*this));
  step_and_read_back(*this, vert_stab_point);
  // The rotor point carries the engine here, so its fuel and switch replace what the read-back may
  // have taken from a motor point.
  if (main_rotor_point) {
    read_rotor(*this);
    fuel = main_rotor_point->fuel;
    engine_on = main_rotor_point->engine_on;
    // Reaches `rpm_max` at a blade tip speed of 200 m/s: 40 rad/s with a radius of 5 gives 40 *
    // 0.005 * 5 = 1.
    engine_rpm = rotor_speed * 0.005f * rotor_radius * rpm_max;
  }
  angle_of_attack = alpha_above_zero_lift(horiz_stab_point);
  sideslip = alpha_above_zero_lift(vert_stab_point);
}

void vehicle::apply_auto_controls() {
  // Squared with its sign kept, for fine steering near the centre: half stick turns the wheels by
  // a quarter of the angle.
  const float steer = steer_angle * roll_input * std::fabs(roll_input);
  yaw_point(wheel_points[2], steer);
  yaw_point(wheel_points[3], steer);
  deflect(body_drag_point, wing_alm * roll_input);
  for (body_point* w : wheel_points) {
    if (w) w->brake = brake;
  }
  drive_engines(*this);
  step_and_read_back(*this, body_drag_point);
  angles_from_velocity(*this);
}

void vehicle::apply_boat_controls() {
  rudder_angle = -0.5f * smoothed_roll;
  deflect(vert_stab_point, 0.5f * roll_input);
  if (has_catamaran) deflect(vert_stab2_point, 0.5f * roll_input);
  clear_brakes(*this);
  // Equals -(1 - t) squared times `prop_walk`: nothing at full ahead, a quarter at neutral (t =
  // 0.5) and the whole yaw at full astern.
  const auto prop_walk_yaw = [this](float t) { return (t - 1.0f) * (1.0f - t) * prop_walk; };
  const auto motor = [this](body_point* m, float t, float yaw, bool turn) {
    if (!m) return;
    m->engine_on = engine_on;
    m->throttle = 2.0f * t - 1.0f;  // 0.5 is neutral
    if (turn) yaw_point(m, yaw);
  };
  if (has_engine) {
    if (twin_engines) {
      for (int i = 0; i < 2; ++i) {
        const float t = throttle[i + 1];
        // Steerable pods take their own angles, attached propellers turn with the wheel, and a
        // fixed propeller is yawed just by its walk. With no walk its rotation is left as it is.
        if (has_azipods)
          motor(motor_points[i + 1], t, azimuth_angles[i], true);
        else if (attach_props)
          motor(motor_points[i + 1], t, -roll_input * thrust_angle, true);
        else
          motor(motor_points[i + 1], t, prop_walk_yaw(t), prop_walk != 0.0f);
      }
    } else if (attach_props) {
      motor(motor_points[0], throttle[0], -roll_input * thrust_angle, true);
    } else {
      motor(motor_points[0], throttle[0], prop_walk_yaw(throttle[0]), prop_walk != 0.0f);
    }
  }
  // Taking off 1 leaves almost no extra drag at rest. At the reference speed the factor is about
  // 5.2, so the hull gets some 2.6 times its `wing_cd0`, based on the previous frame's airspeed.
  const float drag = wave_drag_factor(airspeed, reference_speed) - 1.0f;
  for (body_point* hull : {body_drag_point, has_catamaran ? vert_body2_point : nullptr}) {
    if (hull) hull->extra_drag = drag * hull->wing_cd0 * 0.5f;
  }
  side_thrusters(*this);
  if (has_sails) {
    for (auto [p, angle] : {std::pair{main_sail_point, main_sail}, std::pair{jib_point, jib_sail},
                            std::pair{spinnaker_point, spinnaker_angle}}) {
      // The quarter roll stands the wing element upright, so that its lift acts sideways as a
      // sail's does.
      if (p) body_point::set_rotation(p, angle, 0.0f, half_pi);
    }
  }
  if (crew_mass_point) {
    // The point moves within the hull: its place in the tree, not in the world.
    const float k = 5.0f * proxie.sim_frame_time;
    const matrix& local = crew_mass_point->local;
    const vector3 at{local.m[3][0], local.m[3][1], local.m[3][2]};
    body_point::set_position(crew_mass_point, at.x + (pilot_x - at.x) * k,
                             at.y + (pilot_y - at.y) * k, at.z + (pilot_z - at.z) * k);
  }
  step_and_read_back(*this, body_drag_point);
  angles_from_velocity(*this);
  spray_and_beam(*this, false);
}

void vehicle::apply_submersible_controls() {
  rudder_angle = -0.5f * smoothed_roll;
  deflect(vert_stab_point, 0.5f * roll_input);
  deflect(horiz_stab_point, -0.5f * pitch_input);
  clear_brakes(*this);
  // Updates `heat`, which the loop below turns into buoyancy, so it comes first.
  ballast_or_burner(*this);
  int hull_points = 0;
  // Spreads the buoyancy over at most the first twelve direct children of the root. With `heat` at
  // 0.5 and a weight of 40000, a point may float 5000.
  for (body_point* p = root_point->child; p && hull_points < 12; p = p->next, ++hull_points)
    p->max_float = heat * 0.25f * weight;
  drive_engines(*this);
  step_and_read_back(*this, body_drag_point);
  angles_from_velocity(*this);
  spray_and_beam(*this, true);
}

void vehicle::apply_balloon_controls() {
  // A hot-air balloon skips the rudder and elevator commands, which apply to the other balloons.
  if (!is_hot_air) {
    rudder_angle = -0.5f * smoothed_roll;
    deflect(vert_stab_point, roll_input * wing_alm);
    deflect(horiz_stab_point, -wing_alm * pitch_input);
  }
  ballast_or_burner(*this);
  if (upper_drag_point) upper_drag_point->throttle = -flow;
  drive_engines(*this);
  step_and_read_back(*this, upper_drag_point);
  angles_from_velocity(*this);
  if (upper_drag_point) {
    // With an engine the fuel was already read from the motor; without one the envelope's point
    // holds it.
    if (!has_engine) fuel = upper_drag_point->fuel;
    envelope_temperature = upper_drag_point->temp_gas;
    volume = upper_drag_point->volume;
  }
}

void vehicle::apply_quad_rotor_controls() {
  mix_quad_rotor();
  step_and_read_back(*this, body_drag_point);
  // Replaces the value from the read-back, which would also count wheel contact.
  on_ground = root_point->on_ground;
  if (body_drag_point) {
    angle_of_attack = body_drag_point->alpha;
    sideslip = body_drag_point->sideslip;
  }
}

void vehicle::mix_quad_rotor() {
  const float fi = proxie.frame_time;
  const float t = throttle[0];
  // Decided before the fuel is burnt, so the frame that empties the tank still runs and the next
  // one winds down.
  const bool running = engine_on && fuel > 0.0f && !crashed;
  if (running) {
    fuel -= std::fabs(t) * fi;
    // Approaches the commanded speed at a rate of 3 per second and idles at a quarter of
    // `rpm_max`. With the engine off it decays at a rate of 1 per second.
    engine_rpm += (std::max(0.25f, t) * rpm_max - engine_rpm) * 3.0f * fi;
  } else {
    engine_rpm -= engine_rpm * fi;
  }
  if (body_drag_point) body_drag_point->engine_on = running;

  // Bit 2 of the mode holds height and place, bit 1 levels the frame, so mode 3 does both.
  const bool holding = flight_mode & 2;
  const float control = holding ? control_gain : acro_gain;
  const float height_gain = holding ? altitude_gain : 0.0f;
  const float place_gain = holding ? position_gain : 0.0f;
  const float level_gain = (flight_mode & 1) ? orientation_gain : 0.0f;
  const float g = std::max(0.0f, speed_gain);
  body_point* root = root_point;
  const body_point* body = body_drag_point;
  const vector3 flow_at = body ? body->local_flow : vector3{};
  // A speed gain of 0 holds no position rather than dividing by it.
  const float lx = g > 0.0f ? flow_at.x / g : 0.0f, lz = g > 0.0f ? flow_at.z / g : 0.0f;
  // Half throttle asks for no climb. With a gain of 4, a throttle of 0.75 asks for 2 m/s; already
  // rising at 1.5 m/s leaves a correction of 0.5.
  const float climb = clamp_abs((2.0f * t - 1.0f) * std::max(0.0f, climb_gain) -
                                    (body ? body->velocity.y : 0.0f),
                                1.0f);
  // The heights of the body's x and z axes: both are 0 when it is level, and their signs tell
  // which side is up.
  const float xy = root->world.m[0][1], zy = root->world.m[2][1];
  const int props = std::clamp(num_props, 0, max_quad_arms);
  for (int i = 0; i < props; ++i) {
    body_point* p = quad_rotor_points[i];
    if (!p) continue;
    // `rotor_angle` serves as the arm's direction round the hub. Pitch, roll, levelling and
    // damping are weighted by its sine and cosine, so opposite arms get opposite corrections and
    // the total lift is kept until a clamp cuts in.
    const float c = std::cos(p->rotor_angle), s = std::sin(p->rotor_angle);
    float u = smoothed_pitch * s - smoothed_roll * c;
    if (!holding) u += 0.25f * t;
    const float place = clamp_abs((lx - smoothed_roll) * c + (lz + smoothed_pitch) * s, 1.0f);
    const float level = level_gain * (-s * zy - c * xy);
    // Opposes the present rotation, so the frame stops turning when the stick is let go.
    const float rate =
        (s * root->angular_velocity.x - c * root->angular_velocity.z) * rotation_gain;
    rotor_speed = engine_rpm * 0.10471976f / p->r_blade;
    // A factor of 1 is the speed the engine gives. The lower bound keeps a propeller from running
    // backwards, the upper one limits how much the summed corrections can demand.
    const float factor = std::clamp(t * power_gain + control * u + rate + level +
                                        place_gain * place + height_gain * climb,
                                    0.0f, 5.0f);
    p->rotor_speed = factor * rotor_speed;
  }
  // The propellers' yaw acts over the frame's span, its parts' box (the arms stand at its edges):
  // a body mesh whose geometry all lies in its parts has no box of its own.
  const float width = body_mesh ? body_mesh->box_max.x - body_mesh->box_min.x : size;
  // No push is wanted, but a force left on the root would act again when the time below is
  // renewed.
  root->impulse_force = {};
  // The stick's yaw is set against the present yaw rate, so the turn settles where `control_gain`
  // times the stick equals `rotation_gain` times the rate. The y part of the up axis fades the
  // torque as the frame tilts, to nothing at 90 degrees.
  root->impulse_torque = {0.0f,
                          (engine_on ? 1.0f : 0.0f) * t * weight * root->world.m[1][1] * width *
                              (control_gain * smoothed_yaw - rotation_gain * root->angular_velocity.y),
                          0.0f};
  root->impulse_until = clock_now() + 200;
}
