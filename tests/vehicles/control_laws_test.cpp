// The autopilots: each law's PID channels and the inputs it writes from a given flight state,
// at one and at three sub-steps a frame; wrapping and clamps, the heading conditions, the
// terrain look-ahead over a ridge, tacking and the quad rotor's law.
#include <gtest/gtest.h>

#include <cmath>

#include "flight_fixture.h"

namespace {

using namespace flight_test;

constexpr float pi = 3.14159265f;

// The clock settled at 60 Hz with a sub-step length that gives `n` sub-steps a frame.
void settle_sub_steps(physics_test::physics_world& w, int n) {
  app.step_time = n == 1 ? 20 : 6;
  for (int i = 0; i < 50; ++i) w.frame(17);
  ASSERT_EQ(proxie.step_count, n);
}

class laws : public flight, public ::testing::WithParamInterface<int> {
 protected:
  void SetUp() override {
    flight::SetUp();
    settle_sub_steps(world, GetParam());
    v->autopilot_modes = 2;  // hold the heading only
    v->autopilot_target = 0.0f;
    v->reference_speed = 10.0f;
  }
  void TearDown() override {
    app.step_time = 10;
    app.real_effects = 0;
    flight::TearDown();
  }
  // Every channel's previous error set to its coming error, so a pass has no rate.
  void steady(int channel, float e) { v->pid_error[channel] = e; }
  float frame_time() const { return proxie.step_dt * static_cast<float>(proxie.step_count); }
};

TEST_P(laws, surface_heading_error_wraps_then_clamps_and_backwards_turns_it_round) {
  struct heading_case {
    std::int32_t type;
    float airspeed;
    float target;
    float error;
  } cases[] = {
      {type_boat, 5.0f, 3.5f, -1.5f},  // 3.5 - 2 pi, then clamped
      {type_boat, -5.0f, 0.5f, -0.5f},   // moving backwards: heading - target
      {type_auto, -5.0f, 0.5f, -0.5f},
      {type_sub, -5.0f, 0.5f, 0.5f},  // the sub keeps the forward form
      {type_boat, 20.0f, -0.3f, -0.3f},
  };
  for (const heading_case& c : cases) {
    v->type = c.type;
    v->airspeed = c.airspeed;
    v->autopilot_heading = c.target;
    v->pid_integral[0] = 0.0f;
    steady(0, c.error);
    v->run_control_law();
    EXPECT_FLOAT_EQ(v->pid_error[0], c.error) << c.type << " " << c.airspeed;
    const float g = 10.0f / std::max(10.0f, c.airspeed);
    const float expected = std::clamp(g * c.error + 0.1f * g * v->pid_integral[0], -1.0f, 1.0f);
    EXPECT_NEAR(v->roll_input, expected, 1e-5f) << c.type << " " << c.airspeed;
    EXPECT_EQ(v->automatic_controls[0], 1);
  }
}

TEST_P(laws, with_several_sub_steps_the_output_comes_from_a_pass_without_rate) {
  // The flight state stands still through the loop: after the first pass the rate is 0, and
  // the integral grows by the error times the frame's whole time.
  v->type = type_boat;
  v->airspeed = 20.0f;
  v->autopilot_heading = 0.3f;
  v->pid_error[0] = 0.0f;
  v->run_control_law();
  const float e = 0.3f;
  EXPECT_NEAR(v->pid_integral[0], e * frame_time(), 1e-6f);
  if (GetParam() == 1) {
    EXPECT_NEAR(v->pid_rate[0], e / proxie.step_dt, 1e-3f);
  } else {
    EXPECT_EQ(v->pid_rate[0], 0.0f);
    const float g = 0.5f;
    EXPECT_NEAR(v->roll_input, g * e + 0.1f * g * v->pid_integral[0], 1e-5f);
  }
}

TEST_P(laws, speed_loop_drives_throttle_and_brakes_and_a_negative_target_reverses) {
  v->type = type_auto;
  v->engine_on = 1;
  v->autopilot_modes = 1;
  v->airspeed = 5.0f;
  v->brakes_held = 1;
  v->autopilot_target = 8.0f;
  steady(1, 3.0f);
  v->run_control_law();
  EXPECT_FLOAT_EQ(v->pid_error[1], 3.0f);
  EXPECT_NEAR(v->throttle[0], std::min(1.0f, 3.0f + 0.1f * v->pid_integral[1]), 1e-5f);
  EXPECT_EQ(v->brake, 0.0f);
  EXPECT_EQ(v->brakes_held, 0);
  EXPECT_EQ(v->reverse, 0);

  v->autopilot_target = -4.0f;  // backwards at 4 m/s, now going 5 m/s forward
  v->airspeed = 5.0f;
  steady(1, 9.0f);
  v->run_control_law();
  EXPECT_EQ(v->reverse, 1);
  EXPECT_FLOAT_EQ(v->pid_error[1], 9.0f);

  // Too fast: the throttle closes and the brakes take the rest, within their range.
  v->autopilot_target = 2.0f;
  v->airspeed = 12.0f;
  v->pid_integral[1] = 0.0f;
  steady(1, -10.0f);
  v->run_control_law();
  EXPECT_EQ(v->throttle[0], 0.0f);
  EXPECT_FLOAT_EQ(v->brake, v->gear_max_kf);
}

TEST_P(laws, aircraft_height_loop_by_band_and_engine) {
  struct band_case {
    const char* what;
    std::uint8_t engine;
    float altitude;
    float pitch_error;  // at level flight
    float throttle_to;  // where the throttle heads
  } cases[] = {
      // v = max(ref 10, airspeed 10): r = 1, climb pitch 0.2, level 0.75, descent 0.5
      {"far below", 1, 500.0f, 0.2f, 1.0f},
      {"in the band", 1, 605.0f, (609.6f - 605.0f) * 0.25f / 10.0f, 0.75f},
      {"far above", 1, 700.0f, -0.15f, 0.5f},
      {"gliding below", 0, 500.0f, 0.0f, -1.0f},
      {"gliding above", 0, 700.0f, -0.15f, -1.0f},
  };
  for (const band_case& c : cases) {
    v->type = type_airplane;
    v->autopilot_modes = 1;
    v->autopilot_target = 609.6f;
    v->airspeed = 10.0f;
    place(0.0f, c.altitude, 0.0f);
    v->update_flight_state();
    v->engine_on = c.engine;
    v->throttle[0] = 0.5f;
    v->automatic_controls[3] = 0;
    v->run_control_law();
    EXPECT_NEAR(v->pid_error[1], c.pitch_error, 1e-5f) << c.what;
    EXPECT_EQ(v->automatic_controls[1], 1) << c.what;
    if (c.throttle_to < 0.0f) {
      EXPECT_EQ(v->throttle[0], 0.5f) << c.what;
      EXPECT_EQ(v->automatic_controls[3], 0) << c.what;
    } else {
      const float expected_sign = c.throttle_to > 0.5f ? 1.0f : c.throttle_to < 0.5f ? -1.0f : 0.0f;
      EXPECT_EQ((v->throttle[0] > 0.5f) - (v->throttle[0] < 0.5f),
                static_cast<int>(expected_sign))
          << c.what;
    }
  }
}

TEST_P(laws, aircraft_bank_limit_below_reference_speed_and_the_weight_shift_sign) {
  v->type = type_airplane;
  v->airspeed = 5.0f;  // below the reference: r = 1, h = 2, bank limit 0.75
  v->autopilot_heading = 1.0f;
  steady(0, 0.75f);
  v->run_control_law();
  EXPECT_FLOAT_EQ(v->pid_error[0], 0.75f);
  EXPECT_LE(std::fabs(v->pid_integral[0]), 0.75f);
  const float k = std::sqrt(25.0f / 10.0f);
  const float stick = std::clamp(2.0f * k * 0.75f + 0.1f * k * v->pid_integral[0], -1.0f, 1.0f);
  EXPECT_NEAR(v->roll_input, stick, 1e-5f);

  // A weight-shift aircraft drives its bar the other way, only on the axes the law drove.
  v->weight_shift = 1;
  v->pitch_input = 0.4f;
  v->autopilot_heading = 0.2f;  // h = 1, bank limit 0.5
  steady(0, 0.2f);
  v->pid_integral[0] = 0.0f;
  v->run_control_law();
  EXPECT_LT(v->roll_input, 0.0f);
  EXPECT_FLOAT_EQ(v->pitch_input, 0.4f);

  // On the ground the pedals follow the stick, and give it back once airborne.
  v->weight_shift = 0;
  v->on_ground = 1;
  v->run_control_law();
  EXPECT_FLOAT_EQ(v->yaw_input, std::clamp(2.0f * v->roll_input, -1.0f, 1.0f));
  EXPECT_EQ(v->automatic_controls[2], 1);
  v->on_ground = 0;
  v->run_control_law();
  EXPECT_EQ(v->yaw_input, 0.0f);
  EXPECT_EQ(v->automatic_controls[2], 0);
}

TEST_P(laws, laws_stand_down_when_off_but_pursuit_runs) {
  v->autopilot_on = 0;
  for (std::int32_t type : {type_airplane, type_para_glider, type_autogyro, type_helicopter,
                            type_auto, type_boat, type_sub, type_balloon, type_quad_rotor}) {
    v->type = type;
    v->autopilot_heading = 1.0f;
    v->roll_input = 0.0f;
    v->run_control_law();
    EXPECT_EQ(v->roll_input, 0.0f) << type;
  }
  v->type = type_airplane;
  v->update_flight_state();  // 10 m up
  v->pursuit_active = 1;
  v->pursuit_distance = 100.0f;
  v->pursuit_altitude = 50.0f;
  v->throttle[0] = 0.0f;
  v->run_control_law();
  EXPECT_GT(v->throttle[0], 0.0f);
  EXPECT_GT(v->roll_input, 0.0f);
  EXPECT_NEAR(v->pid_error[1], std::atan2(40.0f, 100.0f), 1e-5f);
}

TEST_P(laws, rotorcraft_soft_wing_and_balloon_laws) {
  // Helicopter: collective by the height, yaw damper only with the real effects.
  v->type = type_helicopter;
  v->engine_on = 1;
  v->autopilot_modes = 1;
  v->autopilot_target = 30.0f;
  v->turn_rate = 0.4f;
  v->run_control_law();
  EXPECT_NEAR(v->throttle[0], std::min(1.0f, ((30.0f - v->altitude) + 50.0f) * 0.75f / 50.0f),
              1e-5f);
  EXPECT_EQ(v->yaw_input, 0.0f);
  app.real_effects = 1;
  steady(2, -0.4f);
  v->run_control_law();
  EXPECT_LT(v->yaw_input, 0.0f);

  // Paraglider without its engine: the height loop does nothing.
  v->type = type_para_glider;
  v->engine_on = 0;
  v->throttle[0] = 0.3f;
  v->pid_error[1] = 7.0f;
  v->run_control_law();
  EXPECT_EQ(v->throttle[0], 0.3f);
  EXPECT_EQ(v->pid_error[1], 7.0f);

  // Hot-air balloon far below its height: the burner, flagged.
  v->type = type_balloon;
  v->is_hot_air = 1;
  v->fuel = 100.0f;
  v->autopilot_target = 500.0f;
  v->vertical_speed = 0.0f;
  steady(1, 5.0f);
  v->run_control_law();
  EXPECT_FLOAT_EQ(v->pid_error[1], 5.0f);
  EXPECT_NEAR(v->flow, -1.0f, 1e-6f);  // -(0.2 x 5), clamped
  EXPECT_EQ(v->automatic_controls[8], 1);
}

TEST_P(laws, quad_rotor_law_runs_once_and_gives_up_its_axes_without_a_heading) {
  v->type = type_quad_rotor;
  v->autopilot_modes = 1;
  v->autopilot_target = 10.0f;
  v->vertical_speed = 1.0f;
  v->airspeed = 10.0f;
  v->update_flight_state();  // altitude 10 m - 0 above the target: a level hover
  v->vertical_speed = 1.0f;
  v->automatic_controls[1] = v->automatic_controls[2] = 1;
  v->run_control_law();
  EXPECT_NEAR(v->throttle[0], std::clamp((10.0f - v->altitude) * 0.02f - 0.2f + 0.5f, 0.25f, 1.0f),
              1e-5f);
  EXPECT_EQ(v->automatic_controls[1], 0);
  EXPECT_EQ(v->automatic_controls[2], 0);

  v->autopilot_modes = 2;
  v->autopilot_heading = 0.5f;
  v->run_control_law();
  EXPECT_EQ(v->automatic_controls[3], 0);  // no height nor climb hold: the throttle is the user's
  EXPECT_NEAR(v->yaw_input, std::clamp(0.5f - v->roll - v->turn_rate, -0.75f, 0.75f), 1e-5f);
  EXPECT_FLOAT_EQ(v->pitch_input, -0.75f);  // (10 - 20) x 0.2, clamped
}

INSTANTIATE_TEST_SUITE_P(sub_steps, laws, ::testing::Values(1, 3));

// Ground that rises to a ridge 100 m north of the origin, 100 m wide.
struct ridge : physics_test::test_surface {
  float ground_height(float x, float z) const override {
    return z > 100.0f && std::fabs(x) < 50.0f ? 500.0f : 0.0f;
  }
};

TEST(terrain_look_ahead, turns_to_the_lowest_probe_and_holds_while_avoiding) {
  ridge r;
  physics_test::physics_world w(r);
  auto v = vehicle_test::kite();
  vehicle_test::make_frames(*v);
  v->mass_frame->set_position(0.0f, 200.0f, 0.0f);
  v->velocity = {0.0f, 0.0f, 50.0f};
  v->airspeed = 50.0f;
  v->altitude = 200.0f;
  v->autopilot_target = 100.0f;
  v->autopilot_modes = 8;
  ASSERT_TRUE(v->check_terrain_ahead(3.0f));  // at 3 s: 150 m north, into the ridge
  EXPECT_FLOAT_EQ(v->autopilot_heading, -2.0f);  // the first probe clear of it
  EXPECT_FLOAT_EQ(v->autopilot_target, 250.0f);  // altitude + airspeed
  EXPECT_EQ(v->avoid_until, static_cast<std::int32_t>(proxie.clock_ms) + 3000);

  // Clear of the ridge, and even without the bit, it holds until the time is up.
  v->velocity = {0.0f, 0.0f, -50.0f};
  EXPECT_TRUE(v->check_terrain_ahead(3.0f));
  v->autopilot_modes = 0;
  EXPECT_TRUE(v->check_terrain_ahead(3.0f));
  w.frame(3001);
  EXPECT_FALSE(v->check_terrain_ahead(3.0f));

  // Within 2 k seconds: a ridge first met at 6 s.
  v->autopilot_modes = 8;
  v->velocity = {0.0f, 0.0f, 20.0f};
  v->avoid_until = 0;
  EXPECT_TRUE(v->check_terrain_ahead(3.0f));
  v->velocity = {0.0f, 0.0f, 10.0f};  // 60 m in 6 s: short of it
  v->avoid_until = 0;
  EXPECT_FALSE(v->check_terrain_ahead(3.0f));
}

TEST(tacking, beats_on_the_tack_the_wind_and_the_waypoint_give) {
  physics_test::test_surface s;
  physics_test::physics_world w(s);
  auto v = vehicle_test::kite();
  vehicle_test::make_frames(*v);
  v->has_sails = 1;
  v->upwind_angle = 0.8f;
  const float saved_wind = proxie.wind_dir;
  proxie.wind_dir = pi;  // blowing towards the south: upwind is north
  struct tack_case {
    float heading;
    std::uint8_t engine;
    std::int32_t waypoint;
    float bearing;
    bool tacks;
    float course;
  } cases[] = {
      {0.3f, 0, 0, 0.0f, true, pi - pi + 0.8f},    // off to starboard: the starboard tack
      {-0.3f, 0, 0, 0.0f, true, pi - pi - 0.8f},   // port
      {1.2f, 0, 0, 0.0f, false, 0.0f},             // reaching: no tack
      {0.3f, 1, 0, 0.0f, false, 0.0f},             // under engine
      {0.3f, 0, 1, -1.0f, true, -0.8f},  // the waypoint lies off the port side of the wind
  };
  for (const tack_case& c : cases) {
    v->heading = c.heading;
    v->engine_on = c.engine;
    v->next_waypoint = c.waypoint;
    v->waypoint_bearing = c.bearing;
    v->autopilot_modes = 4;
    v->autopilot_heading = 9.0f;
    EXPECT_EQ(v->plan_tack(), c.tacks) << c.heading;
    if (c.tacks) {
      EXPECT_NEAR(v->autopilot_heading, c.course, 1e-5f) << c.heading;
    }
  }
  proxie.wind_dir = saved_wind;
}

}  // namespace
