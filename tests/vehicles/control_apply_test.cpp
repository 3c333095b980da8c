// The controls into the built-in structures and into element lists: the soft stick, the boat's
// throttle about neutral, brakes cleared on skids and floats, the autogyro's pre-rotator, every
// element control code, a list too short to fly and the vectoring code's reaction control.
#include <gtest/gtest.h>

#include <cmath>

#include "flight_fixture.h"

namespace {

using namespace flight_test;

constexpr float pi = 3.14159265f;

// Hangs a new point on the root at x = y = 0, so a test chooses only its distance along z; the
// control code is left for the caller to set.
body_point* add(vehicle& v, std::int32_t kind, const char* name, float z = 0.0f) {
  return body_point::add_point(v.root_point, 0.0f, 0.0f, z, kind, name);
}

// The softening is more than a plain scale: at q = 2 a full stick of 1.0 comes out as 0.5, but a
// half stick of 0.5 as 0.125, a quarter of its input. The yaw case checks that the sign survives.
TEST_F(flight, the_stick_softens_above_the_reference_speed) {
  v->type = type_airplane;
  v->autopilot_on = 0;
  v->reference_speed = 10.0f;
  v->airspeed = 10.0f;
  struct soft_case {
    float density;
    std::uint8_t autopilot;
    std::int32_t grabbed;
    float full, half;
  } cases[] = {
      {3.6f, 0, 0, 0.5f, 0.125f},  // q = 2
      {1.225f, 0, 0, 1.0f, 0.5f},  // q <= 1 in standard air at the reference speed
      {3.6f, 1, 0, 1.0f, 0.5f},    // the autopilot's own stick is left as it is
      {3.6f, 0, 3, 1.0f, 0.5f},    // so is a grabbed control
  };
  for (const soft_case& c : cases) {
    v->air_density = c.density;
    v->autopilot_on = c.autopilot;
    v->grabbed_control = c.grabbed;
    v->airspeed = 10.0f;
    // apply_type_controls writes the softened stick back into these same inputs, so each case must
    // set them again or it would start from the previous result.
    v->roll_input = 1.0f;
    v->pitch_input = 0.5f;
    v->yaw_input = -0.5f;
    v->apply_type_controls();
    EXPECT_FLOAT_EQ(v->roll_input, c.full) << c.density;
    EXPECT_FLOAT_EQ(v->pitch_input, c.half) << c.density;
    EXPECT_FLOAT_EQ(v->yaw_input, -c.half) << c.density;
  }
}

// The motor gets 2t - 1 from the throttle t: 0.75 gives 0.5 ahead, 0.5 is neutral and 0 gives -1,
// full astern. The engine stays on throughout, even at neutral.
TEST_F(flight, a_boats_motor_runs_both_ways_about_half_throttle) {
  v->type = type_boat;
  v->has_engine = 1;
  v->engine_on = 1;
  v->motor_points[0] = add(*v, element::frame, "motor", -2.0f);
  for (auto [t, motor] : {std::pair{0.5f, 0.0f}, {0.0f, -1.0f}, {1.0f, 1.0f}, {0.75f, 0.5f}}) {
    v->throttle[0] = t;
    v->apply_type_controls();
    EXPECT_FLOAT_EQ(v->motor_points[0]->throttle, motor) << t;
    EXPECT_EQ(v->motor_points[0]->engine_on, 1);
  }
}

TEST_F(flight, skids_and_floats_clear_the_brakes_and_wheels_take_them) {
  v->type = type_airplane;
  v->wheel_points[0] = add(*v, element::frame, "left");
  v->wheel_points[1] = add(*v, element::frame, "right");
  v->wheel_points[2] = add(*v, element::frame, "nose");
  v->yaw_input = 0.5f;
  for (auto [skids, floats] : {std::pair{1, 0}, {0, 1}}) {
    v->has_skids = skids;
    v->has_floats = floats;
    // Both brake values are set again on each pass because the call clears them; otherwise the
    // floats case would pass on what the skids case left.
    v->brake = 0.5f;
    v->brakes_held = 1;
    v->apply_type_controls();
    EXPECT_EQ(v->brake, 0.0f) << skids << floats;
    EXPECT_EQ(v->brakes_held, 0) << skids << floats;
  }
  // Relies on the loop's last pair, which leaves has_floats at 1 and has_skids at 0.
  EXPECT_FLOAT_EQ(v->wheel_points[2]->roll_angle, pi / 2);  // the float turns on its side
  // With the skids already off, clearing the floats leaves plain wheels, so the brake set next
  // must survive and reach the points.
  v->has_floats = 0;
  v->brake = 0.5f;
  v->apply_type_controls();
  // Slots 0 and 1 take the brake, while slot 2 is steered by the yaw input of 0.5 times the
  // steering angle.
  EXPECT_FLOAT_EQ(v->wheel_points[0]->brake, 0.5f);
  EXPECT_FLOAT_EQ(v->wheel_points[1]->brake, 0.5f);
  EXPECT_FLOAT_EQ(v->wheel_points[2]->yaw_angle, v->steer_angle * 0.5f);
}

TEST_F(flight, the_pre_rotator_spins_the_rotor_up_to_the_spool_speed_only) {
  v->type = type_autogyro;
  v->has_engine = 1;
  v->engine_on = 1;
  v->on_ground = 1;
  v->throttle[0] = 1.0f;
  v->main_rotor_point = add(*v, element::frame, "rotor");
  // The factor is 2 pi / 60, turning rpm into the radians per second that rotor_speed is held in.
  const float spool = v->spool_rpm * 0.10471976f;
  v->rotor_speed = 0.5f * spool;
  v->apply_type_controls();
  // Torque is power over angular speed, with 745.7 watts to the horsepower, so it falls as the
  // rotor gains speed.
  EXPECT_FLOAT_EQ(v->main_rotor_point->rotor_torque,
                  0.1f * v->motor_hp * 745.7f / (0.5f * spool));  // the throttle capped at 0.1
  // Exactly at the spool speed the torque is already zero, so the limit itself counts as reached.
  v->rotor_speed = spool;
  v->on_ground = 1;
  v->apply_type_controls();
  EXPECT_EQ(v->main_rotor_point->rotor_torque, 0.0f);
  // Back at a speed that gave torque on the ground, so only being airborne can explain the zero.
  v->rotor_speed = 0.5f * spool;
  v->on_ground = 0;
  v->apply_type_controls();
  EXPECT_EQ(v->main_rotor_point->rotor_torque, 0.0f);
}

// Each call that finds a wheel touching renews a 200 ms push of a quarter of the weight along z
// and keeps the run pending; the first call that finds none ends it.
TEST_F(flight, the_running_take_off_pushes_only_on_wheels_that_touch) {
  v->type = type_hang_glider;
  v->hook_cable_point = add(*v, element::frame, "harness");
  v->push_pending = 1;
  // The root point serves as the wheel here. The call itself clears this contact flag, so it has
  // to be set by hand before each call that should find the ground.
  v->root_point->wheel_on_ground = 1;
  v->apply_type_controls();
  EXPECT_EQ(v->push_pending, 1);
  EXPECT_EQ(v->hook_cable_point->impulse_until, static_cast<std::int32_t>(proxie.clock_ms) + 200);
  EXPECT_NEAR(v->hook_cable_point->impulse_force.z, 0.25f * v->weight, 1e-2f);

  // The step left the box in the air: the run ends.
  ASSERT_EQ(v->root_point->wheel_on_ground, 0);
  v->apply_type_controls();
  EXPECT_EQ(v->push_pending, 0);

  // Skids never run.
  v->has_skids = 1;
  v->push_pending = 1;
  v->root_point->wheel_on_ground = 1;
  // Wipes the time left by the earlier push, so that a push given on skids would show.
  v->hook_cable_point->impulse_until = 0;
  v->apply_type_controls();
  EXPECT_EQ(v->push_pending, 0);
  EXPECT_EQ(v->hook_cable_point->impulse_until, 0);
}

// One element per control code, with its expected result after the step.
struct code_case {
  std::int32_t code;
  // The one float of the point that a case checks. It is null for the parawing, whose result lies
  // in its matrix, so that code must be handled before the pointer is used.
  float body_point::*field;
  float expected;
};

// All the elements are driven by a single call, each from its own control code, and compared with
// values worked out by hand from the inputs below.
TEST_F(flight, every_element_code_drives_its_element) {
  v->type = type_airplane;
  v->autopilot_on = 1;  // keeps the stick as set
  v->roll_input = 0.5f;
  v->pitch_input = 0.25f;
  v->yaw_input = -0.4f;
  v->trim = 0.02f;
  v->flap_position = 0.5f;
  v->spoiler_position = 0.25f;
  v->throttle[0] = 0.6f;
  v->mixture = 0.8f;
  v->prop_pitch = 0.9f;
  v->brake = 0.3f;
  v->flow = 0.4f;
  v->heat = 0.5f;
  v->main_sail = 0.3f;
  v->jib_sail = -0.2f;
  v->engine_on = 1;
  // The part both wings share, from half flap and quarter spoiler; the roll then adds 0.05 to the
  // left wing and takes it from the right.
  const float da = 0.5f * v->al_flaps + 0.25f * v->al_spoilers;
  const float alm = 0.2f;
  // Mixed surfaces add their inputs before scaling: the left elevon gets (roll 0.5 - pitch 0.25) x
  // 0.2 less the trim of 0.02, or 0.03, and the V-tail mixes yaw with pitch likewise. The nose and
  // tail wheels follow the yaw squared with its sign kept, 0.4 x 0.4 = 0.16, in opposite senses. A
  // code that writes several fields has a row, and so an element, for each.
  const code_case cases[] = {
      {control::wingl, &body_point::deflection, da + 0.05f},
      {control::wingr, &body_point::deflection, da - 0.05f},
      {control::aileronl, &body_point::deflection, 0.1f},
      {control::aileronr, &body_point::deflection, -0.1f},
      {control::elevonl, &body_point::deflection, 0.25f * alm - 0.02f},
      {control::elevonr, &body_point::deflection, -0.75f * alm - 0.02f},
      {control::vtaill, &body_point::deflection, -0.65f * alm - 0.02f},
      {control::vtailr, &body_point::deflection, 0.15f * alm - 0.02f},
      {control::elevator, &body_point::deflection, -0.25f * alm - 0.02f},
      {control::canard, &body_point::deflection, 0.25f * alm + 0.02f},
      {control::rudder, &body_point::deflection, -0.4f * alm},
      {control::nosew, &body_point::yaw_angle, -v->steer_angle * 0.16f},
      {control::tailw, &body_point::yaw_angle, v->steer_angle * 0.16f},
      {control::steer, &body_point::yaw_angle, v->steer_angle * 0.25f},
      {control::flap, &body_point::deflection, 0.5f * alm},
      {control::spoiler, &body_point::deflection, 0.25f * alm},
      {control::trotor, &body_point::deflection, -0.4f * v->rotor_alm},
      {control::engine, &body_point::throttle, 0.6f},
      {control::engine, &body_point::density_reference, 0.8f},
      {control::engine, &body_point::pitch, 0.9f},
      {control::vector, &body_point::pitch_angle, -0.5f * pi / 2},
      {control::flow, &body_point::throttle, -0.4f},
      {control::ballast, &body_point::max_float, 0.5f * 0.25f * v->weight},
      {control::brake, &body_point::brake, 0.3f},
      {control::main, &body_point::yaw_angle, 0.3f},
      {control::main, &body_point::roll_angle, pi / 2},
      {control::jib, &body_point::yaw_angle, -0.2f},
      {control::hull, &body_point::extra_drag, 0.0f},  // set below from its own drag
      {control::parawing, nullptr, 0.0f},
      {control::none, &body_point::deflection, 0.0f},  // ignored
  };
  // The root takes slot 0, so case i sits at elements[i + 1], which the checking loop depends on.
  v->elements[0] = v->root_point;
  int n = 1;
  for (const code_case& c : cases) {
    body_point* p = add(*v, element::frame, "element");
    p->control = c.code;
    p->wing_alm = alm;
    v->elements[n++] = p;
  }
  v->element_count = n;
  // These two speeds matter to the hull, whose drag depends on their ratio, s = 1.2.
  v->airspeed = 12.0f;
  v->reference_speed = 10.0f;
  const float s = 1.2f;
  // Two humps, centred on s = 2 and s = 1, over a rising line. At 1.2 they give about 1.05 + 1.47
  // + 1.6 = 4.13, so the extra drag is about 1.56 times the hull's own coefficient.
  const float wave = 2.0f * std::exp(-(s - 2) * (s - 2)) + 4.0f * std::exp(-25 * (s - 1) * (s - 1)) +
                     (s + 2) * 0.5f;
  v->apply_element_controls();
  for (int i = 0; i < static_cast<int>(std::size(cases)); ++i) {
    const code_case& c = cases[i];
    const body_point& p = *v->elements[i + 1];
    if (c.code == control::hull) {
      EXPECT_NEAR(p.extra_drag, p.wing_cd0 * 0.5f * (wave - 1.0f), 1e-5f);
    } else if (c.code == control::parawing) {
      // Row 3 of the matrix is the translation: the wing sits one span up and, with the trim of
      // 0.02, 0.08 of a span back.
      EXPECT_FLOAT_EQ(p.local.m[3][1], v->wing_span);
      EXPECT_FLOAT_EQ(p.local.m[3][2], (0.02f - 0.1f) * v->wing_span);
    } else {
      EXPECT_NEAR(p.*c.field, c.expected, 1e-5f) << "code " << c.code;
    }
  }
  EXPECT_EQ(v->has_rcs, 0);  // the vectoring code with the flaps below 0.9
  v->flap_position = 0.95f;
  v->apply_element_controls();
  EXPECT_EQ(v->has_rcs, 1);  // rewritten every step
  v->flap_position = 0.5f;
  v->apply_element_controls();
  EXPECT_EQ(v->has_rcs, 0);
}

// The lone aileron has full roll input and the vehicle is falling, yet neither the surface nor the
// root may move.
TEST_F(flight, a_one_element_list_is_not_flown) {
  body_point* p = add(*v, element::frame, "aileron");
  p->control = control::aileronl;
  v->elements[0] = p;
  v->element_count = 1;
  v->roll_input = 1.0f;
  const float y = v->root_point->position.y;
  // Without this fall an unchanged height would prove little, since a step that did run might
  // hardly move the root.
  v->velocity = v->root_point->velocity = {0.0f, -5.0f, 0.0f};
  v->apply_element_controls();
  EXPECT_EQ(p->deflection, 0.0f);
  EXPECT_EQ(v->root_point->position.y, y);
}

// The limits act on the size and the sign is put back: -0.05 is below the main sail's minimum of
// 0.1 and becomes -0.1, while the jib's 1.6 is cut to its own maximum.
TEST_F(flight, sails_keep_their_sign_inside_their_limits) {
  v->has_sails = 1;
  v->almin_sailb = 0.1f;
  v->almax_sailb = 1.0f;
  v->apparent_wind_angle = 2.0f;  // beyond a right angle: the manual trim leaves it
  v->main_sail = -0.05f;
  v->jib_sail = 1.6f;
  v->trim_sails(false);
  EXPECT_FLOAT_EQ(v->main_sail, -0.1f);
  EXPECT_FLOAT_EQ(v->jib_sail, v->almax_sails);
}

}  // namespace
