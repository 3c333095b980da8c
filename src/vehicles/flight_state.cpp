// The two routines around a vehicle's control law: the flight state measured before it (the
// surroundings, the atmosphere, the pose and its rates, the smoothed inputs, the engine's
// power and the inputs that relax by themselves) and the crash checks after the physics.
#include <algorithm>
#include <cmath>

#include "app/d3d_app.h"
#include "platform/math/math.h"
#include "scene/scene_proxie.h"
#include "scene_graph/frame.h"
#include "vehicles/body_point.h"
#include "vehicles/vehicle.h"
#include "vehicles/vehicle_control_local.h"

namespace math = platform::math;
using namespace vehicle_control;

namespace {

// The standard atmosphere at altitude h: temperature (K) and density (kg/m^3).
void atmosphere(float h, float& temperature, float& density) {
  // Above 11000 m the temperature holds still and the density decays exponentially. The branches
  // meet at the limit: the lower one gives 288 - 71.3 = 216.7 K and about 0.364 kg/m^3 there. Its
  // power law can't be carried on upwards, as its base turns negative above roughly 44 km and pow
  // would return NaN.
  if (h > 11000.0f) {
    temperature = 216.7f;
    density = 2.06211f / std::exp(1.57688e-4f * h);
  } else {
    temperature = 288.0f - 0.006481818f * h;
    density = 1.225f * std::pow(1.0f - 2.2557e-5f * h, 4.2561f);
  }
}

// A boat's engine turns both ways about its neutral half throttle.
float power_demand(float throttle, bool boat) {
  // For a boat, throttle 0.5 gives 0, raised to the 0.2 floor; 0.75 gives 0.5, and 0 and 1 both
  // give full demand. The floor is idle power, so a stopped engine has to be zeroed by the caller.
  return boat ? std::max(0.2f, 2.0f * std::fabs(throttle - 0.5f)) : std::max(0.2f, throttle);
}

}  // namespace

void vehicle::update_flight_state() {
  if (!mass_frame) return;
  // The old pose has to be copied before the fields are overwritten, because the rates below are
  // differences between the two.
  const float previous_altitude = altitude;
  const float previous_heading = heading;
  const float previous_roll = roll;
  const float previous_pitch = pitch;
  const matrix& w = mass_frame->world;
  const float x = w.m[3][0], y = w.m[3][1], z = w.m[3][2];
  altitude = proxie.origin_offset[1] + y;

  proxie.get_ground_height(x, z, surface_height);
  proxie.get_water_height(x, z, water_height);
  proxie.get_object_height(x, z, surface_height);
  on_deck = proxie.get_deck_height(x, z, surface_height, false);
  height_above_surface = y - surface_height;
  // With the bottom at -30, water at 0 and y at 5, this gives 5 while height_above_surface gives
  // 35.
  height_above_surface_or_water = y - std::max(surface_height, water_height);

  relative_velocity = velocity;
  if (on_deck) {
    // The deck's own velocity where the query found it.
    relative_velocity -= vector3{proxie.deck_velocity[0], proxie.deck_velocity[1],
                                 proxie.deck_velocity[2]};
  }
  // A projection on the forward axis: sideways drift adds nothing and moving backwards gives a
  // negative speed.
  ground_speed = math::dot(relative_velocity, forward_axis(*this));

  proxie.get_local_wind(local_wind, x, y, z);
  air_velocity = velocity - local_wind;
  // Uses the heading of the previous pose, as the new one is only worked out further down. In
  // still air at rest both atan2 arguments are 0, which yields 0 and not an error.
  apparent_wind_angle = wrap_angle(previous_heading - std::atan2(air_velocity.x, air_velocity.z));
  true_airspeed = math::length(air_velocity);

  atmosphere(altitude, air_temperature, air_density);
  // The root is the speed of sound: 288 K gives about 340 m/s, so 170 m/s is Mach 0.5.
  mach = true_airspeed / std::sqrt(401.87f * air_temperature);
  stagnation_temperature = air_temperature * (1.0f + 0.2f * mach * mach);
  heat_factor = std::max(1.0f, 2e-5f / air_density) * 2898.0f / stagnation_temperature;

  const vector3 f{w.m[2][0], w.m[2][1], w.m[2][2]};
  heading = std::atan2(f.x, f.z);
  // Dividing by the horizontal length through atan2 keeps pitch within a quarter turn either way,
  // even with the nose straight up.
  pitch = std::atan2(f.y, std::sqrt(f.x * f.x + f.z * f.z));
  roll = -std::atan2(w.m[0][1], w.m[1][1]);

  // The pose changed over the frame's simulated time: at a sim rate above 1 the real frame
  // time would make every rate that many times too large.
  const float interval = proxie.sim_frame_time;
  // With no simulated time passed the rates keep their last values, which also avoids a division
  // by zero.
  if (interval > 0.0f) {
    const auto filtered = [interval](float rate, float change) {
      // A tenth of the new rate is blended in per call. A turn of 0.01 rad every 0.02 s is 0.5
      // rad/s: from rest the result reads 0.05, then 0.095, and so on towards 0.5.
      return 0.1f * change / interval + 0.9f * rate;
    };
    // Angles need wrapping: going from 3.1 to -3.1 differs by -6.2, though the real turn is about
    // 0.08 rad.
    turn_rate = filtered(turn_rate, wrap_angle(heading - previous_heading));
    roll_rate = filtered(roll_rate, wrap_angle(roll - previous_roll));
    pitch_rate = filtered(pitch_rate, wrap_angle(pitch - previous_pitch));
    vertical_speed = filtered(vertical_speed, altitude - previous_altitude);
  }

  const float dt = proxie.sim_frame_time;
  fuel_fraction = fuel / fuel_time;
  smoothed_roll += (roll_input - smoothed_roll) * 5.0f * dt;
  smoothed_pitch += (pitch_input - smoothed_pitch) * 5.0f * dt;
  smoothed_yaw += (yaw_input - smoothed_yaw) * 5.0f * dt;
  // Must come before the on factor is taken, so that a vehicle without an engine has its power run
  // down to zero.
  engine_on = engine_on && has_engine;

  const bool boat = type == type_boat;
  const float on = engine_on ? 1.0f : 0.0f;
  if (!twin_engines) {
    throttle[1] = throttle[2] = throttle[0];
    right_engine_rpm = left_engine_rpm = engine_rpm;
    if (boat) reverse = throttle[0] < 0.5f;
    engine_power += (power_demand(throttle[0], boat) * on - engine_power) * dt;
  } else {
    // Under auto throttle the common lever drives both engines; otherwise the two levers lead and
    // the common one shows their mean, such as 0.6 for 0.4 and 0.8.
    if (automatic_controls[auto_throttle])
      throttle[1] = throttle[2] = throttle[0];
    else
      throttle[0] = 0.5f * (throttle[1] + throttle[2]);
    if (boat) reverse = throttle[1] < 0.5f || throttle[2] < 0.5f;
    // Engine i follows throttle[i + 1], since index 0 is the common lever.
    for (int i = 0; i < 2; ++i)
      twin_power[i] += (power_demand(throttle[i + 1], boat) * on - twin_power[i]) * dt;
    engine_power = 0.5f * (twin_power[0] + twin_power[1]);
    engine_rpm = 0.5f * (right_engine_rpm + left_engine_rpm);
  }

  if (!automatic_controls[auto_flow]) flow *= 0.9f;
  if (!automatic_controls[auto_thrusters]) {
    thrusters[0] *= 0.9f;
    thrusters[1] *= 0.9f;
  }
  // Held brakes apply at once; released ones ease off by dt per call down to gear_min_kf, unless
  // the automatic brake owns the value.
  if (brakes_held)
    brake = gear_max_kf;
  else if (!automatic_controls[auto_brake])
    brake = std::max(gear_min_kf, brake - dt);

  aileron_angle = 0.5f * smoothed_roll;
  elevator_angle = -0.5f * smoothed_pitch;
  rudder_angle = -0.5f * smoothed_yaw;
  mass_frame->cull_view();
  mass_frame->track_displacement();

  if (proxie.check_vehicle_collision()) {
    const std::int32_t now = clock_now();
    if (autopilot_modes & mode_avoid_terrain) {
      avoid_until = now + 1000;
      autopilot_heading = heading + 0.5f;
    }
    horn = 1;
    horn_until = now + 100;
  }
}

void vehicle::check_crash() {
  // Relies on the velocity, deck flag and angles left by update_flight_state. The tests treat
  // sink_max as a negative speed: a value below it is a harder descent.
  if (app.check_limits && root_point && mass_frame) {
    const body_point& r = *root_point;
    over_g = g_load > max_g || g_load < min_g;
    const auto impact_speed = [this] {
      if (on_deck) return relative_velocity.y;
      vector3 normal;
      proxie.get_ground_type(mass_frame->world.m[3][0], mass_frame->world.m[3][2], normal);
      // On sloping ground the speed along the normal counts, so level flight into a rising
      // hillside still gives a negative impact speed.
      return math::dot(relative_velocity, normal);
    };
    const bool ground_contact = r.touched_ground || r.wheel_touched;
    const auto water_impact = [this] {
      if (relative_velocity.y < sink_max) {
        proxie.set_status("Water impact - %s", name);
        crash(1.5f);
      }
    };
    // A wreck is tested for further impacts only; load, gear, rotor and tilt are no longer judged.
    if (crashed) {
      if (!r.touched_water && ground_contact) {
        const float w = impact_speed();
        if (w < sink_max) {
          proxie.set_status("Ground impact - %s", name);
          // Severity grows with the excess: with sink_max at -4, a speed of -8 gives 1.0, and one
          // just past the limit about 0.5.
          crash(0.5f * w / sink_max);
        }
      } else if (r.touched_water) {
        water_impact();
      }
    } else {
      // A short spike in g_load only raises over_g; breaking up takes slow_g beyond the same
      // limits.
      if (slow_g > max_g || slow_g < min_g) {
        proxie.set_status("Wing load exceeded - %s", name);
        crash(1.5f);
      }
      if (!r.touched_water) {
        if (ground_contact) {
          const float w = impact_speed();
          if (w < sink_max) {
            proxie.set_status("Ground impact - %s", name);
            crash(0.5f * w / sink_max);
          } else if (has_gear && !gear_down) {
            proxie.set_status("Gear was up - %s", name);
            crash(0.5f);
          }
        } else if (r.bumper_hard_impact) {
          proxie.set_status("Object collision - %s", name);
          crash(1.5f);
        }
      } else {
        water_impact();
      }
      if (main_rotor_point && (main_rotor_point->touched_ground || main_rotor_point->touched_water)) {
        proxie.set_status("Rotor impact - %s", name);
        crash(0.5f);
      }
      if ((in_water || on_ground) && (std::fabs(roll) > max_tilt || std::fabs(pitch) > max_tilt)) {
        proxie.set_status("Capsized - %s", name);
        crash(0.5f);
      }
    }
  }

  // Released controls return to centre, losing a tenth of their deflection per 0.02 s. Surface
  // types keep the input they were given.
  if (!is_surface_type() && grabbed_control == 0 && !autopilot_on) {
    const float k = 5.0f * proxie.sim_frame_time;
    roll_input -= roll_input * k;
    pitch_input -= pitch_input * k;
    yaw_input -= yaw_input * k;
  }
  if (in_water || on_ground || air_density < 0.01f) stall = 0;
}
