// The links as a user meets them in the built world: the launch's anchor against a current and
// its mooring lines against a wind, the pilot ejected from the trainer with F11 and landed, a
// computer vehicle's pilot landing out of the user's view, and the situations that start on a
// tow and docked with a crate aboard, saved back as they were read.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "app/d3d_app.h"
#include "log_complaints.h"
#include "platform/math/math.h"
#include "platform/os/keys.h"
#include "scene/scene.h"
#include "scene/scene_proxie.h"
#include "scene_graph/camera.h"
#include "scene_graph/frame.h"
#include "support/program_harness.h"
#include "vehicles/body_point.h"
#include "vehicles/ejector.h"
#include "vehicles/vehicle.h"

namespace {

namespace os = platform::os;
namespace math = platform::math;
using math::vector3;

// Whether the status line or its history shows the text.
bool shown(const std::string& text) {
  if (text == proxie.status_line) return true;
  for (int i = 0; i < scene_proxie::history_lines; ++i)
    if (history_line(i) == text) return true;
  return false;
}

float horizontal_speed(const vehicle& v) { return std::hypot(v.velocity.x, v.velocity.z); }

class links_program : public ::testing::Test {
 protected:
  void SetUp() override {
    app.clear_log();
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(program.settle());
  }
  void TearDown() override {
    EXPECT_EQ(main_test::joined(main_test::complaints(app.log_text())), "");
  }
  test_support::program_harness program{test_support::default_world{},
                                        test_support::client_size_settings(160, 120)};
};

TEST_F(links_program, TheAnchorHoldsTheLaunchAgainstACurrent) {
  ASSERT_TRUE(program.start_situation("Boat - reef"));
  vehicle* v = world.current_vehicle;
  ASSERT_NE(v, nullptr);
  // A 2 m/s current setting to the east, as the weather window sets it.
  proxie.current_x = 2.0f;
  proxie.current_z = 0.0f;
  ASSERT_TRUE(program.run_for(10.0f));
  EXPECT_GT(horizontal_speed(*v), 1.0f) << "adrift with the current";
  program.key('C', true);
  EXPECT_TRUE(shown("Anchor Attached, Press C to release"));
  ASSERT_NE(v->tow_cable_point->cable_target_frame, nullptr);
  // Its drift over the last ten of 60 s, through the waves' swing.
  ASSERT_TRUE(program.run_for(50.0f));
  const vector3 before = v->mass_frame->world_position();
  ASSERT_TRUE(program.run_for(10.0f));
  const vector3 drift = v->mass_frame->world_position() - before;
  EXPECT_LT(std::hypot(drift.x, drift.z) / 10.0f, 0.2f);
  ASSERT_NE(v->tow_cable_point->cable_target_frame, nullptr);
  const vector3 anchor = v->tow_cable_point->cable_target_frame->world_position();
  const vector3 tow = matrix_position(v->tow_cable_point->world);
  EXPECT_LT(math::length(tow - anchor), v->tow_cable_point->cable_length + 1.0f);
  program.key('C');
  EXPECT_TRUE(shown("Cable released"));
  EXPECT_EQ(v->tow_cable_point->cable_target_frame, nullptr);
}

TEST_F(links_program, TheMooringLinesHoldTheLaunchInAWind) {
  ASSERT_TRUE(program.start_situation("Boat - harbour cargo"));
  vehicle* v = world.current_vehicle;
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->docked, 15);
  EXPECT_EQ(v->get_dock_state(), 15);
  ASSERT_NE(v->cargo_slots[0].frame, nullptr) << "the crate aboard";
  EXPECT_EQ(v->cargo_slots[0].item, 1);
  ASSERT_TRUE(program.run_for(5.0f));
  const vector3 start = v->mass_frame->world_position();
  proxie.wind_x = 10.0f;  // a 10 m/s wind from the west, as the weather window sets it
  proxie.wind_z = 0.0f;
  ASSERT_TRUE(program.run_for(60.0f));
  const vector3 d = v->mass_frame->world_position() - start;
  EXPECT_LT(std::hypot(d.x, d.z), 1.0f);
  program.key('C');
  EXPECT_TRUE(shown("Boat is undocked"));
  EXPECT_EQ(v->get_dock_state(), 0);
  program.key('D', true);
  EXPECT_TRUE(shown("Boat is docked, press C to release"));
  EXPECT_EQ(v->get_dock_state(), 15);
}

TEST_F(links_program, F11EjectsThePilotWhoLandsAndLeavesTheCameraFree) {
  ASSERT_TRUE(program.start_situation("Airplane - coast circuit"));
  vehicle* v = world.current_vehicle;
  ASSERT_NE(v, nullptr);
  program.key(os::vk_f1 + 10);
  EXPECT_TRUE(shown("Ejected Safely"));
  ASSERT_NE(v->ejector, nullptr);
  EXPECT_EQ(world.camera.followed, v->ejector);
  EXPECT_EQ(world.camera.follow_distance, 20.0f);
  EXPECT_EQ(world.camera.parent, nullptr);
  EXPECT_STREQ(proxie.load_folder, "");
  for (int i = 0; i < 120 && v->ejector; ++i) ASSERT_TRUE(program.run_for(1.0f));
  EXPECT_EQ(v->ejector, nullptr) << "landed within two minutes";
  EXPECT_TRUE(shown("Landed Safely"));
  EXPECT_EQ(world.current_vehicle, nullptr);
  EXPECT_FALSE(v->is_current);
  EXPECT_EQ(world.camera.followed, nullptr);
  EXPECT_EQ(proxie.route.used(), 0);
  EXPECT_STREQ(proxie.load_folder, "");
}

TEST_F(links_program, TheAerotowStartsOnItsLineAndAComputerPilotLandsOutOfView) {
  ASSERT_TRUE(program.start_situation("Glider - aerotow"));
  ASSERT_EQ(world.vehicle_count, 2);
  vehicle* glider = world.vehicles[0];
  vehicle* tug = world.vehicles[1];
  ASSERT_EQ(world.current_vehicle, glider);
  const body_point* line = glider->tow_cable_point;
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->target_point, tug->tow_cable_point);
  EXPECT_FLOAT_EQ(line->cable_max_force, 20000.0f);
  EXPECT_TRUE(glider->hook_down && tug->hook_down);
  ASSERT_TRUE(program.run_for(20.0f));
  EXPECT_FALSE(glider->crashed);
  EXPECT_GT(horizontal_speed(*glider), 15.0f) << "still on tow";
  EXPECT_LT(math::length(matrix_position(line->world) - matrix_position(tug->tow_cable_point->world)),
            line->cable_length + 5.0f);
  // C lets the line go and the glider glides on; a shot then destroys the tug, whose pilot
  // bails out, and the user's view stays as it is.
  program.key('C');
  EXPECT_TRUE(shown("Cable released"));
  EXPECT_EQ(line->target_point, nullptr);
  ASSERT_FALSE(tug->is_current);
  const vector3 tug_centre = tug->mass_frame->world_position();
  ASSERT_TRUE(proxie.vehicle_hit_test(tug_centre - vector3{0.0f, 0.0f, 1.0f},
                                      {0.0f, 0.0f, 1.0f}, 1.0e6f));
  EXPECT_TRUE(shown("trainer exploded"));
  ASSERT_NE(tug->ejector, nullptr);
  EXPECT_FALSE(shown("Ejected Safely"));
  bool followed_it = false;
  for (int i = 0; i < 120 && tug->ejector; ++i) {
    followed_it |= world.camera.followed == tug->ejector;
    ASSERT_TRUE(program.run_for(1.0f));
  }
  EXPECT_EQ(tug->ejector, nullptr) << "landed within two minutes";
  EXPECT_FALSE(followed_it);
  EXPECT_EQ(world.current_vehicle, glider);
  EXPECT_FALSE(shown("Landed Safely"));
}

TEST_F(links_program, ShippedLinksSaveBackAsTheyWereRead) {
  ASSERT_TRUE(program.start_situation("Glider - aerotow"));
  for (const char* name : {"Glider - aerotow", "Boat - harbour cargo"}) {
    SCOPED_TRACE(name);
    proxie.load_situation((std::string("situations\\") + name + ".txt").c_str());
    ASSERT_TRUE(program.run_for(1.0f));
    proxie.save_situation("situations\\saved once.txt", "links");
    const std::string once = program.folder().read("situations/saved once.txt");
    const bool cargo = std::string(name) == "Boat - harbour cargo";
    EXPECT_NE(once.find(cargo ? "1 0 1\t[cargo]\n" : "aerial\t[tow]\n2\t[index]\n"),
              std::string::npos);
    proxie.load_situation("situations\\saved once.txt");
    proxie.save_situation("situations\\saved twice.txt", "links");
    // The vehicles and what links them come back as they were; the free camera's place is
    // taken from the eye it rides, which only the next frame moves there.
    const std::string twice = program.folder().read("situations/saved twice.txt");
    const std::size_t from = once.find("[num_vehicles]");
    EXPECT_EQ(twice.substr(twice.find("[num_vehicles]")), once.substr(from));
    EXPECT_EQ(world.vehicles[0]->get_dock_state(), cargo ? 15 : 0);
  }
}

}  // namespace
