// The scene's part of the controller actions in the running program, each button bound in the
// settings' joystick table and pressed on a virtual controller: view turning, zoom within its
// limits, the reset, night vision and the external panel's switch.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "app/d3d_app.h"
#include "app/joystick_input.h"
#include "platform/input/virtual_joystick.h"
#include "platform/os/settings.h"
#include "scene/scene.h"
#include "scene/scene_proxie.h"
#include "support/program_harness.h"

namespace {

namespace input = platform::input;
using ji = joystick_input;

class ControllerActions : public ::testing::Test {
 protected:
  static constexpr std::pair<int, int> bound[] = {
      {ji::action_boresight, 0},     {ji::action_camera_left, 1},  {ji::action_camera_right, 2},
      {ji::action_camera_up, 3},     {ji::action_camera_down, 4},  {ji::action_camera_zoom, 5},
      {ji::action_camera_unzoom, 6}, {ji::action_camera_reset, 7}, {ji::action_night_vision, 8},
      {ji::action_compass, 9}};

  static std::string settings() {
    std::string t = std::to_string(ji::action_slots) + "\t[joystick_actions]\n";
    for (int slot = 0; slot < ji::action_slots; ++slot) {
      int code = 0;
      for (const auto& [s, b] : bound)
        if (s == slot) code = b + 1;
      t += "0\t" + std::to_string(code) + "\n";
    }
    return test_support::small_window_settings() + "1\t[joysticks_num]\nAction Stick\n\n" + t;
  }

  void SetUp() override {
    ASSERT_TRUE(stick.attached());
    ASSERT_TRUE(program.started());
    ASSERT_EQ(joysticks.device_count, 1) << "another controller is attached to this machine";
    test_support::enter_running_scene();
    world.camera.auto_zoom = 0;
    // A controller counts once one of its axes has moved: a pad at rest fires nothing.
    stick.set_axis(input::axis_x, 300);
    ASSERT_TRUE(program.settle());
  }
  void TearDown() override {
    joysticks.reset_actions();
    platform::os::set_settings_file("");
  }
  // One press and release, after the longest interval of any action has passed.
  void press(int slot) {
    ASSERT_TRUE(program.run_for(0.35f));
    for (const auto& [s, b] : bound) {
      if (s != slot) continue;
      stick.set_button(b, true);
      ASSERT_TRUE(program.settle());
      stick.set_button(b, false);
      ASSERT_TRUE(program.settle());
    }
  }

  static bool prepared() {
    // Controllers speak only to a window with the keyboard focus, which the offscreen one
    // never gets.
    setenv("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS", "1", 1);
    platform::os::set_settings_file("/nonexistent/registry.txt");  // no head tracker
    return true;
  }
  bool ready_ = prepared();
  input::virtual_joystick stick{"Action Stick", 2, 12, 1};
  test_support::program_harness program{settings()};
};

TEST_F(ControllerActions, TheViewActionsTurnZoomAndReset) {
  ::mouse& m = world.mouse;
  ::camera& c = world.camera;
  const struct {
    int slot;
    std::function<void()> before;
    std::function<void()> check;
  } cases[] = {
      {ji::action_camera_left, [&] { m.yaw = 0.0f; }, [&] { EXPECT_NEAR(m.yaw, 0.1f, 1e-6f); }},
      {ji::action_camera_right, [&] { m.yaw = 0.0f; }, [&] { EXPECT_NEAR(m.yaw, -0.1f, 1e-6f); }},
      {ji::action_camera_up, [&] { m.pitch = 0.0f; }, [&] { EXPECT_NEAR(m.pitch, 0.1f, 1e-6f); }},
      {ji::action_camera_down, [&] { m.pitch = 0.0f; },
       [&] { EXPECT_NEAR(m.pitch, -0.1f, 1e-6f); }},
      {ji::action_boresight, [&] { m.pitch = m.yaw = 0.4f; },
       [&] { EXPECT_EQ(m.pitch + m.yaw, 0.0f); }},
      {ji::action_camera_zoom, [&] { c.fov = 0.015f; },
       [&] {
         EXPECT_FLOAT_EQ(c.fov, 0.01f);
         EXPECT_NE(history_line(0).find("Zoom = "), std::string::npos);
       }},
      {ji::action_camera_zoom, [] {}, [&] { EXPECT_FLOAT_EQ(c.fov, 0.01f); }},
      {ji::action_camera_unzoom, [&] { c.fov = 1.995f; }, [&] { EXPECT_FLOAT_EQ(c.fov, 2.0f); }},
      {ji::action_camera_reset, [&] { c.fov = 0.3f, m.yaw = 0.2f; },
       [&] {
         EXPECT_FLOAT_EQ(c.fov, c.normal_fov);
         EXPECT_EQ(m.yaw, 0.0f);
       }},
  };
  for (const auto& k : cases) {
    k.before();
    press(k.slot);
    SCOPED_TRACE(k.slot);
    k.check();
  }
}

TEST_F(ControllerActions, NightVisionAndTheCompassPanelFlip) {
  program.folder().write("panels/compass.cfg", "4 panel_number\n");
  const std::uint8_t night = app.night_vision;
  press(ji::action_night_vision);
  EXPECT_NE(app.night_vision, night);
  press(ji::action_compass);
  EXPECT_EQ(world.panel_on, 1);
  EXPECT_STREQ(world.external_panel_placement.name, "panel_4");
  press(ji::action_compass);
  EXPECT_EQ(world.panel_on, 0);
}

}  // namespace
