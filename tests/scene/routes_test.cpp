// The shared route and the vehicles' routes: appending under the shared limit, the altitude of a
// waypoint, removing, copying between the vehicles, applying a player's route, reversing and the
// next waypoint.
#include <gtest/gtest.h>

#include "scene/scene.h"
#include "scene/scene_proxie.h"
#include "scene_vehicles.h"
#include "vehicles/vehicle.h"

namespace {

using scene_test::vector3;

class Routes : public scene_test::scene_vehicles {
 protected:
  void SetUp() override {
    scene_vehicles::SetUp();
    proxie.outside_height = 40.0f;  // the ground without a scenery
    proxie.tide_alt = 0.0f;
    for (int i = 0; i < 3; ++i) add({}, 1.0f, {1.0f, 1.0f, 1.0f});
    world.current_vehicle = world.vehicles[0];
  }
  void TearDown() override {
    proxie.outside_height = -100.0f;
    proxie.tide_alt = 0.0f;
    scene_vehicles::TearDown();
  }
  static route& of(int k) { return world.vehicles[k - 1]->route; }
  // A route of waypoints whose longitudes are the given values, latitude and altitude derived.
  static void fill(route& r, std::initializer_list<float> longitudes) {
    r.count = 0;
    for (float lon : longitudes) {
      r.longitude[r.count] = lon;
      r.latitude[r.count] = lon + 0.5f;
      r.altitude[r.count] = lon * 10.0f;
      ++r.count;
    }
  }
};

TEST_F(Routes, TheSharedRouteLimitsEveryAppend) {
  const struct {
    int vehicle;       // the number the 64th waypoint is meant for
    int shared_count;  // after 63 appends for the current vehicle and the 64th
    int own_count;     // of the vehicle the 64th is meant for
  } cases[] = {{0, 63, 63}, {2, 63, 0}};
  for (const auto& c : cases) {
    proxie.route = route{};
    for (int k = 1; k <= 3; ++k) {
      of(k) = route{};
      world.vehicles[k - 1]->next_waypoint = 0;
    }
    for (int i = 0; i < 63; ++i) proxie.add_waypoint(0.001 * i, 0.0, 0);
    proxie.add_waypoint(1.0, 1.0, c.vehicle);
    EXPECT_EQ(proxie.route.count, c.shared_count) << c.vehicle;
    EXPECT_EQ(c.vehicle == 0 ? of(1).count : of(c.vehicle).count, c.own_count) << c.vehicle;
    EXPECT_EQ(world.vehicles[0]->next_waypoint, 1) << "an empty route starts at its first";
    EXPECT_FLOAT_EQ(proxie.route.longitude[62], 0.062f);
  }
  // Vehicle n alone, and numbers beyond the table change nothing.
  proxie.route = route{};
  proxie.add_waypoint(0.5, 0.25, 3);
  proxie.add_waypoint(0.5, 0.25, 4);
  EXPECT_EQ(proxie.route.count, 0);
  EXPECT_EQ(of(3).count, 1);
  EXPECT_FLOAT_EQ(of(3).latitude[0], 0.25f);
}

TEST_F(Routes, AWaypointLiesOnTheGroundButNeverBelowSeaLevel) {
  const struct {
    float ground;  // true height of the ground there
    float tide;
    float offset_y;
    float altitude;
  } cases[] = {{40.0f, 0.0f, 0.0f, 40.0f},
               {40.0f, 0.0f, 3000.0f, 40.0f},
               {-25.0f, 1.5f, 0.0f, 1.5f},
               {-25.0f, 0.0f, 1000.0f, 0.0f}};
  for (const auto& c : cases) {
    proxie.route = route{};
    proxie.outside_height = c.ground;
    proxie.tide_alt = c.tide;
    proxie.origin_offset[1] = c.offset_y;
    proxie.add_waypoint(0.0, 0.0, 0);
    ASSERT_EQ(proxie.route.count, 1);
    EXPECT_FLOAT_EQ(proxie.route.altitude[0], c.altitude) << c.ground << " " << c.offset_y;
  }
}

TEST_F(Routes, RemovingLowersTheNextWaypointAndLeavesTheSharedRoute) {
  // From an empty route: nothing to remove.
  proxie.remove_last_waypoint(0);
  EXPECT_EQ(of(1).count, 0);
  EXPECT_EQ(world.vehicles[0]->next_waypoint, 0);

  fill(proxie.route, {1, 2, 3});
  fill(of(2), {1, 2, 3});
  world.vehicles[1]->next_waypoint = 3;
  proxie.remove_last_waypoint(2);
  EXPECT_EQ(of(2).count, 2);
  EXPECT_EQ(world.vehicles[1]->next_waypoint, 2);
  EXPECT_EQ(proxie.route.count, 3);
  world.vehicles[1]->next_waypoint = 1;
  proxie.remove_last_waypoint(2);
  EXPECT_EQ(world.vehicles[1]->next_waypoint, 1);
}

TEST_F(Routes, CopyingAndApplyingReachOnlyTheVehiclesMeant) {
  fill(of(2), {7, 8});
  world.vehicles[1]->next_waypoint = 2;
  fill(proxie.route, {1});
  // Vehicle number 0 and the player id 0 change no vehicle.
  proxie.copy_route_from_vehicle(0);
  proxie.apply_route(0);
  EXPECT_EQ(proxie.route.count, 1);
  EXPECT_EQ(of(1).count, 0);
  EXPECT_EQ(of(2).count, 2);

  proxie.copy_route_from_vehicle(2);
  for (int k = 1; k <= 3; ++k) {
    EXPECT_EQ(of(k).count, 2) << k;
    EXPECT_EQ(of(k).longitude[1], 8.0f) << k;
    EXPECT_EQ(world.vehicles[k - 1]->next_waypoint, 2) << k;
  }
  EXPECT_EQ(proxie.route.count, 2);

  // A received route goes to that player's vehicles, which keep their next waypoint.
  fill(proxie.route, {4, 5, 6});
  world.vehicles[2]->network_player = 77;
  proxie.apply_route(77);
  EXPECT_EQ(of(3).count, 3);
  EXPECT_EQ(of(3).altitude[2], 60.0f);
  EXPECT_EQ(world.vehicles[2]->next_waypoint, 2);
  EXPECT_EQ(of(1).count, 2);
}

TEST_F(Routes, CountsFromOutsideAreCutToTheArrays) {
  of(2).count = 1000;
  proxie.copy_route_from_vehicle(2);
  EXPECT_EQ(proxie.route.count, route::capacity);
  EXPECT_EQ(of(1).count, route::capacity);
  proxie.route.count = -5;
  proxie.reverse_route();
  EXPECT_EQ(proxie.route.count, 0);
  world.vehicles[0]->route.count = 500;
  proxie.set_next_waypoint(900, 1);
  EXPECT_EQ(world.vehicles[0]->next_waypoint, route::capacity);
  proxie.set_next_waypoint(-3, 1);
  EXPECT_EQ(world.vehicles[0]->next_waypoint, 0);
}

TEST_F(Routes, ReversingTurnsTheUsedWaypointsAndHandsThemToTheCurrentVehicle) {
  fill(proxie.route, {1, 2, 3, 9});
  proxie.route.count = 3;
  proxie.reverse_route();
  const float expected[] = {3, 2, 1, 9};  // the fourth entry lies beyond the count
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(proxie.route.longitude[i], expected[i]) << i;
    EXPECT_EQ(proxie.route.latitude[i], expected[i] + 0.5f) << i;
    EXPECT_EQ(proxie.route.altitude[i], expected[i] * 10.0f) << i;
  }
  EXPECT_EQ(of(1).count, 3);
  EXPECT_EQ(of(1).longitude[0], 3.0f);
}

TEST_F(Routes, TheSharedRouteFollowsTheCurrentVehicle) {
  fill(of(1), {5, 6});
  proxie.sync_route_from_current_vehicle();
  EXPECT_EQ(proxie.route.count, 2);
  EXPECT_EQ(proxie.route.longitude[1], 6.0f);
  world.current_vehicle = nullptr;
  proxie.sync_route_from_current_vehicle();
  EXPECT_EQ(proxie.route.count, 0);
  EXPECT_EQ(proxie.route.longitude[1], 0.0f);
}

TEST_F(Routes, TheNextWaypointGoesToOneVehicleOrToAll) {
  for (int k = 1; k <= 3; ++k) fill(of(k), {1, 2, 3});
  proxie.set_next_waypoint(2, 0);
  for (int k = 1; k <= 3; ++k) EXPECT_EQ(world.vehicles[k - 1]->next_waypoint, 2) << k;
  proxie.set_next_waypoint(3, 2);
  EXPECT_EQ(world.vehicles[1]->next_waypoint, 3);
  EXPECT_EQ(world.vehicles[0]->next_waypoint, 2);
}

}  // namespace
