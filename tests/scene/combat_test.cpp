// The scene judging a vehicle's shots: a hit or a near miss on a computer boat with weapons
// declares war or asks to stop on one side, a destroying hit credits the shooter's kill, a
// shot of the scenery's weapons harms without a war, blasts of 50 m or less crash nothing, and
// a ray strikes an animal before anything else and removes it once struck hard enough.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/d3d_app.h"
#include "environment/animal.h"
#include "scene/scene.h"
#include "scene/scene_proxie.h"
#include "scene_vehicles.h"
#include "support/solid_box.h"
#include "support/temp_folder.h"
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
    world.remove_all_animals();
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

TEST_F(combat, ARayStrikesAnAnimalFirstAndOneStruckHardEnoughIsRemoved) {
  test_support::temp_folder folder;
  folder.write("animals/target/animal.cfg", "0 [min_vel] 0 [max_vel] 20 [rmax]");
  const std::string box = test_support::solid_box(-1, -1, -1, 1, 1, 1);
  folder.write("animals/target/animal1.x", box);
  folder.write("animals/target/animal2.x", box);
  world.add_animal("target");
  ASSERT_EQ(world.animal_count, 1);
  animal& target = *world.animals[0];
  world.step_animals();  // placed, with this frame's world matrices
  ASSERT_NE(target.frame, nullptr);
  // Along +z from 10 m before the animal, with the boat straight behind it.
  const vector3 at = target.frame->world_position();
  boat().mass_frame->set_position(at.x, at.y, at.z + 20.0f);
  boat().mass_frame->update();
  const vector3 from = at - vector3{0.0f, 0.0f, 10.0f};
  float distance = 0.0f;
  bool destroyed = true;
  ASSERT_TRUE(proxie.projectile_hit_test({0.0f, 0.0f, 1.0f}, from, 1.0f, distance, destroyed));
  EXPECT_FALSE(destroyed);
  EXPECT_FALSE(target.remove);
  EXPECT_NEAR(distance, -9.0f, 0.01f);
  EXPECT_EQ(boat().attacker, 0) << "the animal took the shot";

  ASSERT_TRUE(proxie.projectile_hit_test({0.0f, 0.0f, 1.0f}, from, 1000.0f, distance, destroyed));
  EXPECT_TRUE(destroyed);
  EXPECT_TRUE(target.remove);
  world.step_animals();
  EXPECT_EQ(world.animal_count, 0);
}

}  // namespace
