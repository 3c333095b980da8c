// The autopilots: one PID law per vehicle type, run once per physics sub-step (the quad rotor's
// once per step), with the shared waypoint steering, terrain look-ahead, lift seeking and
// tacking. A law writes the same inputs the keys write and flags each input it drives, so the
// joystick mapping leaves those alone. The flight state does not change inside the sub-step
// loop, so with several sub-steps every pass after the first sees a rate of 0 and the integral
// grows by the frame's whole time.
#include <algorithm>
#include <cmath>

#include "app/d3d_app.h"
#include "platform/math/math.h"
#include "scene/scene_proxie.h"
#include "scene_graph/frame.h"
#include "vehicles/body_point.h"
#include "vehicles/vehicle.h"
#include "vehicles/vehicle_control_local.h"

using namespace vehicle_control;

namespace {

// Any negative number would serve here, because pid tests only for limit >= 0. A limit of 0 is a
// real limit and would pin the integral at zero.
constexpr float no_limit = -1.0f;

// One PID update of channel c with the new error e: the error, its rate and its integral
// (limited to +-limit when a limit is given).
void pid(vehicle& v, int c, float e, float dt, float limit = no_limit) {
  // The old error must be saved before its slot is overwritten, since the rate is the difference
  // of the two. An error going from 0.2 to 0.3 in 0.01 s gives a rate of 10. One previous_error
  // field serves all channels, so it holds only the value of the channel updated last.
  v.previous_error = v.pid_error[c];
  v.pid_error[c] = e;
  v.pid_rate[c] = (e - v.previous_error) / dt;
  v.pid_integral[c] += e * dt;
  // The limit keeps a long-standing error from winding the integral up so far that the input would
  // stay deflected long after the error has gone.
  if (limit >= 0.0f) v.pid_integral[c] = clamp_abs(v.pid_integral[c], limit);
}

// The laws write raw sums that can go past the input range, so this runs once after their loops.
// The three stick inputs are two-sided; the throttle runs from 0 to 1.
void clamp_outputs(vehicle& v) {
  v.roll_input = clamp_abs(v.roll_input, 1.0f);
  v.pitch_input = clamp_abs(v.pitch_input, 1.0f);
  v.yaw_input = clamp_abs(v.yaw_input, 1.0f);
  v.throttle[0] = std::clamp(v.throttle[0], 0.0f, 1.0f);
}

// The sub-steps a law runs: their count and length.
struct sub_steps {
  // At least one pass runs even when the proxy reports no steps, so a law still refreshes its
  // inputs.
  int count = std::max(1, proxie.step_count);
  // The fallback of 1 ms keeps dt above zero, which pid needs because it divides by it.
  float dt = proxie.step_dt > 0.0f ? proxie.step_dt : 1e-3f;
};

// Dereferences mass_frame without a test, so a caller has to check it first, as the terrain and
// lift searches do.
vector3 position_of(const vehicle& v) { return axis(v.mass_frame->world, 3); }

// The waypoint of the route the vehicle follows (1-based), or null.
const ::route* followed_route(const vehicle& v) {
  // One point in the vehicle's own route is enough to put it before the shared one. Both branches
  // yield an address, so the result needs no null test.
  return v.route.used() > 0 ? &v.route : &proxie.route;
}

}  // namespace

// Picks the law by type; a type without a case keeps its inputs as they are. Each law tests for
// itself whether the autopilot is on, so this can be called regardless.
void vehicle::run_control_law() {
  switch (type) {
    case type_hang_glider:
    case type_ultralight:
    case type_glider:
    case type_airplane:
    case type_trike:
      aircraft_autopilot();
      break;
    case type_para_glider:
    case type_paraplane:
      paraglider_autopilot();
      break;
    case type_autogyro:
      autogyro_autopilot();
      break;
    case type_helicopter:
      helicopter_autopilot();
      break;
    case type_auto:
      auto_autopilot();
      break;
    case type_boat:
      boat_autopilot();
      break;
    case type_sub:
      submersible_autopilot();
      break;
    case type_balloon:
      balloon_autopilot();
      break;
    case type_quad_rotor:
      quad_rotor_autopilot();
      break;
    default:
      break;
  }
}

// Waypoints count from 1, so 0 means there is none to steer to. When it returns false the heading
// is untouched and the caller can try its next source.
bool vehicle::steer_to_waypoint() {
  if (!(autopilot_modes & mode_follow_waypoints) || next_waypoint == 0) return false;
  autopilot_heading = waypoint_bearing;
  return true;
}

// Extrapolates the present velocity and compares the path with the ground below it. When they
// meet, it looks for the bearing with the lowest ground, steers there and raises the height
// target. It overwrites autopilot_heading and autopilot_target, so a caller must run it before it
// reads either of them.
bool vehicle::check_terrain_ahead(float factor) {
  const std::int32_t now = clock_now();
  if ((autopilot_modes & mode_avoid_terrain) && mass_frame) {
    const vector3 p = position_of(*this);
    float t = factor;
    bool impact = false;
    float lowest = 0.0f;
    // The doubling gives two samples: with a factor of 3 they lie 3 and 6 seconds ahead, and 12 is
    // past the limit of 10.5. The break leaves t at the time of the impact, and the bearing scan
    // below uses it.
    for (; t < 3.5f * factor; t *= 2.0f) {
      float h = 0.0f;
      proxie.get_ground_height(p.x + t * velocity.x, p.z + t * velocity.z, h);
      // The vehicle's height is extrapolated too: at 100 m and sinking 10 m/s it is expected at 40
      // m after 6 s, so ground at 45 m counts as an impact.
      if (h > p.y + t * velocity.y) {
        impact = true;
        lowest = h;
        break;
      }
    }
    if (impact) {
      // Nine bearings from 2 rad on one side of the heading to 2 rad on the other, 0.5 rad apart;
      // i = 4 is straight ahead. Only ground lower than that at the impact point is accepted, so
      // if none is found the heading, the target and the deadline stay as they were.
      for (int i = 0; i <= 8; ++i) {
        const float bearing = heading - 2.0f + 0.5f * static_cast<float>(i);
        float h = 0.0f;
        proxie.get_ground_height(p.x + t * airspeed * std::sin(bearing),
                                 p.z + t * airspeed * std::cos(bearing), h);
        if (h < lowest) {
          lowest = h;
          autopilot_heading = bearing;
          // The maximum keeps a target that is already higher, so avoiding terrain never lowers
          // the commanded height.
          autopilot_target = std::max(autopilot_target, altitude + airspeed);
          avoid_until = now + 3000;
        }
      }
    }
  }
  // The answer stays true until the deadline passes, even once the samples are clear again. This
  // holds the evasive heading for a while instead of dropping it as soon as the nose has turned
  // away.
  return avoid_until > now;
}

// Compares the lift 10 m to either side and turns towards the stronger side. It returns true even
// when both sides are equal, in which case the present heading is held.
bool vehicle::seek_lift() {
  if (!(autopilot_modes & mode_seek_lift) || !mass_frame) return false;
  if ((autopilot_modes & mode_follow_waypoints) && next_waypoint > 0) {
    const ::route* r = followed_route(*this);
    if (next_waypoint <= r->used() &&
        altitude - r->altitude[next_waypoint - 1] > 0.2f * waypoint_distance)
      return false;
  }
  const vector3 p = position_of(*this);
  const auto lift_at = [&](float bearing) {
    float lift = 0.0f;
    proxie.get_lift_at(p.x + 10.0f * std::sin(bearing), p.y, p.z + 10.0f * std::cos(bearing), lift);
    return lift;
  };
  const float left = lift_at(heading + half_pi);
  const float right = lift_at(heading - half_pi);
  // Half the difference becomes the heading change, at most 0.5 rad: lift of 1.2 on the left and
  // 0.4 on the right moves the target by +0.4 rad.
  autopilot_heading = heading + clamp_abs((left - right) * 0.5f, 0.5f);
  return true;
}

// Applies only under automatic sails with the engine off. It replaces a heading too close to the
// wind by one on the edge of the sector that cannot be sailed.
bool vehicle::plan_tack() {
  if (!has_sails || !auto_sail_on || engine_on) return false;
  const float wind = proxie.wind_dir;
  // The angle is zero when the heading is opposite to wind_dir. Inside +-upwind_angle a tack is
  // needed; outside it the other heading sources may decide.
  const float a = wrap_angle(heading - wind + pi);
  if (std::fabs(a) >= upwind_angle) return false;
  // Starts with the side the bow is already on, so the choice does not flip from call to call
  // while the boat bears away.
  bool port = a < 0.0f;
  if ((autopilot_modes & mode_follow_waypoints) && next_waypoint > 0) {
    const float w = wrap_angle(waypoint_bearing - wind + pi);
    if (std::fabs(w) > upwind_angle && w < 0.0f) port = true;
  }
  // With wind at pi, an upwind_angle of 0.8 and a heading of 0.3, the angle is 0.3 and the boat is
  // sent to 0.8, the near edge of the sector.
  autopilot_heading = port ? wind - pi - upwind_angle : wind - pi + upwind_angle;
  return true;
}

namespace {

// The flying laws' heading conditions in their order, the first true one ending the search:
// terrain ahead, a waypoint to steer to, lift to seek, the held heading.
bool wants_heading(vehicle& v, bool ahead) {
  // The order and the short circuit matter, because the steering calls write autopilot_heading
  // themselves. With terrain ahead they must not run, or they would replace the evasive bearing.
  return ahead || v.steer_to_waypoint() || v.seek_lift() ||
         (v.autopilot_modes & mode_hold_heading) != 0;
}

}  // namespace

// Derives gains and limits from the speed, then runs either the pursuit loop or the mode-driven
// one. Pursuit comes first and works even with the autopilot off. Signs for weight shift are
// turned round only at the end, so both loops can use the same conventions.
void vehicle::aircraft_autopilot() {
  if (!autopilot_on && !pursuit_active) return;
  // A vehicle without a reference speed (a hang glider's) brought to a stop, or pushed back, by
  // its parachute keeps finite gains: the speed counts from 1 m/s.
  const float v = std::max({reference_speed, airspeed, 1.0f});
  // Control force grows with speed, so the gain falls with its square root: the full
  // auto_pilot_gain at 25 m/s, half of it at 100 m/s.
  float k = std::sqrt(25.0f / v) * auto_pilot_gain;
  const float r = reference_speed / v;
  float h = 2.0f / r;
  // v is at least reference_speed, so the ratio does not exceed 1 and stays in the domain of acos.
  // At the reference speed the limit is 0.75 rad; at twice that speed it is about 1.12 rad.
  float bank = std::max(0.75f, 0.85f * std::acos(r * r));
  // Strengthens the pitch input in a bank: 2 at a roll of 60 degrees, and no more than 10 however
  // steep the roll.
  const float c = 1.0f / std::max(0.1f, std::cos(roll));
  // Setting 0 and 1 cost nothing and each further one takes 0.1 off the power: flaps at 3 give
  // level power 0.55 and descent power 0.3.
  const float f = std::max(0.0f, static_cast<float>(flaps - 1) * 0.1f);
  float climb_pitch = 0.5f - 0.3f * r;
  float level_power = 0.75f - f;
  float descent_power = 0.5f - f;
  float glide_pitch = 0.0f;
  // Must follow the general values, since it replaces them, including the flap correction of both
  // power settings.
  if (weight_shift) {
    bank = 0.5f;
    climb_pitch = 0.15f;
    h = 1.0f;
    glide_pitch = -0.05f;
    descent_power = 0.0f;
    level_power = 1.0f;
  }
  const sub_steps n;
  bool drove_x = false, drove_y = false;
  // Reads roll_input, so it has to be called after the roll is computed. The first pass in the air
  // centres the yaw once and clears its flag, which hands the axis back to the other inputs.
  const auto ground_pedals = [this] {
    if (on_ground) {
      yaw_input = 2.0f * roll_input;
      automatic_controls[auto_yaw] = 1;
    } else if (automatic_controls[auto_yaw]) {
      yaw_input = 0.0f;
      automatic_controls[auto_yaw] = 0;
    }
  };
  // Turns the heading error into a wanted bank and subtracts the present roll. With h = 2, an
  // error of 0.2 rad and a roll of 0.1 rad leave 0.3 rad.
  const auto desired_bank_error = [&] {
    return clamp_abs(wrap_angle(autopilot_heading - heading) * h, bank) - roll;
  };

  if (pursuit_active) {
    // Softens the controls as the load rises: with a max_g of 4 the factor is 1 at 1 g and 0.25 at
    // 4 g.
    k *= (max_g - g_load + 1.0f) / max_g;
    // The elevation angle to the pursued height, held to 0.5 rad and never aimed below the
    // surface.
    float target = clamp_abs(
        std::atan2(std::max(surface_height, pursuit_altitude) - altitude, pursuit_distance), 0.5f);
    if (check_terrain_ahead(3.0f)) target += 0.25f;
    for (int i = 0; i < n.count; ++i) {
      // Closes the share dt of the remaining gap in each pass, so the throttle moves smoothly with
      // a time constant of about a second: from 0.5 a step of 0.01 s leads to 0.505.
      throttle[0] += (1.0f - throttle[0]) * n.dt;
      pid(*this, 1, target - pitch, n.dt);
      pitch_input = k * (5.0f * pid_error[1] - 0.5f * pid_rate[1] + 0.5f * pid_integral[1]);
      pid(*this, 0, desired_bank_error(), n.dt, bank);
      roll_input = 2.0f * k * pid_error[0] + 2.0f * k * pid_rate[0] + 0.1f * k * pid_integral[0];
      ground_pedals();
    }
    automatic_controls[auto_throttle] = automatic_controls[auto_pitch] =
        automatic_controls[auto_roll] = 1;
    drove_x = drove_y = true;
  } else {
    const float p_gain = 2.0f * k, i_gain = 0.1f * k, d_gain = -0.5f * k;
    const bool ahead = check_terrain_ahead(3.0f);
    const bool hold_heading = wants_heading(*this, ahead);
    for (int i = 0; i < n.count; ++i) {
      if ((autopilot_modes & mode_hold_height_or_speed) || ahead) {
        float e;
        if (engine_on) {
          // The band around the target is v metres wide on either side: at 25 m/s and a target of
          // 500 m, climb power is used below 475 m and descent power above 525 m. Terrain ahead
          // forces the climb at any height.
          if (altitude < autopilot_target - v || ahead) {
            e = climb_pitch - pitch;
            throttle[0] += (1.0f - throttle[0]) * n.dt;
          } else if (altitude <= autopilot_target + v) {
            // Inside the band the wanted pitch is proportional to the height error: 10 m low at 25
            // m/s gives 0.1 rad, and the band's edge 0.25 rad.
            e = (autopilot_target - altitude) * 0.25f / v - pitch;
            throttle[0] += (level_power - throttle[0]) * n.dt;
          } else {
            e = -0.15f - pitch;
            throttle[0] += (descent_power - throttle[0]) * n.dt;
          }
          automatic_controls[auto_throttle] = 1;
        } else {
          e = (altitude <= autopilot_target ? glide_pitch : -0.15f) - pitch;
        }
        pid(*this, 1, e, n.dt);
        pitch_input = (p_gain * e + d_gain * pid_rate[1] + i_gain * pid_integral[1]) * c;
        automatic_controls[auto_pitch] = 1;
        drove_y = true;
      } else if ((autopilot_modes & mode_hold_vertical_speed) && engine_on) {
        // The ratio of climb speed to forward speed serves as the pitch: 5 m/s at 25 m/s gives 0.2
        // rad.
        const float g =
            clamp_abs(target_vertical_speed / std::max(reference_speed, airspeed), 0.785f);
        const float e = g - pitch;
        pid(*this, 1, e, n.dt);
        pitch_input = (p_gain * e + d_gain * pid_rate[1] + i_gain * pid_integral[1]) * c;
        const float e2 = target_vertical_speed - velocity.y;
        // The throttle has channel 2 to itself, so its history does not mix with the pitch error
        // on channel 1.
        pid(*this, 2, e2, n.dt);
        throttle[0] = 0.5f * k * e2 + 0.1f * k * pid_rate[2] + 0.1f * k * pid_integral[2];
        automatic_controls[auto_pitch] = automatic_controls[auto_throttle] = 1;
        drove_y = true;
      }
      if (hold_heading) {
        const float e = desired_bank_error();
        pid(*this, 0, e, n.dt, bank);
        roll_input = p_gain * e + p_gain * pid_rate[0] + i_gain * pid_integral[0];
        automatic_controls[auto_roll] = 1;
        drove_x = true;
        ground_pedals();
      }
    }
  }
  // A weight-shift control acts in the opposite sense. Only inputs driven in this call are turned
  // round, because an input left to the pilot would otherwise change sign on every call.
  if (weight_shift) {
    if (drove_x) roll_input = -roll_input;
    if (drove_y) pitch_input = -pitch_input;
  }
  clamp_outputs(*this);
}

// Height is held by the throttle alone and so only with the engine running; the pitch input is not
// driven at all.
void vehicle::paraglider_autopilot() {
  if (!autopilot_on) return;
  const bool ahead = check_terrain_ahead(3.0f);
  const bool hold_heading = wants_heading(*this, ahead);
  const sub_steps n;
  for (int i = 0; i < n.count; ++i) {
    if (((autopilot_modes & mode_hold_height_or_speed) || ahead) && engine_on) {
      // The offset of 25 m makes the term 1 at the target, 2 from 25 m below it and 0 at 25 m
      // above it. Subtracting the pitch damps the swing under the canopy.
      pid(*this, 1, clamp_abs((autopilot_target - altitude + 25.0f) / 25.0f, 2.0f) - 10.0f * pitch,
          n.dt);
      throttle[0] = pid_error[1] + pid_rate[1] + 0.1f * pid_integral[1];
      automatic_controls[auto_throttle] = 1;
    }
    if (hold_heading) {
      pid(*this, 0, clamp_abs(wrap_angle(autopilot_heading - heading), 0.5f) - roll, n.dt, 0.5f);
      roll_input = pid_error[0] + 0.1f * pid_rate[0] + 0.1f * pid_integral[0];
      automatic_controls[auto_roll] = 1;
    }
  }
  clamp_outputs(*this);
}

namespace {

// The rotorcraft's heading loop: a bank of at most 0.25 rad towards the held heading.
void rotor_heading_loop(vehicle& v, float dt) {
  pid(v, 0, clamp_abs(wrap_angle(v.autopilot_heading - v.heading), 0.25f) - v.roll, dt, 0.25f);
  v.roll_input = v.pid_error[0] + 0.1f * v.pid_rate[0] + 0.1f * v.pid_integral[0];
  v.automatic_controls[auto_roll] = 1;
}

// One pass of the rotorcraft's height loop: with the engine running, the collective or throttle
// ((target - altitude) + 50) x 0.75 / 50 holds the height and the stick the `powered` pitch
// error; without it the stick holds the `gliding` one.
void rotor_height_loop(vehicle& v, float dt, float powered, float gliding) {
  float e = gliding;
  if (v.engine_on) {
    e = powered;
    // Gives 0.75 at the target height, 1 at about 17 m below it and 0 at 50 m above it; values
    // beyond that are cut by the caller's clamp_outputs.
    v.throttle[0] = ((v.autopilot_target - v.altitude) + 50.0f) * 0.75f / 50.0f;
    v.automatic_controls[auto_throttle] = 1;
  }
  pid(v, 1, e, dt);
  v.pitch_input = 5.0f * e - 0.1f * v.pid_rate[1] + 0.05f * v.pid_integral[1];
  v.automatic_controls[auto_pitch] = 1;
}

}  // namespace

void vehicle::autogyro_autopilot() {
  if (!autopilot_on) return;
  const bool ahead = check_terrain_ahead(3.0f);
  const bool hold_heading = wants_heading(*this, ahead);
  const sub_steps n;
  for (int i = 0; i < n.count; ++i) {
    if ((autopilot_modes & mode_hold_height_or_speed) || ahead) {
      rotor_height_loop(*this, n.dt,
                        std::clamp((autopilot_target - altitude) / 50.0f, -0.1f, 0.2f) - pitch,
                        clamp_abs(-0.1f - pitch, 1.0f));
    }
    if (hold_heading) rotor_heading_loop(*this, n.dt);
  }
  clamp_outputs(*this);
}

void vehicle::helicopter_autopilot() {
  if (!autopilot_on) return;
  const bool ahead = check_terrain_ahead(3.0f);
  const bool hold_heading = wants_heading(*this, ahead);
  const sub_steps n;
  for (int i = 0; i < n.count; ++i) {
    if ((autopilot_modes & mode_hold_height_or_speed) || ahead)
      rotor_height_loop(*this, n.dt, -0.05f - pitch, -pitch);
    if (hold_heading) rotor_heading_loop(*this, n.dt);
    // Drives the turn rate to zero with the pedals, whichever modes are set. Channel 2 is free for
    // this because the height and heading loops use 1 and 0.
    if (app.real_effects) {
      pid(*this, 2, clamp_abs(-turn_rate, pi), n.dt);
      yaw_input = 5.0f * pid_error[2] + 0.5f * pid_rate[2] + 0.5f * pid_integral[2];
      automatic_controls[auto_yaw] = 1;
    }
  }
  clamp_outputs(*this);
}

void vehicle::quad_rotor_autopilot() {
  if (!autopilot_on) return;
  const bool ahead = check_terrain_ahead(3.0f);
  if ((autopilot_modes & mode_hold_height_or_speed) || ahead) {
    // Half throttle is the neutral point. At 10 m low and rising 0.5 m/s the sum is 0.2 - 0.1 +
    // 0.5 = 0.6. The floor of 0.25 keeps some thrust on in a descent.
    throttle[0] = std::clamp((std::max(autopilot_target, surface_height) - altitude) * 0.02f -
                                 vertical_speed * 0.2f + 0.5f,
                             0.25f, 1.0f);
    automatic_controls[auto_throttle] = 1;
  } else if (autopilot_modes & mode_hold_vertical_speed) {
    throttle[0] =
        std::clamp((target_vertical_speed - vertical_speed) * 0.2f + 0.5f, 0.25f, 1.0f);
    automatic_controls[auto_throttle] = 1;
  } else {
    automatic_controls[auto_throttle] = 0;
  }
  // Tries the heading sources in the same order as the other flying laws. With none active, pitch
  // and yaw are released, while the throttle chosen above stays in force.
  if (!ahead && !steer_to_waypoint() && !seek_lift() && !(autopilot_modes & mode_hold_heading)) {
    automatic_controls[auto_pitch] = automatic_controls[auto_yaw] = 0;
    return;
  }
  // Turns by yaw instead of bank; subtracting roll and turn rate damps the movement. Each output
  // is limited where it is written, so no final clamp is needed.
  yaw_input = clamp_abs(wrap_angle(autopilot_heading - heading) - roll - turn_rate, 0.75f);
  pitch_input = clamp_abs((airspeed - 20.0f) * 0.2f, 0.75f);  // cruise at 20 m/s
  automatic_controls[auto_pitch] = automatic_controls[auto_yaw] = 1;
}

namespace {

// The surface vehicles' heading and speed loops: steering gain 10 / max(10, airspeed), the
// error turned round while moving backwards (unless `forward_only`), and the held speed by
// throttle and brakes with the speed gain s.
void surface_heading_loop(vehicle& v, float dt, bool forward_only) {
  // Steering weakens with speed: the full gain up to 10 m/s, half of it at 20 m/s.
  const float g = 10.0f / std::max(10.0f, v.airspeed);
  const float e = v.airspeed >= 0.0f || forward_only
                      ? clamp_abs(wrap_angle(v.autopilot_heading - v.heading), 1.5f)
                      : clamp_abs(wrap_angle(v.heading - v.autopilot_heading), 1.5f);
  pid(v, 0, e, dt, 1.5f);
  v.roll_input = g * e - 0.1f * g * v.pid_rate[0] + 0.1f * g * v.pid_integral[0];
  v.automatic_controls[auto_roll] = 1;
}

void surface_speed_loop(vehicle& v, float dt, float s, float e) {
  pid(v, 1, e, dt);
  const float d = v.pid_rate[1], i = v.pid_integral[1];
  v.throttle[0] = s * e - 0.1f * s * d + 0.1f * s * i;
  // The brake is the negated throttle sum, so one excludes the other: a sum of -2 asks for a brake
  // of 2, and the throttle is later cut to 0. The brake is limited here because
  // clamp_surface_outputs does not touch it.
  v.brake = std::clamp(-(s * e) + 0.1f * s * d - 0.1f * s * i, 0.0f, v.gear_max_kf);
  v.brakes_held = 0;
  v.automatic_controls[auto_throttle] = 1;
}

void clamp_surface_outputs(vehicle& v) {
  v.roll_input = clamp_abs(v.roll_input, 1.0f);
  v.throttle[0] = std::clamp(v.throttle[0], 0.0f, 1.0f);
}

}  // namespace

void vehicle::auto_autopilot() {
  // A towed car steers after whatever tows it, autopilot or not.
  if (const body_point* tow = tow_cable_point;
      tow && (tow->cable_target_frame || tow->target_point)) {
    // A cable's target frame takes precedence over a target point; the test above guarantees that
    // one of them exists.
    const vector3 end = tow->cable_target_frame ? tow->cable_target_frame->world_position()
                                                : matrix_position(tow->target_point->world);
    const vector3 d = end - matrix_position(tow->world);
    const float e = wrap_angle(std::atan2(d.x, d.z) - heading);
    // The square root answers small errors strongly: 0.04 rad already gives an input of 0.2.
    roll_input = sign_of(e) * std::sqrt(std::fabs(e));
    automatic_controls[auto_roll] = 1;
    return;
  }
  if (!autopilot_on) return;
  const bool hold_heading = steer_to_waypoint() || (autopilot_modes & mode_hold_heading);
  const bool hold_speed = engine_on && (autopilot_modes & mode_hold_height_or_speed);
  const sub_steps n;
  for (int i = 0; i < n.count; ++i) {
    if (hold_heading) surface_heading_loop(*this, n.dt, false);
    if (hold_speed) {
      const float g = 10.0f / std::max(10.0f, airspeed);
      // A negative target selects reverse and mirrors the error, so that a positive one still
      // means more throttle: target -3 at airspeed -1 gives 2.
      reverse = autopilot_target < 0.0f;
      surface_speed_loop(*this, n.dt, g,
                         reverse ? airspeed - autopilot_target : autopilot_target - airspeed);
    }
  }
  clamp_surface_outputs(*this);
}

void vehicle::boat_autopilot() {
  if (!autopilot_on) return;
  // Docking steering sets the helm itself when a quay or track is near.
  const bool docking = auto_sail_on && find_dock();
  // Docking has to suppress every other heading source, or the heading loop would overwrite the
  // helm find_dock has set. Terrain then goes before the tack, and the tack before the waypoint.
  const bool hold_heading = !docking && (check_terrain_ahead(5.0f) || plan_tack() ||
                                         steer_to_waypoint() ||
                                         (autopilot_modes & mode_hold_heading));
  const bool hold_speed = engine_on && (autopilot_modes & mode_hold_height_or_speed);
  const sub_steps n;
  for (int i = 0; i < n.count; ++i) {
    if (hold_heading) surface_heading_loop(*this, n.dt, false);
    if (hold_speed)
      surface_speed_loop(*this, n.dt, 10.0f / std::max(10.0f, airspeed),
                         autopilot_target - airspeed);
  }
  clamp_surface_outputs(*this);
}

// Passes forward_only, so the heading error keeps its sign when going astern. The speed gain
// depends on size instead of airspeed: 1 up to a size of 10, 0.25 at 40.
void vehicle::submersible_autopilot() {
  if (!autopilot_on) return;
  const bool hold_heading = check_terrain_ahead(5.0f) || steer_to_waypoint() ||
                            (autopilot_modes & mode_hold_heading);
  const bool hold_speed = engine_on && (autopilot_modes & mode_hold_height_or_speed);
  const sub_steps n;
  for (int i = 0; i < n.count; ++i) {
    if (hold_heading) surface_heading_loop(*this, n.dt, true);
    if (hold_speed)
      surface_speed_loop(*this, n.dt, 10.0f / std::max(10.0f, size), autopilot_target - airspeed);
  }
  clamp_surface_outputs(*this);
}

void vehicle::balloon_autopilot() {
  if (!autopilot_on) return;
  const bool hold_heading = check_terrain_ahead(5.0f) || steer_to_waypoint() ||
                            (autopilot_modes & mode_hold_heading);
  // Fuel stands in for the engine test of the other laws, since a hot-air balloon holds its height
  // by flow and not by throttle.
  const bool hold_height = fuel > 0.0f && (autopilot_modes & mode_hold_height_or_speed);
  const sub_steps n;
  for (int i = 0; i < n.count; ++i) {
    if (hold_heading) {
      pid(*this, 0, clamp_abs(wrap_angle(autopilot_heading - heading), 1.5f), n.dt, 1.5f);
      roll_input = clamp_abs(pid_error[0] - 0.1f * pid_rate[0] + 0.1f * pid_integral[0], 1.0f);
      automatic_controls[auto_roll] = 1;
    }
    if (!hold_height) continue;
    if (is_hot_air) {
      // The height error sets a wanted climb rate of at most 5 m/s: 50 m low asks for 2.5 m/s, and
      // the present vertical speed is subtracted from that.
      pid(*this, 1,
          clamp_abs((autopilot_target - altitude) / 100.0f, 1.0f) * 5.0f - vertical_speed, n.dt);
      // The sign is turned round, so a demand to climb gives a negative flow.
      flow = clamp_abs(-(0.2f * pid_error[1] - 0.02f * pid_rate[1]), 1.0f);
      automatic_controls[auto_flow] = 1;
    } else {
      throttle[0] += (1.0f - throttle[0]) * n.dt;
      // With the throttle going to full, height is steered by pitch: up to 0.35 rad, reached at 10
      // m from the target.
      pid(*this, 1, clamp_abs((autopilot_target - altitude) / 10.0f, 1.0f) * 0.35f - pitch, n.dt);
      pitch_input = clamp_abs(pid_error[1] - 0.1f * pid_rate[1] + 0.1f * pid_integral[1], 1.0f);
      throttle[0] = std::clamp(throttle[0], 0.0f, 1.0f);
      automatic_controls[auto_pitch] = automatic_controls[auto_throttle] = 1;
    }
  }
  clamp_outputs(*this);
}
