// Stations and small operations: the station cycle and its texts, firing the selected station,
// the eye moved between stored points, point removal, fuel, the parachute and the light
// switches; and the emitters' hull contact and smoke tables.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/d3d_app.h"
#include "missions/weapon.h"
#include "scene/scene.h"
#include "scene/scene_proxie.h"
#include "scene_graph/light.h"
#include "scene_graph/mesh.h"
#include "scene_graph/shierarchy.h"
#include "vehicle_fixture.h"

namespace {

using platform::math::vector3;

// The fixture that every test in this file builds on, directly or through fighting_stations.
// Nothing here makes the frames, so each test calls make_frames or build_frames itself when it
// needs them.
class stations : public vehicle_test::vehicle_folder {
 protected:
  // Dereferences view_frame, so the frames must exist first. The position is local, which lets
  // tests compare it directly with camera_x, camera_y, camera_z and the stored points.
  vector3 eye() const { return v->view_frame->local_position(); }
};

// selected_station counts from 1 and 0 means no weapon. With three stations the fourth call lands
// on 0 and the fifth wraps to station 1, which leaves the bomb selected for the firing below.
TEST_F(stations, TheStationCycleNamesEachWeaponAndEndsWithNoWeapon) {
  vehicle_test::make_frames(*v);
  folder.write("weapons/bomb/weapon.cfg", "250 [mass]");
  folder.write("weapons/missile/weapon.cfg", "1 [weapon_guided] 300 [launch_vel]");
  write("stores.cfg",
        "3 [stores_num]\nbomb [name] 0 [x] 0 [y] 0 [z]\nmissile [name] 1 [x] 0 [y] 0 [z]\n"
        "missile [name] -1 [x] 0 [y] 0 [z]\n");
  v->read_stores_cfg();
  ASSERT_EQ(v->station_count, 3);
  // Stations 2 and 3 carry the same missile; stopping this one is what turns its text into "Empty
  // station 3 selected".
  v->stations[2]->stop();
  const char* texts[] = {"bomb station 1 selected", "missile station 2 selected",
                         "Empty station 3 selected", "No weapon selected",
                         "bomb station 1 selected"};
  for (const char* text : texts) {
    v->select_next_station();
    EXPECT_STREQ(proxie.status_line, text);
  }
  v->store_fired = 0;
  v->fire_selected_store();
  EXPECT_EQ(v->stations[0]->projectile_flying, 1);
  EXPECT_EQ(v->stations[0]->rounds_fired, 1);
  EXPECT_EQ(v->store_fired, 1);
  // The bomb from the first call still has projectile_flying at 1, so this call must leave
  // rounds_fired at 1.
  v->fire_selected_store();
  EXPECT_EQ(v->stations[0]->rounds_fired, 1) << "nothing while the bomb falls";
  v->release();
  // With a count of 0 there is nothing to step to, so the cycle must settle on 0 and still report
  // it in the status line.
  v->station_count = 0;
  v->select_next_station();
  EXPECT_EQ(v->selected_station, 0);
  EXPECT_STREQ(proxie.status_line, "No weapon selected");
  // A station number from a replay or a peer beyond the count selects nothing.
  v->selected_station = 7;
  EXPECT_FALSE(v->has_station_selected());
}

// The fighting vehicle's enemy stands in the scene's table 300 m ahead of it, level.
class fighting_stations : public stations {
 protected:
  // The base SetUp goes first because v is used right after it. The frame times of 0.1 s match the
  // 100 ms that run() adds to the clock at each step.
  void SetUp() override {
    stations::SetUp();
    vehicle_test::make_frames(*v);
    enemy = vehicle_test::kite();
    vehicle_test::make_frames(*enemy);
    enemy->mass_frame->set_position(0.0f, 0.0f, 300.0f);
    // The world's table holds a plain pointer, while the fixture's unique_ptr owns the vehicle.
    world.vehicles[0] = enemy.get();
    world.vehicle_count = 1;
    proxie.clock_ms = 100000;
    proxie.frame_time = proxie.sim_frame_time = 0.1f;
  }
  // The table is emptied while the enemy still exists, because it would otherwise keep a pointer
  // to a vehicle that dies with the fixture. The clock and limited_ammo go back to 0 so that later
  // tests do not inherit them.
  void TearDown() override {
    world.vehicles[0] = nullptr;
    world.vehicle_count = 0;
    proxie.clock_ms = 0;
    app.limited_ammo = 0;
    v->release();
    stations::TearDown();
  }
  // Writes all three weapon folders whichever of them the stores text names, so a test passes only
  // its stores.cfg. The files must be on disk before read_stores_cfg runs.
  void arm(const std::string& stores) {
    folder.write("weapons/gun/weapon.cfg", "10 [salvo_rate] 800 [launch_vel]");
    folder.write("weapons/bomb/weapon.cfg", "250 [mass]");
    folder.write("weapons/missile/weapon.cfg", "1 [weapon_guided] 300 [launch_vel]");
    write("stores.cfg", stores);
    v->read_stores_cfg();
  }
  // The stores' step every 100 ms of the clock; the clock of each shot of station 1.
  std::vector<std::uint32_t> run(int frames, int break_after = -1) {
    std::vector<std::uint32_t> shots;
    for (int i = 0; i < frames; ++i) {
      proxie.clock_ms += 100;
      // A shot is noticed by the change in rounds_fired, so the count need not start at 0 and one
      // vehicle can serve several runs.
      const std::int32_t before = v->stations[0]->rounds_fired;
      v->update_stores();
      if (v->stations[0]->rounds_fired != before) shots.push_back(proxie.clock_ms);
      // The enemy breaks after the step that fired the given shot, so the next step is the first
      // to see it. The default of -1 never equals a size, which keeps the enemy whole.
      if (static_cast<int>(shots.size()) == break_after) enemy->crashed = 1;
    }
    return shots;
  }

  std::unique_ptr<vehicle> enemy;
};

TEST_F(fighting_stations, AGunFiresABurstOf30AFifthOfASecondApartUnlessItsTargetBreaks) {
  const struct {
    const char* what;
    int break_after;
    std::size_t shots;
  } cases[] = {{"the whole burst", -1, 30}, {"the target breaks after 10", 10, 10}};
  arm("1 [stores_num]\ngun [name] 0 [x] 0 [y] 2 [z]\n");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Both cases share one vehicle and one clock. The crash flag is cleared and attacker set
    // again, since the end of the first burst leaves attacker at 0.
    enemy->crashed = 0;
    v->attacker = 1;
    v->selected_station = 0;
    const std::uint32_t start = proxie.clock_ms;
    // 120 steps are 12 s. The wait of about 1 s and 29 gaps of 0.3 s take about 9.7 s, so the
    // remaining steps show that no 31st shot follows.
    const std::vector<std::uint32_t> shots = run(120, c.break_after);
    ASSERT_EQ(shots.size(), c.shots);
    EXPECT_GE(shots[0] - start, 1000u) << "a second after the station is chosen";
    // Each shot in the first 100 ms frame after the last one's 200 ms have passed.
    for (std::size_t i = 1; i < shots.size(); ++i) EXPECT_EQ(shots[i] - shots[i - 1], 300u);
    EXPECT_EQ(v->attacker, 0) << "automatic fire stops";
    EXPECT_EQ(v->auto_burst, 0);
  }
}

TEST_F(fighting_stations, TheLockTakesATargetOnceASecondWithTheHudHiddenToo) {
  arm("1 [stores_num]\nmissile [name] 0 [x] 0 [y] 2 [z]\n");
  v->selected_station = 1;
  app.hud_shown = 0;
  weapon* missile = v->stations[0];
  // One step is enough to take the target, at clock 100100. The five steps below reach 100600,
  // still within the second, and six more reach 101200, which is 1100 ms after the lock.
  run(1);
  EXPECT_EQ(missile->target, enemy->mass_frame);
  // Off to the side the lock is lost, but only at the next check a second later.
  enemy->mass_frame->set_position(300.0f, 0.0f, 0.0f);
  run(5);
  EXPECT_EQ(missile->target, enemy->mass_frame);
  run(6);
  EXPECT_EQ(missile->target, nullptr);
}

TEST_F(fighting_stations, LimitedStoresWeighTheirRoundsAndRefuellingReArmsThem) {
  arm("1 [stores_num]\nbomb [name] 0 [x] -1 [y] 0 [z]\n");
  // This fixture builds no structure, so the test adds a root point itself and removes it at the
  // end.
  v->root_point = body_point::add_point(nullptr, 0, 0, 0, element::body, "root");
  ASSERT_NE(v->root_point, nullptr);
  weapon* bomb = v->stations[0];
  // The limited pass goes first: its refuelling puts rounds_fired back to 0, so the single shot of
  // the unlimited pass ends at exactly 1.
  for (const bool limited : {true, false}) {
    SCOPED_TRACE(limited ? "limited ammunition" : "unlimited ammunition");
    app.limited_ammo = limited ? 1 : 0;
    v->weight = 1000.0f;
    v->add_store_mass_points();
    // Limited, the 250 kg bomb adds 250 x 9.81 = 2452.5, giving 3452.5. Unlimited stores add
    // nothing, so firing has nothing to take off either.
    const float loaded = limited ? 1000.0f + 250.0f * 9.81f : 1000.0f;
    EXPECT_FLOAT_EQ(v->weight, loaded);
    v->selected_station = 1;
    v->fire_selected_store();
    EXPECT_FLOAT_EQ(v->weight, 1000.0f) << "the bomb's mass leaves with it, when it counts";
    // The bound of 200 steps keeps a bomb that never lands from hanging the test; the assertion
    // after the loop then reports it.
    for (int i = 0; i < 200 && bomb->projectile_flying; ++i) bomb->update();
    ASSERT_EQ(bomb->projectile_flying, 0) << "the bomb lands";
    // A limited bomb is spent once it lands: the station stops and its shell is switched off until
    // refuel(). An unlimited one is ready again with its shell active.
    EXPECT_EQ(bomb->stopped, limited ? 1 : 0);
    EXPECT_EQ(bomb->shell->active, limited ? 0 : 1);
    v->refuel();
    EXPECT_FLOAT_EQ(v->weight, loaded);
    EXPECT_EQ(bomb->stopped, 0);
    EXPECT_EQ(bomb->rounds_fired, limited ? 0 : 1);
    EXPECT_EQ(bomb->shell->active, 1);
  }
  body_point::remove_point(&v->root_point);
}

TEST_F(stations, TheEyeMovesToStoredPointsOrBackToTheDefault) {
  vehicle_test::make_frames(*v);
  v->camera_x = 0.1f;
  v->camera_y = 1.0f;
  v->camera_z = 0.5f;
  v->view_point_count = 2;
  v->view_points[1] = {2.0f, 3.0f, 4.0f};
  v->dock_points[3] = {-1.0f, 0.0f, -5.0f};
  const struct eye_case {
    const char* what;
    // A pointer to member lets one table drive the three select methods, which share the signature
    // void(int).
    void (vehicle::*select)(int);
    int i;
    vector3 at;
    std::int32_t selected;
  } cases[] = {
      {"a view point", &vehicle::select_view_point, 1, {2.0f, 3.0f, 4.0f}, 1},
      {"past the view points", &vehicle::select_view_point, 2, {0.1f, 1.0f, 0.5f}, 0},
      {"a mooring point keeps the selection", &vehicle::select_dock_point, 3, {-1, 0, -5}, 0},
      {"a negative cargo point", &vehicle::select_cargo_point, -1, {0.1f, 1.0f, 0.5f}, 0},
  };
  // The cases build on each other: the second resets selected_point to 0, and the mooring point in
  // the third must leave that 0 alone.
  for (const eye_case& c : cases) {
    SCOPED_TRACE(c.what);
    (v.get()->*c.select)(c.i);
    EXPECT_FLOAT_EQ(eye().x, c.at.x);
    EXPECT_FLOAT_EQ(eye().y, c.at.y);
    EXPECT_FLOAT_EQ(eye().z, c.at.z);
    EXPECT_EQ(v->selected_point, c.selected);
  }
  // Starting from 1 tells a kept selection from a reset one: the eye falls back to camera_z = 0.5,
  // yet selected_point stays 1.
  v->selected_point = 1;
  v->select_dock_point(4);
  EXPECT_FLOAT_EQ(eye().z, 0.5f);
  EXPECT_EQ(v->selected_point, 1);
}

TEST_F(stations, RemovingAPointMovesTheLaterOnesDown) {
  const struct removal_case {
    int i;
    // Each point's x is its original index, so removing point 1 leaves 0, 2, 3, 4. The indices 5
    // and -1 lie outside the five points and must remove nothing.
    std::vector<float> left;  // x of the points that remain
  } cases[] = {{1, {0, 2, 3, 4}}, {4, {0, 1, 2, 3}}, {5, {0, 1, 2, 3, 4}}, {-1, {0, 1, 2, 3, 4}}};
  for (const removal_case& c : cases) {
    SCOPED_TRACE(c.i);
    v->view_point_count = 5;
    // Refilled for each case, because the previous removal has shifted the points.
    for (int k = 0; k < 5; ++k) v->view_points[k] = {static_cast<float>(k), 0.0f, 0.0f};
    v->remove_view_point(c.i);
    ASSERT_EQ(v->view_point_count, static_cast<std::int32_t>(c.left.size()));
    for (std::size_t k = 0; k < c.left.size(); ++k) EXPECT_FLOAT_EQ(v->view_points[k].x, c.left[k]);
  }
  v->cargo_point_count = 0;
  // Removing from an empty list must not take the count to -1.
  v->remove_cargo_point(0);
  EXPECT_EQ(v->cargo_point_count, 0);
}

TEST_F(stations, AParachuteScalesWithTheVehicleAndAddsItsDragPoint) {
  build_frames();
  // The model must be in the folder before deploy_parachute() runs, since the mesh is expected to
  // exist straight after it.
  folder.write("common/chute.x", vehicle_test::box_model(-1, 0, -1, 1, 1, 1));
  v->root_point = body_point::add_point(nullptr, 0, 0, 0, element::body, "root");
  ASSERT_NE(v->root_point, nullptr);
  v->size = 8.0f;
  v->hook_y = 2.0f;
  v->parachute_open = 1;
  v->deploy_parachute();
  ASSERT_NE(v->parachute_mesh, nullptr);
  ASSERT_NE(v->parachute_point, nullptr);
  // The size is a tenth of the vehicle's, 8 x 0.1 = 0.8, until parachute_scale is set; the 2.5
  // below then replaces it.
  EXPECT_FLOAT_EQ(v->parachute_size(), 0.8f);
  EXPECT_NEAR(v->parachute_point->wing_sur, 19.2f, 1e-4f);
  EXPECT_STREQ(v->parachute_point->name, "main_chute");
  EXPECT_EQ(v->parachute_point->parent, v->root_point);
  EXPECT_FLOAT_EQ(v->parachute_mesh->local_position().y, 2.0f);

  // deploy_parachute() works both ways: with parachute_open at 0 it takes the mesh and the drag
  // point away again.
  v->parachute_open = 0;
  v->deploy_parachute();
  EXPECT_EQ(v->parachute_mesh, nullptr);
  EXPECT_EQ(v->parachute_point, nullptr);
  // The point must also be unlinked from the tree, not merely forgotten by parachute_point.
  EXPECT_EQ(v->root_point->child, nullptr);
  v->parachute_scale = 2.5f;
  EXPECT_FLOAT_EQ(v->parachute_size(), 2.5f);
}

TEST_F(stations, NavLightsSwitchSectorLampsAndTheAnchorSwitchTheOthers) {
  vehicle_test::make_frames(*v);
  v->light_count = 3;
  v->light_angle[0] = 1.0f;   // a sector lamp
  v->light_angle[1] = 3.5f;   // all round
  v->light_angle[2] = 0.5f;
  v->nav_lights = 0;
  v->anchor_lights = 1;
  // With false the lamps follow the switches. Navigation lights are off and anchor lights on, so
  // only the lamp with the 3.5 angle burns.
  v->set_lights(false);
  EXPECT_EQ(v->light_on[0], 0);
  EXPECT_EQ(v->light_on[1], 1);
  EXPECT_EQ(v->light_on[2], 0);
  EXPECT_EQ(v->cockpit_lamp, nullptr);

  v->cockpit_light = 1;
  v->set_lights(true);
  // Passing true turns on lamps up to max_lamps, beyond the light_count of 3, and sets the three
  // switches as well.
  for (int i = 0; i < vehicle::max_lamps; ++i) ASSERT_EQ(v->light_on[i], 1) << i;
  EXPECT_EQ(v->nav_lights + v->anchor_lights + v->cabin_lights, 3);
  ASSERT_NE(v->cockpit_lamp, nullptr);
  EXPECT_EQ(v->cockpit_lamp->parent, v->view_frame);
}

TEST_F(stations, SetFuelFillsTheEngines) {
  // Both points live on the stack, so the vehicle's pointers to them are cleared before the test
  // returns. Each point gets the full 120, not a share.
  body_point motor;
  body_point rotor;
  v->motor_points[1] = &motor;
  v->main_rotor_point = &rotor;
  v->set_fuel(120.0f);
  EXPECT_FLOAT_EQ(v->fuel, 120.0f);
  EXPECT_FLOAT_EQ(motor.fuel, 120.0f);
  EXPECT_FLOAT_EQ(rotor.fuel, 120.0f);
  v->motor_points[1] = nullptr;
  v->main_rotor_point = nullptr;
}

// The hull box runs from y = -1 to 1 about the body frame at height 0.
TEST_F(stations, EmittersFollowTheHullsWaterContact) {
  build_frames();
  // Brings the world positions up to date before the hull is compared with the water height.
  v->mass_frame->update_world();
  v->size = 10.0f;
  const struct contact_case {
    const char* what;
    float water;  // the water height below
    float airspeed;
    bool spray_shown, spray_emitting, wake_moving, wake_contact;
  } cases[] = {
      {"still in the water", 0.0f, 0.0f, true, false, false, true},
      {"moving at 1.5 m/s", 0.0f, 1.5f, true, true, true, true},
      {"20 m above the water", -20.0f, 50.0f, false, false, false, false},
      {"just clear of the hull", -5.0f, 50.0f, true, false, false, false},
  };
  for (const contact_case& c : cases) {
    SCOPED_TRACE(c.what);
    v->water_height = c.water;
    v->airspeed = c.airspeed;
    v->update_emitters();
    EXPECT_EQ(v->spray_setup.shown != 0, c.spray_shown);
    // Spray needs contact and speed together: at 50 m/s above the water nothing is emitted, and
    // neither is it at rest in the water. The second wake needs contact alone.
    EXPECT_EQ(v->spray_setup.emitting != 0, c.spray_emitting);
    EXPECT_EQ(v->wake_setups[0].emitting != 0, c.wake_moving);
    EXPECT_EQ(v->wake_setups[1].emitting != 0, c.wake_contact);
  }
  // Far enough that 25 x size no longer exceeds the camera distance x the field of view.
  v->water_height = 0.0f;
  // 25 x 10 = 250 is now set against 1000 times the field of view. The water is back at 0, so
  // distance alone hides the spray.
  v->mass_frame->camera_distance = 1000.0f;
  v->update_emitters();
  EXPECT_EQ(v->spray_setup.shown, 0);
}

TEST_F(stations, SmokesFollowTheEnginePowerTheHornAndTheIdleSwitch) {
  build_frames();
  v->smoke_entry_count = 3;
  smoke_entry& engine = v->smoke_entries[0];
  smoke_entry& idle = v->smoke_entries[1];
  smoke_entry& horn = v->smoke_entries[2];
  engine.particles = idle.particles = horn.particles = 128;
  engine.sizes[0] = 4.0f;
  idle.idle = 1;
  horn.horn = 1;
  horn.emission_interval = 0.05f;
  proxie.clock_ms = 20000;
  v->horn_until = 20500;
  v->engine_power = 0.25f;
  v->update_emitters();
  // A quarter of full power shows a quarter of the particles: 128 x 0.25 = 32.
  EXPECT_EQ(engine.active_puffs, 32);
  // The start age shrinks as power rises: 4 x (1 - 0.25) x 0.5 = 1.5.
  EXPECT_FLOAT_EQ(engine.puff_start_age, 4.0f * 0.75f * 0.5f);
  EXPECT_FLOAT_EQ(idle.puff_start_age, 128.0f);  // the engine is off
  // The horn has 20500 - 20000 = 500 ms left, so the age is 0.5 x 128 x 0.05 = 3.2.
  EXPECT_FLOAT_EQ(horn.puff_start_age, 0.5f * 128.0f * 0.05f);
  v->engine_power = 0.0f;
  // Running at zero power separates the two kinds: the engine smoke has no puffs left, while the
  // idle smoke's start age drops from 128 to 0.
  v->engine_on = 1;
  v->update_emitters();
  EXPECT_EQ(engine.active_puffs, 0);
  EXPECT_FLOAT_EQ(idle.puff_start_age, 0.0f);
}

}  // namespace
