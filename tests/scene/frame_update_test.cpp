// The scene's start-up and per-frame update in the running program: the order of the end of
// the start-up, the order of the start screen's frame and of a running frame, the mouse's
// drags that move the free camera, and the free camera's instrument values.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>

#include "app/d3d_app.h"
#include "app/graphics.h"
#include "app/gui.h"
#include "app/joystick_input.h"
#include "platform/input/joysticks.h"
#include "platform/input/virtual_joystick.h"
#include "platform/os/messages.h"
#include "platform/os/settings.h"
#include "scene/scene.h"
#include "scene/scene_proxie.h"
#include "scene_graph/frame.h"
#include "support/program_harness.h"

namespace {

namespace input = platform::input;
namespace os = platform::os;

// What the start screen found when the start-up built it.
struct start_probe {
  bool built = false;
  bool loading_shown = false;
  bool scan_map = false;
} start;

void probing_start_screen(gui_window* window, int event) {
  if (event == gui_create && !start.built) {
    start.built = true;
    start.loading_shown = graphics_record.splash_on || graphics_record.progress_on;
    start.scan_map = world.scan_map != nullptr;
  }
  app.start_screen = 1;
  empty_root_handler(window, event);
}

TEST(StartUp, TheStartScreenIsBuiltWhileTheLoadingScreenShowsAndTheScanMapComesLast) {
  user_interface.hooks.handlers[start_screen_handler_slot] = probing_start_screen;
  {
    test_support::program_harness program;
    ASSERT_TRUE(program.started());
    EXPECT_TRUE(start.built);
    EXPECT_TRUE(start.loading_shown);
    EXPECT_FALSE(start.scan_map);
    EXPECT_NE(world.scan_map, nullptr);
    EXPECT_FALSE(graphics_record.splash_on);
  }
  user_interface.hooks.handlers[start_screen_handler_slot] = nullptr;
}

TEST(StartUp, TheScanMapStartsClearSoNoObjectStandsUnderTheCameraBeforeTheFirstScan) {
  // A map that one run filled, freed at its shutdown and taken again by the next start.
  for (int run = 0; run < 2; ++run) {
    test_support::program_harness program;
    ASSERT_TRUE(program.started());
    ASSERT_NE(world.scan_map, nullptr);
    EXPECT_EQ(std::count(world.scan_map, world.scan_map + scan_map_size * scan_map_size, 0u),
              scan_map_size * scan_map_size)
        << "run " << run;
    std::fill(world.scan_map, world.scan_map + scan_map_size * scan_map_size, 0xFFFFFFFFu);
  }
}

// A window of the main root that notes, at its tick, a value of this frame.
float (*noted)() = nullptr;
float noted_at_tick = 0.0f;

void noting_window(gui_window*, int event) {
  if (event == gui_tick) noted_at_tick = noted();
}

void add_noting_window(float (*value)()) {
  noted = value;
  gui_window* w = user_interface.add_window();
  w->wants_tick = true;
  w->handler = noting_window;
}

TEST(FrameOrder, TheStartScreenTicksTheGuiBeforeTheControllersAreRead) {
  // Controllers speak only to a window with the keyboard focus, which the offscreen one never
  // gets.
  setenv("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS", "1", 1);
  input::virtual_joystick stick("Frame Stick", 2, 4, 0);
  ASSERT_TRUE(stick.attached());
  os::set_settings_file("/nonexistent/registry.txt");  // no head tracker
  {
    test_support::program_harness program;
    ASSERT_TRUE(program.started());
    ASSERT_EQ(app.start_screen, 1);
    ASSERT_EQ(joysticks.device_count, 1) << "another controller is attached to this machine";
    stick.set_axis(input::axis_x, 1000);  // the ailerons' axis, rising a quarter each read
    add_noting_window([] { return joysticks.axis_action_values[0]; });
    for (int frame = 0; frame < 3; ++frame) {
      ASSERT_TRUE(program.settle());
      EXPECT_LT(noted_at_tick, joysticks.axis_action_values[0])
          << "the GUI sees the value of the frame before";
    }
  }
  os::set_settings_file("");
  joysticks.reset_actions();
}

class RunningFrame : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(program.started());
    test_support::enter_running_scene();
    ASSERT_TRUE(program.settle());
  }
  void TearDown() override { world.camera.followed = nullptr; }

  test_support::program_harness program;
};

TEST_F(RunningFrame, TheCameraMovesBeforeTheGuiTicks) {
  add_noting_window([] { return world.camera.world.m[3][2]; });
  world.camera.move[2] = 2.0f;
  ASSERT_TRUE(program.settle());
  EXPECT_NE(world.camera.world.m[3][2], 0.0f);
  EXPECT_EQ(noted_at_tick, world.camera.world.m[3][2]) << "the GUI sees where the camera is";
}

TEST_F(RunningFrame, DragsMoveTheFreeCamera) {
  frame target;
  target.set_position(0.0f, 0.0f, 50.0f);
  target.update_world();
  const float* s = world.mouse.sensitivity;
  struct drag_case {
    const char* what;
    os::wparam button;
    bool designing, looking_at;
    float sideways, forward;  // the camera's move after the frame, which keeps 0.9 of it
  };
  const drag_case cases[] = {
      {"left: forward", os::mk_lbutton, false, false, 0.0f, 0.9f * 10.0f * 20.0f * s[3]},
      {"left while placing objects", os::mk_lbutton, true, false, 0.0f, 0.0f},
      {"right, looking at a frame", os::mk_rbutton, false, true, 0.9f * 0.25f * 10.0f * s[2],
       0.9f * 0.25f * 20.0f * s[3]},
      {"right, a free look", os::mk_rbutton, false, false, 0.0f, 0.0f},
  };
  for (const drag_case& c : cases) {
    SCOPED_TRACE(c.what);
    proxie.designer_on = c.designing;
    proxie.design_mode = c.designing ? 1 : 0;
    world.camera.followed = c.looking_at ? &target : nullptr;
    world.camera.look_at_mode = c.looking_at;
    const bool left = c.button == os::mk_lbutton;
    program.post(left ? os::wm_lbuttondown : os::wm_rbuttondown, c.button,
                 os::make_lparam(100, 100));
    program.post(os::wm_mousemove, c.button, os::make_lparam(110, 120));
    for (float& m : world.camera.move) m = 0.0f;
    ASSERT_TRUE(program.settle());
    EXPECT_NEAR(world.camera.move[0], c.sideways, 1e-5f);
    EXPECT_NEAR(world.camera.move[2], c.forward, 1e-5f);
    program.post(left ? os::wm_lbuttonup : os::wm_rbuttonup, 0, os::make_lparam(110, 120));
    ASSERT_TRUE(program.settle());
  }
  proxie.designer_on = 0;
  proxie.design_mode = 0;
}

// Without a vehicle the external panel shows the free camera: its values follow each frame
// while the panel is on, and stay while it is off.
TEST_F(RunningFrame, TheFreeCameraValuesFollowTheCameraWhileThePanelIsOn) {
  ASSERT_EQ(world.current_vehicle, nullptr);
  const float* v = world.free_camera_values;
  for (const bool on : {true, false}) {
    SCOPED_TRACE(on ? "panel on" : "panel off");
    proxie.show_panel(on);
    const float before[6] = {v[0], v[1], v[2], v[3], v[4], v[5]};
    const float altitude = proxie.camera_alt;
    world.camera.move[2] = 3.0f;
    world.camera.move[1] = 2.0f;
    ASSERT_TRUE(program.settle());
    if (!on) {
      for (int i = 0; i < 6; ++i) EXPECT_EQ(v[i], before[i]) << i;
      continue;
    }
    EXPECT_NEAR(v[0], world.camera.move[2] / proxie.frame_time, 1e-3f);
    EXPECT_FLOAT_EQ(v[1], proxie.camera_alt);
    EXPECT_NE(proxie.camera_alt, altitude) << "the camera climbed";
    EXPECT_NEAR(v[2], 0.9f * before[2] + 0.1f * (proxie.camera_alt - before[1]) / proxie.frame_time,
                1e-3f);
    EXPECT_FLOAT_EQ(v[3], -world.camera.view_yaw);
    EXPECT_FLOAT_EQ(v[4], std::numbers::pi_v<float> - world.camera.view_yaw - proxie.wind_dir);
    EXPECT_FLOAT_EQ(v[5], proxie.wind_speed);
  }
}

}  // namespace
