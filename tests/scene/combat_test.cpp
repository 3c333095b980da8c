// The scene judging a vehicle's shots: a hit or a near miss on a computer boat with weapons
// declares war or asks to stop on one side, a destroying hit credits the shooter's kill, a
// shot of the scenery's weapons harms without a war, and blasts of 50 m or less crash nothing.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/d3d_app.h"
#include "scene/scene.h"
#include "scene/scene_proxie.h"
#include "scene_vehicles.h"
#include "vehicles/vehicle.h"

namespace {

using scene_test::vector3;

class combat : public scene_test::scene_vehicles {
 protected:
  void SetUp() override {
    scene_vehicles::SetUp();
    proxie.clock_ms = 100000;  // past any vehicle's crash lockout
    proxie.status_line[0] = '\0';
    vehicle& jet = add({0.0f, 100.0f, -500.0f}, 10.0f, {5.0f, 2.0f, 5.0f});
    std::strcpy(jet.name, "jet");
    jet.axis_allied = 1;
    vehicle& boat = add({0.0f, 0.0f, 0.0f}, 10.0f, {2.0f, 2.0f, 5.0f});
    std::strcpy(boat.name, "patrol_boat");
    boat.type = type_boat;
    boat.station_count = 1;
    boat.mass_frame->compute_bounds(true);
    boat.mass_frame->compute_radius();
    proxie.weapons_vehicle = 0;
    proxie.hit_margin = 2.0f;
  }
  void TearDown() override {
    proxie.weapons_vehicle = -1;
    proxie.clock_ms = 0;
    scene_vehicles::TearDown();
  }
  static vehicle& jet() { return *world.vehicles[0]; }
  static vehicle& boat() { return *world.vehicles[1]; }
  // A shot along +z from 1 m before the boat's centre.
  static bool shoot(float damage) {
    return proxie.vehicle_hit_test({0.0f, 0.0f, -1.0f}, {0.0f, 0.0f, 1.0f}, damage);
  }
};

TEST_F(combat, AShotBoatOfAnotherSideDeclaresWarAndOneOfTheSameSideAsksToStop) {
  const struct {
    std::int32_t side;
    const char* said;
    std::int32_t attacker;
  } cases[] = {
      {2, "patrol_boat declared war", 1},
      {0, "patrol_boat declared war", 1},
      {1, "jet stop shooting, we are on the same side !", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.side);
    boat().axis_allied = c.side;
    boat().attacker = 0;
    boat().alert = 0;
    boat().selected_station = 1;
    ASSERT_TRUE(shoot(1.0f));
    EXPECT_STREQ(proxie.status_line, c.said);
    EXPECT_EQ(boat().attacker, c.attacker);
    EXPECT_EQ(boat().alert, c.attacker);
    if (c.attacker) {
      EXPECT_EQ(boat().next_action_ms, 101000);
      EXPECT_EQ(boat().selected_station, 0);
    }
  }
  // Once at war the boat says no more of it.
  boat().axis_allied = 2;
  ASSERT_TRUE(shoot(1.0f));
  proxie.status_line[0] = '\0';
  ASSERT_TRUE(shoot(1.0f));
  EXPECT_STREQ(proxie.status_line, "");
}

TEST_F(combat, AHitThatDestroysCreditsTheShooter) {
  boat().axis_allied = 2;
  ASSERT_TRUE(shoot(5.0f));
  EXPECT_STREQ(proxie.status_line, "patrol_boat was hit");
  EXPECT_EQ(boat().crashed, 0);
  ASSERT_TRUE(shoot(1000.0f));
  EXPECT_STREQ(proxie.status_line, "patrol_boat exploded");
  EXPECT_EQ(boat().crashed, 1);
  EXPECT_EQ(jet().kill_count, 1);
  EXPECT_EQ(jet().script.kills, 1);
  // A shot past the hull's radius misses.
  EXPECT_FALSE(proxie.vehicle_hit_test({20.0f, 0.0f, -1.0f}, {0.0f, 0.0f, 1.0f}, 1.0f));
}

TEST_F(combat, TheScenerysShotsHarmWithoutAWarAndSmallBlastsCrashNothing) {
  proxie.weapons_vehicle = -1;
  boat().axis_allied = 2;
  ASSERT_TRUE(shoot(5.0f));
  EXPECT_STREQ(proxie.status_line, "patrol_boat was hit");
  EXPECT_EQ(boat().attacker, 0);
  EXPECT_EQ(boat().mass_frame->damage, 5);

  proxie.apply_blast(0.0f, 0.0f, 0.0f, 50.0f);
  EXPECT_EQ(boat().crashed + jet().crashed, 0);
  proxie.apply_blast(0.0f, 0.0f, 0.0f, 60.0f);
  EXPECT_EQ(boat().crashed, 1);
  EXPECT_EQ(jet().crashed, 0);
}

}  // namespace
