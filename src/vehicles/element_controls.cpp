// The controls of a vehicle built from an element list, element by element by its control
// code, with the physics step and the read-back; and the per-step helpers every vehicle runs
// after its control application: the g filters and the view's tilt, the flames and trails, the
// sails' trim, the vehicle's shadow map, and the setters other subsystems use.
#include <algorithm>
#include <cmath>

#include "app/d3d_app.h"
#include "environment/flame.h"
#include "platform/gfx/device.h"
#include "platform/gfx/resources.h"
#include "platform/math/math.h"
#include "scene/scene_proxie.h"
#include "scene_graph/frame.h"
#include "scene_graph/mesh.h"
#include "vehicles/body_point.h"
#include "vehicles/vehicle.h"
#include "vehicles/vehicle_control_local.h"

namespace math = platform::math;
namespace gfx = platform::gfx;
using namespace vehicle_control;

namespace {

// Drives a vehicle made of force elements: each step writes the control inputs into the elements
// by control code, steps the body once, then reads engines, rotors, buoyancy and flight figures
// back. The inputs must be written before the step and the read-back must follow it, since both
// use the same element fields. The other methods work on the resulting state: g filters and view
// tilt, flames and trails, sail trim, the shadow map, and setters that keep the vehicle's values
// and its elements' in agreement.
bool is_soft_wing(const vehicle& v) {
  return v.type == type_para_glider || v.type == type_paraplane;
}

// The throttle of an engine element: the twins' own by the side it sits on.
float element_throttle(const vehicle& v, const body_point& p) {
  if (!v.twin_engines) return v.throttle[0];
  // The element's x offset picks the side: positive takes throttle 1, while zero or negative takes
  // throttle 2.
  return p.local.m[3][0] > 0.0f ? v.throttle[1] : v.throttle[2];
}

// Copies the engine inputs into one element. In boat form the lever's middle is neutral: 0.5 gives
// 0, 1 gives full ahead and 0.25 gives -0.5, astern. Otherwise `reverse` flips the sign.
void drive_element_engine(vehicle& v, body_point& p, bool boat_form) {
  const float t = element_throttle(v, p);
  p.engine_on = v.engine_on;
  p.throttle = boat_form ? 2.0f * t - 1.0f : (v.reverse ? -t : t);
  p.density_reference = v.mixture;
  p.pitch = v.prop_pitch;
}

}  // namespace

void wrap_angle_with_turns(float* angle, float* turns) {
  const float turn = 2.0f * pi;
  if (*angle > pi) {
    *angle -= turn;
    *turns += turn;
  } else if (*angle < -pi) {
    *angle += turn;
    *turns -= turn;
  }
}

// One control and physics step. It does nothing without a root, a mass frame and at least two
// elements.
void vehicle::apply_element_controls() {
  if (element_count < 2 || !root_point || !mass_frame) return;
  if (type == type_airplane) soften_controls(*this);
  // These types steer with the roll input: it drives their rudder elements in place of yaw.
  const bool surface_or_balloon = type == type_boat || type == type_sub || type == type_balloon;
  if (surface_or_balloon) {
    rudder_angle = -0.5f * smoothed_roll;
    side_thrusters(*this);
  }
  if (type == type_para_glider) {
    root_point->offset.x = weight_shift_inputs[0];
    root_point->offset.z = weight_shift_inputs[1];
  }
  // Flaps and spoilers add up to one shift for the wing angles (da) and one for the drag (dc),
  // shared by both wing halves.
  float da = flap_position * al_flaps + spoiler_position * al_spoilers;
  float dc = flap_position * cd_flaps + spoiler_position * cd_spoilers;
  if (has_gear && gear_down) dc += cd_gear;

  bool has_flow = false;
  const int count = std::min(element_count, max_elements);
  for (int i = 0; i < count; ++i) {
    body_point* p = elements[i];
    if (!p) continue;
    const float max = p->wing_alm;
    switch (p->control) {
      case control::wingl:
      case control::wingr: {
        const float side = p->control == control::wingl ? 1.0f : -1.0f;
        // A soft wing is flown by its halves alone: pitch moves both together and roll moves them
        // apart.
        p->deflection = is_soft_wing(*this) ? (smoothed_pitch + side * smoothed_roll) * 0.25f
                                            : da + side * 0.1f * roll_input;
        p->stall_shift = da - side * 0.1f * sideslip;
        p->extra_drag = dc;
        break;
      }
      case control::aileronl:
        p->deflection = roll_input * max;
        break;
      case control::aileronr:
        p->deflection = -max * roll_input;
        break;
      case control::elevonl:
        // Elevons mix two inputs. With roll 0.5, pitch 0.2, a limit of 0.4 and no trim, the left
        // goes to 0.12 and the right to -0.28.
        p->deflection = (roll_input - pitch_input) * max - trim;
        break;
      case control::elevonr:
        p->deflection = (-pitch_input - roll_input) * max - trim;
        break;
      case control::vtaill:
        p->deflection = (yaw_input - pitch_input) * max - trim;
        break;
      case control::vtailr:
        p->deflection = (-pitch_input - yaw_input) * max - trim;
        break;
      case control::elevator:
        p->deflection = -max * pitch_input - trim;
        break;
      case control::canard:
        p->deflection = pitch_input * max + trim;
        break;
      case control::rudder:
        p->deflection = (surface_or_balloon ? roll_input : yaw_input) * max;
        break;
      case control::weight:
        body_point::set_rotation(p, 0.0f, 0.5f * smoothed_pitch, 0.5f * smoothed_roll);
        break;
      case control::parawing:
        body_point::set_position(p, 0.0f, wing_span, (trim - 0.1f) * wing_span);
        break;
      case control::nosew:
        // Input times its own magnitude keeps the sign but softens the centre: half input gives a
        // quarter of the steering angle.
        body_point::set_rotation(p, steer_angle * yaw_input * std::fabs(yaw_input), 0.0f, 0.0f);
        break;
      case control::tailw:
        // The opposite sign, because a wheel behind the centre must turn the other way for the
        // same turn.
        body_point::set_rotation(p, -steer_angle * yaw_input * std::fabs(yaw_input), 0.0f, 0.0f);
        break;
      case control::steer:
        body_point::set_rotation(p, steer_angle * roll_input * std::fabs(roll_input), 0.0f, 0.0f);
        break;
      case control::flap:
        p->deflection = max * flap_position;
        break;
      case control::spoiler:
        p->deflection = max * spoiler_position;
        break;
      case control::mrotor:
        rotor_tilt_roll = rotor_tilt * smoothed_roll;
        rotor_tilt_pitch = rotor_tilt * smoothed_pitch + trim;
        body_point::set_rotation(p, 0.0f, -rotor_tilt_pitch, -rotor_tilt_roll);
        if (p->rotor_powered) {
          p->engine_on = engine_on;
          p->deflection = throttle[0] * rotor_alm;
        } else {
          // An unpowered rotor is spun up by the engine only on the ground and below the spool
          // speed; the factor converts rpm to rad/s.
          const bool pre_rotate = engine_on && on_ground && rotor_speed < spool_rpm * 0.10471976f;
          // Torque is power over speed, with horsepower turned into watts and throttle capped at a
          // tenth. The floor of 1 avoids dividing by a rotor at rest: 100 hp at 10 rad/s and full
          // throttle gives 745.7.
          p->rotor_torque = pre_rotate ? std::min(throttle[0], 0.1f) * p->motor_hp * 745.7f /
                                             std::max(1.0f, rotor_speed)
                                       : 0.0f;
        }
        break;
      case control::trotor:
        // Follows the main rotor at five times its speed.
        p->rotor_speed = 5.0f * rotor_speed;
        p->deflection = yaw_input * rotor_alm;
        break;
      case control::engine:
        drive_element_engine(*this, *p, type == type_boat);
        if (type == type_boat && prop_walk != 0.0f) {
          const float t = element_throttle(*this, *p);
          // The product is -(1 - t) squared: no turn at full ahead, a quarter of prop_walk at the
          // neutral 0.5, and the whole of it at full astern.
          body_point::set_rotation(p, (t - 1.0f) * (1.0f - t) * prop_walk, 0.0f, 0.0f);
        }
        break;
      case control::vector:
        drive_element_engine(*this, *p, type == type_boat);
        if (type == type_boat || type == type_sub) {
          float yaw = -roll_input * thrust_angle;
          if (twin_engines && has_azipods) yaw = azimuth_angles[p->local.m[3][0] > 0.0f ? 0 : 1];
          // Twin drives without pods or attached propellers keep their direction.
          if (!twin_engines || has_azipods || attach_props)
            body_point::set_rotation(p, yaw, 0.0f, 0.0f);
        } else {
          // The flap lever tilts the thrust here, by a quarter turn at full flap; reaction control
          // comes in over the last tenth.
          body_point::set_rotation(p, 0.0f, flap_position * -half_pi, 0.0f);
          has_rcs = flap_position > 0.9f;
        }
        break;
      case control::flow:
        p->throttle = -flow;
        has_flow = true;
        break;
      case control::ballast:
        p->max_float = heat * 0.25f * weight;
        has_flow = true;
        break;
      case control::brake:
        p->brake = brake;
        break;
      case control::main:
      case control::jib:
        body_point::set_rotation(p, p->control == control::main ? main_sail : jib_sail, 0.0f,
                                 half_pi);
        // A sail gives no force within 0.25 rad of the apparent wind.
        p->enabled = std::fabs(apparent_wind_angle) > 0.25f;
        break;
      case control::spin:
        body_point::set_rotation(p, spinnaker_angle, 0.0f, half_pi);
        p->enabled = std::fabs(apparent_wind_angle) > 2.5f && spinnaker_up;
        break;
      case control::hull:
        // A wave factor of 1 adds nothing; the hull's own drag coefficient scales what lies above
        // it.
        p->extra_drag = p->wing_cd0 * 0.5f * (wave_drag_factor(airspeed, reference_speed) - 1.0f);
        break;
      case control::quadrotor:
        if (p->kind == element::drag) mix_quad_rotor();
        break;
      default:
        break;
    }
  }
  if (has_flow) ballast_or_burner(*this);
  if (has_rcs) reaction_control(*this);

  // Every input must be in the elements by now, and the frame is moved right after so that later
  // steps see the new placement.
  body_point::step(root_point);
  mass_frame->local = root_point->world;
  mass_frame->update_world();
  catch_with_hook(*this);

  // Cleared only after the loop above passed the old value to the elements. The engines report
  // back whether they still run, and one running engine is enough.
  engine_on = 0;
  afterburner_on = 0;
  for (int i = 0; i < count; ++i) {
    const body_point* p = elements[i];
    if (!p) continue;
    switch (p->control) {
      case control::mrotor:
        rotor_speed = p->rotor_speed;
        rotor_torque = p->rotor_torque;
        if (p->rotor_powered) {
          fuel = p->fuel;
          engine_on |= p->engine_on;
          // Scaled so that a tip speed of 200 reads as rpm_max: radius 5 at 40 rad/s gives exactly
          // that.
          engine_rpm = p->rotor_speed * 0.005f * rotor_radius * rpm_max;
        }
        break;
      case control::engine:
      case control::vector:
        if (twin_engines) {
          (p->local.m[3][0] > 0.0f ? right_engine_rpm : left_engine_rpm) = p->rpm;
        } else {
          engine_rpm = p->rpm;
        }
        // With several engines the last element's fuel stands for the vehicle.
        fuel = p->fuel;
        engine_on |= p->engine_on;
        afterburner_on |= p->afterburner;
        break;
      case control::flow:
        envelope_temperature = p->temp_gas;
        volume = p->volume;
        break;
      case control::quadrotor:
        if (p->kind == element::drag) engine_on |= p->engine_on;
        break;
      default:
        break;
    }
  }

  const body_point& root = *root_point;
  // Motion through the air, not over the ground; the angles and the airspeed below are taken from
  // it.
  const vector3 v = root.velocity - local_wind;
  const vector3 f = forward_axis(*this), u = up_axis(*this), r = right_axis(*this);
  airspeed = math::dot(v, f);
  // Adding the weight back upward takes gravity out of the total force: steady level flight, with
  // no net force, reads 1 g. The test avoids dividing by zero.
  if (weight > 0.0f)
    raw_g = math::dot(root.force + vector3{0.0f, weight, 0.0f}, axis(root.world, 1)) / weight;
  // Positive when the air comes from below: 30 forward while sinking at 3 gives about 0.1 rad.
  angle_of_attack = std::atan2(-math::dot(v, u), math::dot(v, f));
  sideslip = std::atan2(math::dot(v, r), math::dot(v, f));
  stall = angle_of_attack > wing_alm && airspeed > 1.0f;
  in_water = root.in_water;
  on_ground = root.on_ground || root.wheel_on_ground;
  velocity = root.velocity;
  if (type == type_boat || type == type_sub) {
    spray_and_beam(*this, type == type_sub);
    if (in_water) airspeed = math::dot(velocity, f);  // the water's speed, no wind
  }
}

namespace {

// The share of the way a follower at `rate` per second goes in a step of dt. A step longer than
// its time constant (a slow frame at a high simulation rate) lands on the target: a larger share
// would overshoot it by more each frame and grow without bound.
float follow_share(float rate, float dt) {
  return std::min(1.0f, rate * dt);
}

}  // namespace

void vehicle::filter_g_load() {
  const float dt = proxie.sim_frame_time;
  // The same raw value is followed at different rates; the gap between the fast and the slow
  // follower shows a change in g and closes when g is steady.
  slow_g += (raw_g - slow_g) * follow_share(2.0f, dt);
  g_load += (raw_g - g_load) * follow_share(5.0f, dt);
  limit_g += (raw_g - limit_g) * follow_share(g_limit_factor, dt);
  if (!app.see_g_effect || !view_frame || !mass_frame) return;
  float diff = roll - view_roll;
  // Moves view_roll by a turn when the roll crosses half a turn, so the view takes the short way.
  // Roll -3.1 against view 3.0 gives -6.1, which becomes about 0.18 with the view at -3.28.
  wrap_angle_with_turns(&diff, &view_roll);
  view_roll += diff * follow_share(2.0f, dt);
  // Fades the roll tilt out as the nose nears the vertical: 0.8 when level, 0 once the forward
  // axis has a y of 0.8.
  const float k = std::max(0.0f, 0.8f - std::fabs(forward_axis(*this).y));
  view_frame->set_rotation(0.0f, (g_load - slow_g) * g_limit_factor * 0.05f,
                           g_limit_factor * 0.5f * k * diff);
}

void vehicle::update_flames_and_trails() {
  vector3 extent{1.0f, 1.0f, 1.0f};
  if (body_mesh) extent = body_mesh->box_max - body_mesh->box_min;
  // The heat glow of a fast flight through thin air, stretched along the flight path.
  if (exhaust_flame && mass_frame) {
    flame& glow = *exhaust_flame;
    glow.active = heat_factor < 1.2f ? 1 : 0;
    if (glow.active) {
      glow.intensity = heat_factor;
      glow.update_colors();
      const frame& body = *body_axes(*this);
      vector3 v{math::dot(velocity, axis(body.world, 0)), math::dot(velocity, axis(body.world, 1)),
                math::dot(velocity, axis(body.world, 2))};
      const float speed = math::length(v);
      // Almost at rest there is no direction to normalise, so straight ahead stands in and a
      // division by zero is avoided.
      v = speed > 1e-3f ? v * (1.0f / speed) : vector3{0.0f, 0.0f, 1.0f};
      // Sideways flight widens the glow by the length it exposes: width 10, length 20 and v.x 0.6
      // give 12, times 1.25 is 15.
      glow.scale_x = std::max(extent.x, std::fabs(extent.z * v.x)) * 1.25f;
      glow.scale_y = std::max(extent.y, std::fabs(extent.z * v.y)) * 1.25f;
      glow.scale_z = extent.z * 1.25f;
      // Rounding can push v.y just past 1, where asin would return NaN.
      glow.set_rotation(std::atan2(v.x, v.z), -std::asin(std::clamp(v.y, -1.0f, 1.0f)), 0.0f);
      glow.update_trail();
    }
  }
  // The engine flames by their throttles: a twin's by the side each sits on.
  for (int i = 0; i < flame_count; ++i) {
    flame& f = *flames[i];
    float t = throttle[0];
    if (twin_engines) t = f.local.m[3][0] > 0.0f ? throttle[1] : throttle[2];
    // With the engine off the size is 0, which shrinks the flame to nothing.
    const float k = engine_on ? f.base_size * t : 0.0f;
    f.scale_x = f.scale_y = k;
    f.scale_z = 4.0f * k;
    f.update_trail();
  }
  // The wing tips trail while the wings sweep, and else only in hazy air below the fog layer,
  // the more the faster and the harder the wing works.
  if (trail_count == 0) return;
  float k = sweep_angle;
  const float haze = proxie.fog_air;
  const bool shown = sweep_angle != 0.0f || (altitude < proxie.fog_alt && haze < 8000.0f);
  if (sweep_angle == 0.0f && shown) {
    // Begins at half the reference speed and reaches 2.5 at the full one.
    const float fast = std::max(0.0f, 5.0f * airspeed / std::max(reference_speed, 0.1f) - 2.5f);
    const float loaded = std::max(0.0f, 5.0f * angle_of_attack - 0.25f);
    // Both factors must be above 0. At reference speed, an angle of attack of 0.15 and haze 5000,
    // 2.5 * 0.5 * 1 is cut to 1.
    k = std::min(1.0f, fast * loaded * (8000.0f - haze) / 3000.0f);
  }
  for (int i = 0; i < trail_count; ++i) {
    trail& t = *trails[i];
    t.active = shown ? 1 : 0;
    if (shown) t.extend(t.width * k);
  }
}

// Sets the sail angles for this step. While either sail is held by hand, the automatic trim stops
// for both.
void vehicle::trim_sails(bool automatic) {
  if (!has_sails) return;
  const float dt = proxie.sim_frame_time;
  const float a = apparent_wind_angle;
  const bool main_grabbed = grabbed_control == 31, jib_grabbed = grabbed_control == 32;
  if (!automatic || main_grabbed || jib_grabbed) {
    if (std::fabs(a) < half_pi) {
      // A sail sheeted past the wind fills again on the wind's side.
      const auto manual = [a](float& m) {
        // The sail cannot stand further out than the wind, and it lies on the side opposite to the
        // wind angle's sign: for a = 0.5, -0.8 becomes -0.5 and 0.3 becomes -0.3.
        if (std::fabs(a) < std::fabs(m)) m = -a;
        if (a * m > 0.0f) m = -m;
      };
      if (!main_grabbed) manual(main_sail);
      if (!jib_grabbed) manual(jib_sail);
    }
  } else {
    // The target leaves 0.2 rad between sail and wind, up to a quarter turn: a wind at 1.0 gives
    // -0.8, one at 3.0 gives -1.57.
    const float t = -sign_of(a) * std::min(half_pi, std::max(0.0f, std::fabs(a) - 0.2f));
    for (float* s : {&main_sail, &jib_sail}) {
      // After a tack the sail changes side at once and only then eases to its target.
      if (*s * t < 0.0f) *s = -*s;
      *s += (t - *s) * 5.0f * dt;
    }
  }
  // The limits apply to the size of the angle, so the side is kept.
  main_sail = sign_of(main_sail) * std::clamp(std::fabs(main_sail), almin_sailb, almax_sailb);
  jib_sail = sign_of(jib_sail) * std::clamp(std::fabs(jib_sail), almin_sails, almax_sails);
  spinnaker_angle += (wrap_angle(pi - a) - spinnaker_angle) * 5.0f * dt;
  const vector3 f = forward_axis(*this);
  const auto drive = [&f](const body_point* p) {
    // The part of the sail's force that pushes forward, between -1 and 1; the floor of 1 keeps a
    // slack sail from dividing by zero.
    return p ? math::dot(p->force, f) / std::max(1.0f, math::length(p->force)) : 0.0f;
  };
  main_sail_drive = drive(main_sail_point);
  jib_drive = drive(jib_point);
  if (true_airspeed > 5.0f && std::fabs(a) < 0.25f && std::max(main_reef, jib_reef) > 0.0f)
    play_once(*this, luff_slot);
}

// Draws the vehicle as seen from the sun into the shadow texture.
void vehicle::render_shadow_map() {
  gfx::texture* target = proxie.vehicle_shadow_texture;
  gfx::render_to_surface* rts = proxie.render_surface_1024;
  if (!target || !rts || !app.device || !mass_frame) return;
  gfx::surface* level = nullptr;
  if (platform::os::failed(target->get_surface_level(0, &level))) return;
  if (KS_CHECK(rts->begin_scene(level, nullptr))) {
    gfx::device& d = *app.device;
    // From inside, the map covers the cockpit around the camera instead of the whole vehicle, so
    // the same texture shows finer detail.
    const float s = inside_view ? cockpit_size : size;
    d.clear(0, nullptr, gfx::clear_target | gfx::clear_zbuffer, 0xFFFFFFFF, 1.0f, 0);
    vector3 at = axis(mass_frame->world, 3);
    if (inside_view && proxie.current_camera.world) at = axis(*proxie.current_camera.world, 3);
    const vector3 light =
        proxie.sun_light ? proxie.sun_light->direction : vector3{0.0f, -1.0f, 0.0f};
    // The eye stands half the range towards the light, so the vehicle's centre falls in the middle
    // of the depth span 0..s.
    d.set_transform(gfx::transform::view,
                    math::matrix_look_at_lh(at - light * (0.5f * s), at, {0.0f, 1.0f, 0.0f}));
    d.set_transform(gfx::transform::projection, math::matrix_ortho_lh(s, s, 0.0f, s));
    // These shared flags change how the frame tree draws, so they are set for this one render and
    // cleared before the scene ends.
    proxie.render_pass = 1;
    proxie.transparent_pass = 1;
    app.shader_pass = 1;
    app.no_cull = 1;
    mass_frame->render();
    proxie.render_pass = 0;
    proxie.transparent_pass = 0;
    app.shader_pass = 0;
    app.no_cull = 0;
    rts->end_scene();
  }
  // The surface taken from the texture is released whether or not the scene could begin.
  level->release();
}

// Sets the element's speed too, since the next read-back would otherwise overwrite the vehicle's
// value with the old one.
void vehicle::set_rotor_speed(float speed) {
  rotor_speed = speed;
  if (main_rotor_point) main_rotor_point->rotor_speed = speed;
}

// Each engine takes the value within its own range: one above its maximum would give more than
// its full thrust until it spooled down (a jet's model does not clamp its speed). A file's
// maximum may lie below 0, which std::clamp does not allow.
void vehicle::set_engine_rpm(float rpm) {
  engine_rpm = std::min(std::max(rpm, 0.0f), rpm_max);
  for (body_point* p : {motor_points[0], motor_points[1], motor_points[2], main_rotor_point}) {
    if (p) p->rpm = std::min(std::max(rpm, 0.0f), p->rpm_max);
  }
}

// Sets the twins' levers along with the first, so the call works for either engine layout.
void vehicle::set_throttles(float t) {
  throttle[0] = throttle[1] = throttle[2] = t;
}
