// The controllers in the running program: started before the settings are read, so that the
// settings' joystick section applies, read every frame into the mouse's view angles, and
// released after the settings are written.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "app/d3d_app.h"
#include "app/joystick_input.h"
#include "platform/input/virtual_joystick.h"
#include "platform/os/settings.h"
#include "scene/scene.h"
#include "support/program_harness.h"

namespace {

namespace input = platform::input;

TEST(Controls, StartBeforeTheSettingsTurnTheViewAndStopAfterTheSettingsAreSaved) {
  // Controllers speak only to a window with the keyboard focus, which the offscreen one never
  // gets.
  setenv("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS", "1", 1);
  input::virtual_joystick stick("Program Stick", 2, 4, 1);
  ASSERT_TRUE(stick.attached());
  platform::os::set_settings_file("/nonexistent/registry.txt");  // no head tracker
  std::string settings = test_support::small_window_settings() +
                         "1\t[joysticks_num]\nProgram Stick\n\n"
                         "1\t[joystick_actions]\n2\t7\n";
  {
    test_support::program_harness program(settings);
    ASSERT_TRUE(program.started());
    app.start_screen = 0;  // the frames of a running scene
    ASSERT_EQ(joysticks.device_count, 1) << "another controller is attached to this machine";
    EXPECT_EQ(joysticks.action_axis[0], 2) << "the settings' mapping for this controller";
    EXPECT_EQ(joysticks.action_button[0], 7);

    stick.set_axis(input::axis_x, 500);
    stick.set_hat(0, input::hat_left);
    const float yaw = world.mouse.yaw;
    ASSERT_TRUE(program.settle());
    EXPECT_GT(world.mouse.yaw, yaw) << "the hat turns the view to the left";

    program.finish();
    EXPECT_EQ(joysticks.device_count, 0);
    const std::string saved = program.folder().read("qzt.ini");
    EXPECT_NE(saved.find("1\t[joysticks_num]\nProgram Stick\n"), std::string::npos);
    EXPECT_NE(saved.find("[joystick_actions]\n2\t7\n"), std::string::npos);
  }
  joysticks.reset_actions();
  platform::os::set_settings_file("");
}

}  // namespace
