// The scene's vehicle table and current vehicle: adding and the refusals, removal keeping the
// table whole, choosing the nearest or the next vehicle, the three views, leaving with and
// without keeping the vehicle, the view switch, and vehicles handed over by another thread.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <numbers>
#include <string>
#include <thread>

#include "app/d3d_app.h"
#include "missions/weapon.h"
#include "platform/math/math.h"
#include "scene/scene.h"
#include "scene/scene_proxie.h"
#include "scene_graph/frame.h"
#include "support/program_harness.h"
#include "support/temp_folder.h"
#include "vehicles/vehicle.h"
#include "vehicles/vehicle_fixture.h"

namespace {

using platform::math::vector3;

// Vehicle folders in a temporary working folder, and the table emptied around each test.
class VehicleTable : public ::testing::Test {
 protected:
  void SetUp() override {
    write_vehicle("Plane", "airplane [type]\n");
    write_vehicle("Yacht", "boat [type]\n");
    write_vehicle("Car", "auto [type]\n");
    world.camera.set_position(0.0f, 0.0f, 0.0f);  // where an earlier test may have left it
    world.camera.publish();
  }
  void TearDown() override { world.remove_all_vehicles(); }

  void write_vehicle(const std::string& name, const std::string& cfg) {
    folder.write("vehicles/" + name + "/vehicle.cfg", cfg);
    folder.write("vehicles/" + name + "/vehicle.x", vehicle_test::box_model(-2, 0, -4, 2, 2, 4));
  }
  // Adds the vehicles and puts each at x = 100 (i + 1) in front of the camera at the origin.
  void add_three() {
    // The order fixes the slots the tests rely on: Plane is 0 at x = 100, Yacht 1 at 200 and Car 2
    // at 300.
    for (const char* name : {"Plane", "Yacht", "Car"}) ASSERT_TRUE(world.add_vehicle(name));
    for (int i = 0; i < 3; ++i) place(i, {100.0f * float(i + 1), 0.0f, 0.0f});
  }
  static void place(int i, const vector3& at) {
    world.vehicles[i]->mass_frame->set_position(at.x, at.y, at.z);
  }
  // The distances the culling of the frame stores, as the render passes leave them.
  static void cull_all() {
    for (int i = 0; i < world.vehicle_count; ++i) world.vehicles[i]->mass_frame->cull();
  }
  static vector3 view_direction() {
    // The third row of the world matrix is the camera's own z axis, the way it looks, in world
    // coordinates.
    const auto& m = world.camera.world.m;
    return {m[2][0], m[2][1], m[2][2]};
  }

  test_support::temp_folder folder;
};

TEST_F(VehicleTable, BadNamesAndAFullTableAreRefused) {
  // A parent folder, both kinds of separator, 40 characters and a folder that does not exist. A
  // refusal must leave the table empty and full_color_loading at 0.
  for (const std::string& name : {std::string(".."), std::string("a\\b"), std::string("a/b"),
                                 std::string(40, 'k'), std::string("Missing")}) {
    EXPECT_FALSE(world.add_vehicle(name.c_str())) << name;
    EXPECT_EQ(world.vehicle_count, 0);
    EXPECT_EQ(world.vehicles[0], nullptr);
    EXPECT_EQ(app.full_color_loading, 0);
  }
  for (int i = 0; i < vehicle::max_vehicles; ++i) ASSERT_TRUE(world.add_vehicle("Car")) << i;
  EXPECT_FALSE(world.add_vehicle("Car"));
  EXPECT_EQ(world.vehicle_count, 63);
  EXPECT_EQ(world.vehicles[63], nullptr);
  EXPECT_EQ(world.vehicles[62]->index, 62);
}

TEST_F(VehicleTable, RemovingMovesTheLastIntoTheSlotAndLeavesTheCurrentVehicle) {
  add_three();
  vehicle* last = world.vehicles[2];
  // Slot 0 is made current and carries the camera, so its removal has to detach the camera as well
  // as move vehicle 2 into the gap. This pointer is compared afterwards by address and not
  // followed.
  const frame* removed = world.vehicles[0]->mass_frame;
  world.select_vehicle(0, 0);
  ASSERT_EQ(world.camera.parent, removed);
  world.remove_vehicle(0);
  EXPECT_EQ(world.vehicle_count, 2);
  EXPECT_EQ(world.vehicles[0], last);
  EXPECT_EQ(last->index, 0);
  EXPECT_EQ(world.vehicles[2], nullptr);
  EXPECT_EQ(world.current_vehicle, nullptr);
  EXPECT_EQ(world.camera.parent, nullptr);
  EXPECT_EQ(proxie.last_removed_vehicle, removed);
  world.remove_vehicle(5);  // out of range: nothing
  EXPECT_EQ(world.vehicle_count, 2);
}

TEST_F(VehicleTable, TheNearestSeenVehicleWithinAMillionMetresIsChosenFirstOnTies) {
  add_three();
  place(0, {300.0f, 0.0f, 0.0f});
  place(2, {0.0f, 0.0f, 200.0f});  // as near as vehicle 1: the first of them wins
  // The choice goes by the distances stored at culling, so vehicles that were moved have to be
  // culled again before it.
  cull_all();
  world.select_vehicle(-1, 1);
  EXPECT_EQ(world.current_vehicle, world.vehicles[1]);
  world.leave_vehicle(false);

  // The nearest is at exactly 1000000 m and is still refused, so a distance has to be below the
  // limit. Floats near a million are 0.0625 apart, which keeps the three distances distinct.
  for (int i = 0; i < 3; ++i) place(i, {1.0e6f + float(i), 0.0f, 0.0f});
  cull_all();
  world.select_vehicle(-1, 0);
  EXPECT_EQ(world.current_vehicle, nullptr);
  EXPECT_EQ(world.camera.parent, nullptr);
}

TEST_F(VehicleTable, EachViewModeSetsTheCameraAndTheCurrentFlag) {
  add_three();
  world.mouse.yaw = 1.0f;
  world.camera.fov = 0.3f;
  const struct {
    int vehicle, mode;
    bool attached;
    std::uint8_t look_at, level;
  } cases[] = {{0, 0, true, 0, 0}, {1, 1, false, 0, 1}, {2, 2, false, 1, 0}, {1, 0, true, 0, 1}};
  for (const auto& c : cases) {
    // Selecting does nothing while the camera rides a vehicle, so an attached case has to be left
    // before the next one. In these cases level_parent goes with the vehicle: 1 for the yacht in
    // modes 0 and 1, 0 for the plane and the car.
    world.leave_vehicle(false);
    vehicle* v = world.vehicles[c.vehicle];
    world.select_vehicle(c.vehicle, c.mode);
    EXPECT_EQ(world.current_vehicle, v);
    EXPECT_EQ(v->is_current, 1);
    EXPECT_EQ(world.camera.parent != nullptr, c.attached) << c.mode;
    EXPECT_EQ(world.camera.followed, c.attached ? nullptr : v->mass_frame) << c.mode;
    EXPECT_EQ(world.camera.look_at_mode, c.look_at) << c.mode;
    EXPECT_EQ(world.camera.level_parent, c.level) << c.mode;
    EXPECT_FLOAT_EQ(world.mouse.yaw, 0.0f);
    EXPECT_FLOAT_EQ(world.camera.fov, world.camera.normal_fov);
    EXPECT_EQ(world.camera.auto_zoom, 0);
    if (c.attached) {
      EXPECT_EQ(world.camera.world_position().x, v->mass_frame->world_position().x);
    } else {
      EXPECT_FLOAT_EQ(world.camera.follow_distance, std::max(10.0f, v->size));
    }
  }
}

TEST_F(VehicleTable, AnAttachedCameraOrABadIndexSelectsNothing) {
  add_three();
  world.select_vehicle(0, 0);
  world.select_vehicle(1, 0);  // the camera rides vehicle 0: F2 first
  EXPECT_EQ(world.current_vehicle, world.vehicles[0]);
  world.leave_vehicle(false);
  // Index 3 is one past the last of three. The camera was freed just before, so the index alone
  // causes this refusal.
  world.select_vehicle(3, 1);
  EXPECT_EQ(world.current_vehicle, nullptr);
}

TEST_F(VehicleTable, NextVehicleWrapsFromTheLastSlot) {
  add_three();
  world.select_next_vehicle(0);  // none current: slot 0
  EXPECT_EQ(world.current_vehicle, world.vehicles[0]);
  // Unlike select_vehicle, this moves on from an attached camera without leaving first: from slot
  // 0 to 1, then to 2, then round to 0.
  world.select_next_vehicle(0);
  world.select_next_vehicle(2);
  EXPECT_EQ(world.current_vehicle, world.vehicles[2]);
  EXPECT_EQ(world.camera.look_at_mode, 1);
  world.select_next_vehicle(0);
  EXPECT_EQ(world.current_vehicle, world.vehicles[0]);
  EXPECT_EQ(world.vehicles[2]->is_current, 0);
}

TEST_F(VehicleTable, LeavingWithKeepFollowsAndWithoutItLetsGoLookingTheSameWay) {
  add_three();
  vehicle* v = world.vehicles[0];
  // The vehicle is turned and tilted, so that a view falling back to straight ahead would fail the
  // comparison of directions below.
  v->mass_frame->set_rotation(0.7f, -0.2f, 0.0f);
  world.select_vehicle(0, 0);
  world.camera.fov = 0.2f;
  world.leave_vehicle(true);
  EXPECT_EQ(world.camera.parent, nullptr);
  EXPECT_EQ(world.current_vehicle, v);
  EXPECT_EQ(world.camera.followed, v->mass_frame);
  EXPECT_FLOAT_EQ(world.camera.fov, world.camera.normal_fov);
  EXPECT_FLOAT_EQ(world.camera.world_position().x, 100.0f);

  world.leave_vehicle(false);  // free camera: let go
  EXPECT_EQ(world.current_vehicle, nullptr);
  EXPECT_EQ(v->is_current, 0);
  EXPECT_EQ(world.camera.followed, nullptr);

  world.select_vehicle(0, 0);
  const vector3 before = view_direction();
  world.leave_vehicle(false);
  const vector3 after = view_direction();
  EXPECT_NEAR(after.x, before.x, 1e-5f);
  EXPECT_NEAR(after.y, before.y, 1e-5f);
  EXPECT_NEAR(after.z, before.z, 1e-5f);
  // Both angles are rebuilt from the view direction: p from its height over its horizontal length,
  // w as the turn from z towards x. The yaws are stored with the opposite sign, so a direction of
  // (0.6, 0, 0.8) has w = 0.64 and a yaw of -0.64.
  const float p = std::atan2(before.y, std::hypot(before.x, before.z));
  const float w = std::atan2(before.x, before.z);
  EXPECT_NEAR(world.mouse.pitch, p, 1e-5f);
  EXPECT_NEAR(world.mouse.yaw, -w, 1e-5f);
  EXPECT_NEAR(world.camera.view_yaw, -w, 1e-5f);
  EXPECT_FLOAT_EQ(world.camera.world_position().x, 100.0f);
}

TEST_F(VehicleTable, ToggleViewStepsOutTenMetresThenTurnsTowardsTheVehicle) {
  add_three();
  world.select_vehicle(0, 0);  // inside vehicle 0 at (100, 0, 0), looking north
  world.toggle_view();
  EXPECT_EQ(world.camera.parent, nullptr);
  EXPECT_EQ(world.camera.look_at_mode, 1);
  EXPECT_EQ(world.camera.followed, world.vehicles[0]->mass_frame);
  EXPECT_NEAR(world.camera.world_position().z, 10.0f, 1e-5f);

  world.toggle_view();  // looking at it: back to following, turned towards it
  EXPECT_EQ(world.camera.look_at_mode, 0);
  const vector3 d = world.vehicles[0]->mass_frame->world_position() - world.camera.world_position();
  // While following, the yaw is pi minus the bearing of the vehicle, not the plain negative used
  // when the camera is let go. For a camera 10 m north of it, d = (0, 0, -10) has a bearing of pi,
  // which gives a yaw of 0.
  EXPECT_NEAR(world.camera.view_yaw, std::numbers::pi_v<float> - std::atan2(d.x, d.z), 1e-5f);
  EXPECT_NEAR(world.mouse.pitch, -std::atan2(d.y, std::hypot(d.x, d.z)), 1e-5f);
  world.toggle_view();
  EXPECT_EQ(world.camera.look_at_mode, 1);
}

TEST_F(VehicleTable, ACrashPutsTheCameraOutsideAndKeepsTheVehicleCurrent) {
  add_three();
  proxie.clock_ms = 5000;  // past the crash lockout
  world.select_vehicle(1, 0);
  world.vehicles[0]->crash(1.0f);  // not the current one: nothing for the camera
  EXPECT_EQ(world.camera.parent, world.vehicles[1]->mass_frame);
  // The crash ends in the state leave_vehicle(true) gives: camera detached, vehicle still current
  // and followed.
  world.vehicles[1]->crash(1.0f);
  EXPECT_EQ(world.camera.parent, nullptr);
  EXPECT_EQ(world.current_vehicle, world.vehicles[1]);
  EXPECT_EQ(world.camera.followed, world.vehicles[1]->mass_frame);
}

TEST_F(VehicleTable, TheLockedTargetLiesOnTheScreenAsTheCameraOrTheVehicleSeesIt) {
  add_three();
  vehicle* v = world.vehicles[0];  // at (100, 0, 0), looking north
  world.select_vehicle(0, 0);
  world.camera.aspect = 2.0f;
  float vertical = 0.0f, horizontal = 0.0f;
  EXPECT_FALSE(world.get_target_direction(vertical, horizontal)) << "no station selected";

  // No weapon loader fills the stations yet: one gun on the only station, then the key's step.
  weapon gun;
  v->station_count = 1;
  v->stations[0] = &gun;
  v->select_next_station();
  EXPECT_FALSE(world.get_target_direction(vertical, horizontal)) << "nothing locked";

  gun.target = world.vehicles[1]->mass_frame;
  // From the vehicle at (100, 0, 0) the target is 10 m across, 5 m up and 100 m ahead; from the
  // camera stepped out to z = 10 it is 90 m ahead. The camera's place counts when hud_shown is
  // set, so the third case still expects 100.
  place(1, {110.0f, 5.0f, 100.0f});
  const float fov = world.camera.fov;
  const struct {
    bool camera_view;  // stepped out 10 m ahead of the vehicle
    std::uint8_t hud;
    float z;  // of the target as the viewer sees it
  } cases[] = {{false, 0, 100.0f}, {false, 1, 100.0f}, {true, 0, 100.0f}, {true, 1, 90.0f}};
  for (const auto& c : cases) {
    // Toggled on the first outside case alone, since a second toggle would turn from looking at
    // the vehicle to following it.
    if (c.camera_view && world.camera.parent) world.toggle_view();
    app.hud_shown = c.hud;
    ASSERT_TRUE(world.get_target_direction(vertical, horizontal)) << c.z;
    // The result is an angle over half the field of view, so 1 means the edge of the screen. At z
    // = 100 the height angle is atan(0.05), about 0.05, which gives 0.1 / fov. Across, the field
    // is wider by the aspect of 2.
    EXPECT_NEAR(vertical, 2.0f * std::atan(5.0f / c.z) / fov, 1e-5f) << c.z;
    EXPECT_NEAR(horizontal, 2.0f * std::atan(10.0f / c.z) / (2.0f * fov), 1e-5f) << c.z;
  }
  place(1, {110.0f, 5.0f, 5.0f});  // behind the camera, ahead of the vehicle
  // hud_shown is still 1 from the last case, so the camera at z = 10 judges the target at z = 5
  // and has it behind. With 0 the vehicle judges, and it is 5 m ahead.
  EXPECT_FALSE(world.get_target_direction(vertical, horizontal));
  app.hud_shown = 0;
  EXPECT_TRUE(world.get_target_direction(vertical, horizontal));
  // The gun lives on this test's stack, so the station lets go of it before TearDown removes the
  // vehicle.
  v->stations[0] = nullptr;
}

// A vehicle as a loader thread hands it over: a record of its own, loaded elsewhere.
vehicle* loaded_elsewhere() {
  auto* v = new vehicle;
  std::strcpy(v->name, "Remote");
  return v;
}
vehicle_handover handover(vehicle* v) {
  vehicle_handover handed;
  handed.loaded = v;
  return handed;
}

TEST(VehicleQueue, VehiclesPostedWhileTheLoopRunsJoinTheTableWithoutHoles) {
  test_support::program_harness program;
  ASSERT_TRUE(program.started());
  std::atomic<bool> running{true};
  std::thread loader([&] {
    for (int i = 0; running; ++i) {
      // 69 vehicles are posted between two removals, 6 more than the 63 the table takes, so it can
      // run full as well as be emptied while frames run.
      if (i % 70 == 69)
        world.post_remove_all_vehicles();
      else
        world.post_vehicle(handover(loaded_elsewhere()));
      std::this_thread::yield();
    }
  });
  // Findings are gathered in a flag and checked after the join: leaving the test early would
  // destroy a std::thread still running, which ends the program.
  bool whole = true;
  for (int frame = 0; frame < 500 && whole; ++frame) {
    program.run_passes(1);
    for (int i = 0; i < world.vehicle_count; ++i)
      whole = whole && world.vehicles[i] && world.vehicles[i]->index == i;
    whole = whole && world.vehicle_count <= vehicle::max_vehicles && !world.vehicles[63];
  }
  running = false;
  loader.join();
  EXPECT_TRUE(whole);
  // The queue keeps its order: this removal sweeps away what the loader left, and the vehicle
  // posted after it is the one that remains.
  world.post_remove_all_vehicles();
  vehicle* last = loaded_elsewhere();
  world.post_vehicle(handover(last));
  world.drain_vehicle_queue();
  EXPECT_EQ(world.vehicle_count, 1);
  EXPECT_EQ(world.vehicles[0], last);
}

}  // namespace
