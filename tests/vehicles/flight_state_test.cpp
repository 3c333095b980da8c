// The flight state measured before the control law (queries, atmosphere, pose, filters, engine
// power, relaxing inputs) and the crash checks after the physics.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "flight_fixture.h"

namespace {

using namespace flight_test;

// A surface that remembers the order in which the flight state asks it.
struct recording_surface : physics_test::test_surface {
  mutable std::vector<std::string> asked;
  float ground_height(float x, float z) const override {
    asked.push_back("ground");
    return test_surface::ground_height(x, z);
  }
  float water_height(float x, float z) const override {
    asked.push_back("water");
    return test_surface::water_height(x, z);
  }
  bool object_top(float x, float z, float& h, vector3& n) const override {
    asked.push_back("object");
    return test_surface::object_top(x, z, h, n);
  }
  bool deck(float x, float z, float& h, vector3& velocity) const override {
    asked.push_back("deck");
    return test_surface::deck(x, z, h, velocity);
  }
};

TEST(flight_state_queries, go_ground_water_object_deck_and_each_raises_the_surface) {
  recording_surface s;
  s.ground = 2.0f;
  s.water = 1.0f;
  s.object_height = 5.0f;
  s.deck_height = 7.0f;
  s.deck_velocity = {0.0f, 0.0f, 3.0f};
  physics_test::physics_world w(s);
  auto v = vehicle_test::kite();
  vehicle_test::make_frames(*v);
  v->mass_frame->set_position(0.0f, 20.0f, 0.0f);
  v->velocity = {0.0f, 0.0f, 10.0f};
  s.asked.clear();
  v->update_flight_state();
  ASSERT_GE(s.asked.size(), 4u);
  EXPECT_EQ(std::vector<std::string>(s.asked.begin(), s.asked.begin() + 4),
            (std::vector<std::string>{"ground", "water", "object", "deck"}));
  EXPECT_FLOAT_EQ(v->surface_height, 7.0f);
  EXPECT_FLOAT_EQ(v->height_above_surface, 13.0f);
  EXPECT_TRUE(v->on_deck);
  EXPECT_FLOAT_EQ(v->ground_speed, 7.0f);  // relative to the moving deck
}

TEST_F(flight, atmosphere_pose_and_rates) {
  // Sea level at rest: standard air, the heat factor 2898 / 288.
  v->update_flight_state();
  EXPECT_NEAR(v->air_density, 1.225f, 0.01f);
  EXPECT_NEAR(v->air_temperature, 288.0f - 0.0648f, 0.01f);
  EXPECT_NEAR(v->heat_factor, 2898.0f / v->air_temperature, 1e-3f);

  // Above 11 km the temperature stays 216.7 K.
  place(0.0f, 12000.0f, 0.0f);
  v->update_flight_state();
  EXPECT_FLOAT_EQ(v->air_temperature, 216.7f);
  place(0.0f, 15000.0f, 0.0f);
  v->update_flight_state();
  EXPECT_FLOAT_EQ(v->air_temperature, 216.7f);
  EXPECT_NEAR(v->air_density, 2.06211f / std::exp(1.57688e-4f * 15000.0f), 1e-5f);

  // The frame's roll about its forward axis reads as the opposite bank.
  place(0.0f, 10.0f, 0.0f, 0.5f, 0.2f, 0.3f);
  v->turn_rate = 0.0f;
  v->heading = 0.4f;
  v->update_flight_state();
  EXPECT_NEAR(v->heading, 0.5f, 1e-4f);
  EXPECT_NEAR(v->pitch, -0.2f, 1e-4f);
  EXPECT_NEAR(v->roll, -0.3f, 1e-4f);
  EXPECT_NEAR(v->turn_rate, 0.1f * 0.1f / proxie.frame_time, 1e-3f);
}

// A climbing turn whose pose moves each frame by what it covers in the frame's simulated time
// reads the same rates at any sim rate: per simulated second, not per second of the frame.
TEST_F(flight, rates_are_per_simulated_second_at_any_sim_rate) {
  for (const float rate : {1.0f, 10.0f}) {
    SCOPED_TRACE(testing::Message() << "sim rate " << rate);
    proxie.sim_rate = rate;
    float y = 100.0f, yaw = 0.0f;
    for (int i = 0; i < 120; ++i) {
      world.frame(i % 3 == 2 ? 16 : 17);
      y += 5.0f * proxie.sim_frame_time;    // 5 m/s up
      yaw += 0.2f * proxie.sim_frame_time;  // 0.2 rad/s round
      place(0.0f, y, 0.0f, yaw);
      v->update_flight_state();
    }
    EXPECT_NEAR(v->vertical_speed, 5.0f, 0.05f);
    EXPECT_NEAR(v->turn_rate, 0.2f, 0.002f);
  }
  proxie.sim_rate = 1.0f;
}

TEST_F(flight, apparent_wind_uses_the_heading_from_before_the_step) {
  ground.wind_velocity = {5.0f, 0.0f, 0.0f};
  v->velocity = {0.0f, 0.0f, 5.0f};  // air from the north-east: atan2(-5, 5)
  place(0.0f, 10.0f, 0.0f, 1.0f);
  v->heading = 0.25f;
  v->update_flight_state();
  EXPECT_NEAR(v->apparent_wind_angle, wrap_angle(0.25f + 0.785398f), 1e-4f);
  EXPECT_NEAR(v->true_airspeed, std::sqrt(50.0f), 1e-4f);
}

TEST_F(flight, engine_demand_throttles_and_relaxing_inputs) {
  const float dt = proxie.sim_frame_time;
  struct demand_case {
    std::int32_t type;
    float throttle;
    float demand;
    bool reverse;
  } cases[] = {
      {type_boat, 0.5f, 0.2f, false},  // neutral: the floor, not 0
      {type_boat, 0.0f, 1.0f, true},   // full astern
      {type_boat, 0.8f, 0.6f, false},  //
      {type_airplane, 0.1f, 0.2f, false}, {type_airplane, 0.7f, 0.7f, false},
  };
  v->has_engine = 1;
  for (const demand_case& c : cases) {
    v->type = c.type;
    v->engine_on = 1;
    v->engine_power = 0.0f;
    v->reverse = 0;
    v->throttle[0] = c.throttle;
    v->update_flight_state();
    EXPECT_NEAR(v->engine_power, c.demand * dt, 1e-6f) << c.type << " " << c.throttle;
    EXPECT_EQ(v->reverse != 0, c.reverse) << c.type << " " << c.throttle;
    EXPECT_FLOAT_EQ(v->throttle[2], c.throttle);
  }

  // Without [has_engine] the switch does not stay on.
  v->has_engine = 0;
  v->update_flight_state();
  EXPECT_EQ(v->engine_on, 0);

  // A twin's common throttle is the mean of its two, unless a law drives the common one.
  v->type = type_airplane;
  v->twin_engines = 1;
  v->throttle[1] = 0.2f;
  v->throttle[2] = 0.6f;
  v->update_flight_state();
  EXPECT_FLOAT_EQ(v->throttle[0], 0.4f);
  v->automatic_controls[3] = 1;
  v->throttle[0] = 0.9f;
  v->update_flight_state();
  EXPECT_FLOAT_EQ(v->throttle[1], 0.9f);
  EXPECT_FLOAT_EQ(v->throttle[2], 0.9f);

  // The flow and the thrusters lose a tenth a step unless a law drives them; brakes relax to
  // their resting level unless held.
  v->flow = 1.0f;
  v->thrusters[0] = 1.5f;
  v->brake = 0.5f;
  v->update_flight_state();
  EXPECT_FLOAT_EQ(v->flow, 0.9f);
  EXPECT_FLOAT_EQ(v->thrusters[0], 1.35f);
  EXPECT_FLOAT_EQ(v->brake, 0.5f - dt);
  v->automatic_controls[8] = v->automatic_controls[9] = 1;
  v->brakes_held = 1;
  v->update_flight_state();
  EXPECT_FLOAT_EQ(v->flow, 0.9f);
  EXPECT_FLOAT_EQ(v->thrusters[0], 1.35f);
  EXPECT_FLOAT_EQ(v->brake, v->gear_max_kf);
}

// One crash check: the root's contact events and the vehicle's state as the physics would
// leave them, then the message and whether it broke.
struct crash_case {
  const char* what;
  float vertical_speed;
  std::uint8_t touched_ground, touched_water, hard_bump;
  std::uint8_t has_gear, gear_down;
  float roll;  // of the frame
  const char* message;
};

TEST_F(flight, crash_checks_name_the_cause_with_the_vehicle) {
  const crash_case cases[] = {
      {"hard landing", -30.0f, 1, 0, 0, 0, 1, 0.0f, "Ground impact - Kite"},
      {"exactly the limit", -25.0f, 1, 0, 0, 0, 1, 0.0f, ""},
      {"gear up", -20.0f, 1, 0, 0, 1, 0, 0.0f, "Gear was up - Kite"},
      {"gear up without gear", -20.0f, 1, 0, 0, 0, 0, 0.0f, ""},
      {"into the sea", -30.0f, 0, 1, 0, 0, 1, 0.0f, "Water impact - Kite"},
      {"an object", 0.0f, 0, 0, 1, 0, 1, 0.0f, "Object collision - Kite"},
      {"on its side", 0.0f, 0, 0, 0, 0, 1, 1.2f, "Capsized - Kite"},
  };
  for (const crash_case& c : cases) {
    v = vehicle_test::kite();
    SetUp();
    v->sink_max = -25.0f;
    place(0.0f, 1.0f, 0.0f, 0.0f, 0.0f, c.roll);
    v->velocity = {0.0f, c.vertical_speed, 0.0f};
    v->has_gear = c.has_gear;
    v->gear_down = c.gear_down;
    v->on_ground = 1;
    v->root_point->touched_ground = c.touched_ground;
    v->root_point->touched_water = c.touched_water;
    v->root_point->bumper_hard_impact = c.hard_bump;
    proxie.status_line[0] = '\0';
    v->update_flight_state();
    v->check_crash();
    EXPECT_EQ(status(), c.message) << c.what;
    EXPECT_EQ(v->crashed != 0, c.message[0] != '\0') << c.what;
  }
}

TEST_F(flight, without_the_limits_nothing_breaks_but_the_stick_centres_and_the_stall_clears) {
  app.check_limits = 0;
  v->autopilot_on = 0;
  v->type = type_airplane;
  v->velocity = {0.0f, -40.0f, 0.0f};
  v->root_point->touched_ground = 1;
  v->on_ground = 1;
  v->stall = 1;
  v->roll_input = 1.0f;
  v->update_flight_state();
  v->check_crash();
  EXPECT_EQ(status(), "");
  EXPECT_EQ(v->crashed, 0);
  EXPECT_FLOAT_EQ(v->roll_input, 1.0f - 5.0f * proxie.sim_frame_time);
  EXPECT_EQ(v->stall, 0);

  // Surface vehicles keep their wheel where it is.
  v->type = type_auto;
  v->roll_input = 1.0f;
  v->check_crash();
  EXPECT_FLOAT_EQ(v->roll_input, 1.0f);
}

TEST_F(flight, a_real_touch_down_at_30_ms_breaks_the_vehicle) {
  // The physics raises the contact event; the vehicle's own step reads it.
  v->type = type_auto;
  v->sink_max = -25.0f;
  place(0.0f, 3.0f, 0.0f);
  v->velocity = v->root_point->velocity = {0.0f, -30.0f, 0.0f};
  v->sync_body_to_mesh();
  run(0.5f);
  EXPECT_EQ(status(), "Ground impact - Kite");
  EXPECT_EQ(v->crashed, 1);
}

}  // namespace

namespace {

// At six times the real rate on frames of 100 ms each frame is 0.6 simulated seconds, longer
// than the g filters' time constants: a steady load still comes out as that load, where a
// follower that overshot would swing further each frame (to 1e10 g within a minute of flight).
TEST_F(flight, the_g_filters_settle_on_a_steady_load_at_a_high_rate_on_slow_frames) {
  proxie.sim_rate = 6.0f;
  v->g_limit_factor = 5.0f / 12.0f;
  for (int i = 0; i < 60; ++i) {
    world.frame(100);
    v->raw_g = 1.5f;  // as the control application writes it each step
    v->filter_g_load();
  }
  proxie.sim_rate = 1.0f;
  EXPECT_NEAR(v->g_load, 1.5f, 1e-3f);
  EXPECT_NEAR(v->slow_g, 1.5f, 1e-3f);
  EXPECT_NEAR(v->limit_g, 1.5f, 1e-2f);
}

}  // namespace
