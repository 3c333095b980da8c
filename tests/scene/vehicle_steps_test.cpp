// The scene's lines of the frame that drive the vehicles: every vehicle of the table steps
// unless paused, with the service object naming the one stepping; the current vehicle takes
// the keys after the camera, the controller's actions before the scene's, and the controller
// axes but for the inputs it drives itself.
#include <gtest/gtest.h>

#include "app/d3d_app.h"
#include "app/joystick_input.h"
#include "platform/os/messages.h"
#include "scene/scene.h"
#include "scene/scene_proxie.h"
#include "scene_vehicles.h"
#include "vehicles/vehicle.h"

namespace {

namespace os = platform::os;
using Steps = scene_test::scene_vehicles;

TEST_F(Steps, EveryVehicleStepsInTableOrderUnlessPaused) {
  vehicle& a = add({0.0f, 5.0f, 0.0f}, 4.0f, {1.0f, 1.0f, 1.0f});
  vehicle& b = add({50.0f, 7.0f, 0.0f}, 4.0f, {1.0f, 1.0f, 1.0f});
  app.paused = 1;
  world.step_vehicles();
  EXPECT_EQ(a.altitude, 0.0f);
  EXPECT_EQ(b.altitude, 0.0f);
  app.paused = 0;
  world.step_vehicles();
  EXPECT_FLOAT_EQ(a.altitude, 5.0f);
  EXPECT_FLOAT_EQ(b.altitude, 7.0f);
  EXPECT_EQ(proxie.stepping_vehicle, -1);
}

TEST_F(Steps, TheCurrentVehicleTakesKeysActionsAndAxes) {
  vehicle& v = add({0.0f, 5.0f, 0.0f}, 4.0f, {1.0f, 1.0f, 1.0f});
  world.current_vehicle = &v;
  v.has_engine = 1;
  const std::uint8_t saved_start = app.start_screen;
  app.start_screen = 0;
  world.handle_message({nullptr, os::wm_keydown, 'E', 0});
  EXPECT_EQ(v.engine_on, 1);
  EXPECT_STREQ(proxie.status_line, "Engine ON");

  const std::uint16_t code = 7 * 256 + 32;  // a button no other action is bound to
  const std::uint16_t saved_button = joysticks.action_button[joystick_input::action_engine];
  joysticks.action_button[joystick_input::action_engine] = code;
  EXPECT_EQ(joysticks.dispatch_action(code, 100000), joystick_input::action_engine);
  EXPECT_EQ(v.engine_on, 0);
  joysticks.action_button[joystick_input::action_engine] = saved_button;

  // The rudder axis writes the pedals unless the autopilot drives them.
  const std::uint8_t saved_joystick = app.use_joystick;
  app.use_joystick = 1;
  joysticks.axis_action_driven[joystick_input::axis_rudder] = 1;
  joysticks.axis_action_values[joystick_input::axis_rudder] = 0.5f;
  world.apply_joystick_axes();
  EXPECT_EQ(v.yaw_input, 0.5f);
  v.automatic_controls[2] = 1;
  joysticks.axis_action_values[joystick_input::axis_rudder] = -0.5f;
  world.apply_joystick_axes();
  EXPECT_EQ(v.yaw_input, 0.5f);
  joysticks.axis_action_driven[joystick_input::axis_rudder] = 0;
  app.use_joystick = saved_joystick;
  app.start_screen = saved_start;
}

}  // namespace
