// One frame of a vehicle: the order of each path's work seen through the surface queries it
// makes, a vehicle without a type, and the waypoint follower's arrivals, texts and bends.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "flight_fixture.h"

namespace {

using namespace flight_test;

// Counts the flight state's and the physics' ground queries by who asked: the flight state
// asks for the water right after its ground, the physics never does.
struct recording_ground : physics_test::test_surface {
  mutable std::string asked;
  float ground_height(float x, float z) const override {
    asked += 'g';
    return test_surface::ground_height(x, z);
  }
  float water_height(float x, float z) const override {
    asked += 'w';
    return test_surface::water_height(x, z);
  }
};

class step_paths : public ::testing::Test {
 protected:
  void SetUp() override {
    vehicle_test::make_frames(*v);
    v->root_point = physics_test::box_tree(1000.0f, 0.0f);
    v->weight = 9810.0f;
    v->mass_frame->set_position(0.0f, 20.0f, 0.0f);
    v->sync_body_to_mesh();
    v->autopilot_modes = 2;
    v->autopilot_heading = 1.0f;
    ground.asked.clear();
  }

  recording_ground ground;
  physics_test::physics_world world{ground};
  std::unique_ptr<vehicle> v = vehicle_test::kite();
};

TEST_F(step_paths, the_local_path_measures_then_steers_then_steps_the_body) {
  v->type = type_auto;
  v->step(false);
  // Flight state (ground, water), then the physics' own ground under the root.
  ASSERT_GE(ground.asked.size(), 3u);
  EXPECT_EQ(ground.asked.substr(0, 3), "gwg");
  EXPECT_NE(v->roll_input, 0.0f);                  // the law steered
  EXPECT_LT(v->root_point->velocity.y, 0.0f);      // and the body fell
  EXPECT_FLOAT_EQ(v->altitude, 20.0f);             // measured before the step moved it
}

TEST_F(step_paths, a_vehicle_without_a_type_runs_no_law_and_no_physics) {
  v->type = type_none;
  v->step(false);
  EXPECT_EQ(ground.asked, "gw");
  EXPECT_EQ(v->roll_input, 0.0f);
  EXPECT_EQ(v->root_point->velocity.y, 0.0f);
  EXPECT_FLOAT_EQ(v->altitude, 20.0f);
}

TEST_F(step_paths, received_and_replayed_vehicles_follow_their_frames_and_measure) {
  v->type = type_auto;
  for (auto [player, replay] : {std::pair{0, 1}, {3, 0}}) {
    v->network_player = player;
    v->net_receive_time = static_cast<std::int32_t>(proxie.clock_ms);  // a frame just came
    v->replay_mode = static_cast<std::uint8_t>(replay);
    ground.asked.clear();
    v->step(false);
    EXPECT_EQ(ground.asked, "gw") << player << replay;
    EXPECT_EQ(v->roll_input, 0.0f) << player << replay;
    EXPECT_EQ(v->root_point->velocity.y, 0.0f) << player << replay;
    EXPECT_EQ(v->replay_count, player ? 1 : 0) << "received frames record, a replay does not";
  }

  // Five seconds of silence end the drive: the local path again, from the next step.
  world.frame(5001);
  ground.asked.clear();
  v->step(false);
  EXPECT_EQ(v->network_player, 0);
  EXPECT_EQ(ground.asked, "");
  v->step(false);
  EXPECT_NE(v->roll_input, 0.0f);
}

TEST_F(step_paths, the_inside_view_needs_the_pilot_aboard_and_no_block) {
  v->type = type_none;
  v->step(true);
  EXPECT_EQ(v->inside_view, 1);
  v->inside_view_block_until = static_cast<std::int32_t>(proxie.clock_ms) + 500;
  v->step(true);
  EXPECT_EQ(v->inside_view, 0);
}

class waypoints : public flight {
 protected:
  void SetUp() override {
    flight::SetUp();
    saved_round_ = app.round_waypoints;
    saved_loop_ = app.loop_waypoints;
    app.round_waypoints = 0;
    v->is_current = 1;
    v->airspeed = 10.0f;  // arrival within 2 x 10 m
    add_waypoint(0.0f, 100.0f);
    add_waypoint(100.0f, 100.0f);
  }
  void TearDown() override {
    app.round_waypoints = saved_round_;
    app.loop_waypoints = saved_loop_;
    flight::TearDown();
  }
  // A waypoint of the vehicle's own route at world x, z.
  void add_waypoint(float x, float z) {
    double lon = 0.0, lat = 0.0;
    proxie.world_to_geo(x, z, lon, lat);
    const int i = v->route.count++;
    v->route.longitude[i] = static_cast<float>(lon);
    v->route.latitude[i] = static_cast<float>(lat);
  }
  // Follows from where the vehicle was `before` metres short of the point to `after`.
  void pass(float x, float z, float before, float after) {
    v->waypoint_distance = before;
    place(x, 10.0f, z - after);
    proxie.status_line[0] = '\0';
    v->follow_waypoints();
  }

  std::uint8_t saved_round_ = 0, saved_loop_ = 0;
};

TEST_F(waypoints, arrivals_name_the_waypoint_then_the_destination_and_loop_by_the_option) {
  v->next_waypoint = 1;
  pass(0.0f, 100.0f, 6.0f, 5.0f);  // still closing in
  EXPECT_EQ(v->next_waypoint, 1);
  EXPECT_EQ(status(), "");
  EXPECT_NEAR(v->waypoint_distance, 5.0f, 1e-2f);
  EXPECT_NEAR(v->waypoint_bearing, 0.0f, 1e-3f);

  pass(0.0f, 100.0f, 4.0f, 5.0f);  // drawing away within reach: arrived
  EXPECT_EQ(v->next_waypoint, 2);
  EXPECT_EQ(status(), "Wpt A reached");

  for (std::uint8_t loop : {0, 1}) {
    app.loop_waypoints = loop;
    v->next_waypoint = 2;
    pass(100.0f, 100.0f, 4.0f, 5.0f);
    EXPECT_EQ(status(), "Destination reached");
    EXPECT_EQ(v->next_waypoint, loop);
  }

  // Far away nothing is reached, and another vehicle's arrivals show nothing.
  v->next_waypoint = 1;
  pass(0.0f, 100.0f, 40.0f, 50.0f);
  EXPECT_EQ(v->next_waypoint, 1);
  v->is_current = 0;
  pass(0.0f, 100.0f, 4.0f, 5.0f);
  EXPECT_EQ(v->next_waypoint, 2);
  EXPECT_EQ(status(), "");
}

TEST_F(waypoints, one_rounded_waypoint_bends_to_the_right_and_an_index_past_the_route_is_dropped) {
  app.round_waypoints = 1;
  v->route.count = 1;
  v->next_waypoint = 1;
  pass(0.0f, 100.0f, 60.0f, 50.0f);
  const float r = std::min(25.0f, 0.5f * v->size);
  EXPECT_NEAR(v->waypoint_bearing, r / 50.0f, 1e-3f);  // prev, cur and next are one point: +1

  v->next_waypoint = 2;  // beyond a one-point route
  pass(0.0f, 100.0f, 60.0f, 50.0f);
  EXPECT_EQ(v->next_waypoint, 0);
  EXPECT_EQ(v->waypoint_bearing, v->autopilot_heading);

  v->route.count = 0;  // an empty route, and the shared one empty too
  v->next_waypoint = 1;
  v->follow_waypoints();
  EXPECT_EQ(v->next_waypoint, 0);
}

}  // namespace
