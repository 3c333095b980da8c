// The controller record driven by software controllers: start-up and the default mapping,
// smoothed and signed axes, the dead zone and axis codes, buttons into actions through the
// dispatcher with the repeat intervals and the shared clock, and the hat turning the view.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <string>

#include "app/d3d_app.h"
#include "app/joystick_input.h"
#include "platform/input/virtual_joystick.h"
#include "platform/os/settings.h"
#include "scene/scene.h"
#include "scene/scene_proxie.h"
#include "support/temp_folder.h"

namespace {

using platform::input::virtual_joystick;
namespace input = platform::input;
constexpr float pi = std::numbers::pi_v<float>;

class Joysticks : public ::testing::Test {
 protected:
  void SetUp() override {
    // No head tracker: the settings file of this folder does not exist.
    platform::os::set_settings_file((folder.path() / "registry.txt").string());
    app.start_screen = 0;
    app.night_vision = 0;
    proxie.clock_ms = 1000;
    proxie.frame_time = 0.1f;
    world.mouse = ::mouse();
  }
  void TearDown() override {
    controls.release();
    platform::os::set_settings_file("");
  }

  // Attaches a controller and starts the record with it as device 0.
  virtual_joystick& start_with(const char* name, int axes, int buttons, int hats) {
    stick.reset();  // one controller at a time
    stick = std::make_unique<virtual_joystick>(name, axes, buttons, hats);
    EXPECT_TRUE(stick->attached());
    EXPECT_EQ(controls.init(), platform::os::s_ok);
    std::string first;
    EXPECT_TRUE(controls.device_name(0, first));
    EXPECT_EQ(first, name) << "another controller is attached to this machine";
    return *stick;
  }
  void unbind_buttons() { std::fill_n(controls.action_button, joystick_input::action_slots, 0); }
  void frames(int n, std::uint32_t ms = 10) {
    for (int i = 0; i < n; ++i) {
      proxie.clock_ms += ms;
      controls.update(pitch, yaw, false);
    }
  }

  test_support::temp_folder folder;
  std::unique_ptr<virtual_joystick> stick;
  joystick_input controls;
  float pitch = 0.0f;
  float yaw = 0.0f;
};

TEST_F(Joysticks, WithoutAControllerJoysticksAreSwitchedOffAndNothingMoves) {
  app.use_joystick = 1;
  EXPECT_EQ(controls.init(), platform::os::e_fail);
  EXPECT_EQ(controls.device_count, 0);
  EXPECT_EQ(app.use_joystick, 0);
  EXPECT_FALSE(controls.acquired);
  frames(3);
  EXPECT_EQ(pitch, 0.0f);
  EXPECT_EQ(yaw, 0.0f);
}

TEST_F(Joysticks, DefaultMappingFollowsTheFirstControllersAxes) {
  struct mapping_case {
    int axes, hats;
    std::uint16_t present;
    std::uint16_t ailerons, elevator, engine, rudder;
  };
  // The layer's axes come in order X, Y, Z, X rotation, Y rotation, Z rotation, slider.
  const mapping_case cases[] = {
      {2, 0, input::has_x | input::has_y, 1, 2, 0, 0},
      {4, 0, 0x0F, 1, 2, 3, 4},  // no Z rotation: the rudder takes X rotation
      {7, 1, 0xFF, 1, 2, 3, 6},
  };
  for (const mapping_case& c : cases) {
    SCOPED_TRACE(c.axes);
    controls.reset_actions();
    start_with("Mapping Stick", c.axes, 4, c.hats);
    EXPECT_EQ(controls.device_count, 1);
    EXPECT_EQ(controls.axis_present[0], c.present);
    EXPECT_EQ(controls.axis_enabled[0], c.present);
    EXPECT_EQ(controls.action_axis[joystick_input::axis_ailerons], c.ailerons);
    EXPECT_EQ(controls.action_axis[joystick_input::axis_elevator], c.elevator);
    EXPECT_EQ(controls.action_axis[joystick_input::axis_engine], c.engine);
    EXPECT_EQ(controls.action_axis[joystick_input::axis_rudder], c.rudder);
    EXPECT_TRUE(controls.acquired);
    controls.release();
    EXPECT_EQ(controls.device_count, 0);
    EXPECT_EQ(controls.axis_present[0], 0);
  }
}

TEST_F(Joysticks, AxesAreSmoothedSignedAndClampedIntoTheirPlaces) {
  virtual_joystick& s = start_with("Axis Stick", 7, 4, 0);
  // Raw readings by layer axis (X, Y, Z, Rx, Ry, Rz, slider) and where they land after one
  // frame: a quarter of reading / 1000, Y, Z and the slider negated, the slider kept fourth.
  const int raw[7] = {100, 200, 300, 400, 500, 600, 700};
  const float first_frame[7] = {0.025f, -0.05f, -0.075f, -0.175f, 0.1f, 0.125f, 0.15f};
  for (int a = 0; a < 7; ++a) s.set_axis(a, raw[a]);
  frames(1);
  for (int i = 0; i < 7; ++i) EXPECT_FLOAT_EQ(controls.axis_values[0][i], first_frame[i]) << i;
  frames(1);
  EXPECT_FLOAT_EQ(controls.axis_values[0][0], 0.025f * 1.75f) << "three quarters kept";

  // A negative scale reverses, a large one saturates, a disabled axis stays where it is.
  controls.axis_scales[0][0] = -1.0f;
  controls.axis_scales[0][1] = 40.0f;
  controls.axis_enabled[0] &= ~input::has_rz;
  const float rz = controls.axis_values[0][6];
  s.set_axis(input::axis_x, 1000);
  s.set_axis(input::axis_y, -1000);
  frames(30);
  EXPECT_NEAR(controls.axis_values[0][0], -1.0f, 1e-3f);
  EXPECT_EQ(controls.axis_values[0][1], 1.0f);
  EXPECT_EQ(controls.axis_values[0][6], rz);
}

TEST_F(Joysticks, AxisActionsTakeTheDeadZoneAndOnlyValidCodes) {
  controls.active = 1;
  controls.axis_enabled[0] = 0x7F;
  struct zone_case {
    float zone, value, expected;
  };
  const zone_case zones[] = {
      {0.0f, -0.3f, -0.3f}, {0.01f, 0.75f, 0.75f}, {0.5f, 0.75f, 0.5f},
      {0.5f, 0.4f, 0.0f},   {0.5f, -0.75f, -0.5f}, {0.2f, 1.0f, 1.0f},
  };
  controls.action_axis[joystick_input::axis_flaps] = 7;  // the slider, kept fourth
  for (const zone_case& c : zones) {
    controls.dead_zone = c.zone;
    controls.axis_values[0][3] = c.value;
    controls.map_axes();
    EXPECT_EQ(controls.axis_action_driven[joystick_input::axis_flaps], 1);
    EXPECT_FLOAT_EQ(controls.axis_action_values[joystick_input::axis_flaps], c.expected)
        << "zone " << c.zone << " value " << c.value;
  }

  controls.dead_zone = 0.0f;
  controls.axis_enabled[1] = 0x7F & ~input::has_z;
  struct code_case {
    std::uint16_t code;
    bool driven;
  };
  const code_case codes[] = {
      {0x0001, true},  {0x0107, true}, {0x0000, false}, {0x0901, false},  // no device 9
      {0x0008, false},                                                    // no axis 8
      {0x0103, false},  // axis not enabled on that device
  };
  for (const code_case& c : codes) {
    controls.action_axis[joystick_input::axis_rudder] = c.code;
    controls.map_axes();
    EXPECT_EQ(controls.axis_action_driven[joystick_input::axis_rudder], c.driven) << c.code;
  }
  controls.active = 0;
  controls.map_axes();
  EXPECT_EQ(controls.axis_action_driven[joystick_input::axis_flaps], 0) << "nothing has moved";
}

TEST_F(Joysticks, ButtonsActOnlyOnceSomeAxisHasMoved) {
  virtual_joystick& s = start_with("Button Stick", 2, 8, 0);
  unbind_buttons();
  controls.action_button[joystick_input::action_camera_left] = 3;  // device 0, button 2
  s.set_button(2, true);
  frames(5);
  EXPECT_EQ(world.mouse.yaw, 0.0f);
  EXPECT_EQ(controls.last_action_ms, 0u);

  s.set_axis(input::axis_y, 1);
  frames(1);
  EXPECT_FLOAT_EQ(world.mouse.yaw, 0.1f);
  EXPECT_EQ(controls.last_action_ms, proxie.clock_ms);
  s.set_axis(input::axis_y, 0);
  frames(20);
  EXPECT_GT(world.mouse.yaw, 0.1f) << "a controller that has moved stays active";
}

TEST_F(Joysticks, HeldButtonsRepeatOnOneClockForAllButtons) {
  virtual_joystick& s = start_with("Repeat Stick", 2, 8, 0);
  unbind_buttons();
  controls.active = 1;
  controls.action_button[joystick_input::action_night_vision] = 2;  // 300 ms, button 1
  controls.action_button[joystick_input::action_camera_left] = 3;   // 40 ms, button 2
  // One second of frames 10 ms apart, each button alone and then both held.
  auto hold = [&](bool night_button, bool camera_button) {
    s.set_button(1, night_button);
    s.set_button(2, camera_button);
    controls.last_action_ms = proxie.clock_ms;
    frames(100);
  };
  hold(true, false);
  EXPECT_EQ(app.night_vision, 1) << "runs at 310, 620 and 930 ms";
  hold(false, true);
  EXPECT_NEAR(world.mouse.yaw, 2.0f, 1e-4f) << "every 50 ms";
  world.mouse.yaw = 0.0f;
  hold(true, true);
  EXPECT_NEAR(world.mouse.yaw, 2.0f, 1e-4f);
  EXPECT_EQ(app.night_vision, 1) << "the camera action keeps restarting the interval";
}

TEST_F(Joysticks, DispatchRunsTheFirstBoundSlotWhoseIntervalHasPassed) {
  controls.action_button[joystick_input::action_map] = 0x0105;
  controls.action_button[joystick_input::action_camera_left] = 0x0105;
  struct dispatch_case {
    std::uint16_t code;
    std::uint32_t elapsed;
    int slot;
  };
  const dispatch_case cases[] = {
      {1, 16, joystick_input::no_action},  // FIRE's 16 ms must be exceeded
      {1, 17, joystick_input::action_fire},
      {4, 101, joystick_input::action_trim},  // no vehicle: still an action
      {0x0105, 40, joystick_input::no_action},
      {0x0105, 41, joystick_input::action_camera_left},  // MAP still waits
      {0x0105, 301, joystick_input::action_map},
      {0x0999, 100000, joystick_input::no_action},
      {0, 100000, joystick_input::no_action},  // unbound slots hold 0
  };
  for (const dispatch_case& c : cases) {
    EXPECT_EQ(controls.dispatch_action(c.code, c.elapsed), c.slot)
        << "code " << c.code << " elapsed " << c.elapsed;
  }
  app.start_screen = 1;
  EXPECT_EQ(controls.dispatch_action(1, 1000), joystick_input::no_action);
}

TEST_F(Joysticks, SceneActionsTurnTheViewAndSwitchNightVision) {
  struct effect_case {
    int slot;
    float pitch, yaw;
  };
  const effect_case cases[] = {
      {joystick_input::action_camera_left, 0.5f, 0.6f},
      {joystick_input::action_camera_right, 0.5f, 0.4f},
      {joystick_input::action_camera_up, 0.6f, 0.5f},
      {joystick_input::action_camera_down, 0.4f, 0.5f},
      {joystick_input::action_boresight, 0.0f, 0.0f},
  };
  for (const effect_case& c : cases) {
    unbind_buttons();
    controls.action_button[c.slot] = 9;
    world.mouse.pitch = world.mouse.yaw = 0.5f;
    ASSERT_EQ(controls.dispatch_action(9, 1000), c.slot);
    EXPECT_FLOAT_EQ(world.mouse.pitch, c.pitch) << c.slot;
    EXPECT_FLOAT_EQ(world.mouse.yaw, c.yaw) << c.slot;
  }
  controls.action_button[joystick_input::action_night_vision] = 10;
  controls.dispatch_action(10, 1000);
  EXPECT_EQ(app.night_vision, 1);
  controls.dispatch_action(10, 1000);
  EXPECT_EQ(app.night_vision, 0);
}

TEST_F(Joysticks, HatTurnsTheViewByTheFrameTime) {
  virtual_joystick& s = start_with("Hat Stick", 2, 2, 1);
  controls.active = 1;
  struct hat_case {
    std::uint8_t directions;
    float pitch, yaw;  // change in one frame of 0.1 s
  };
  const hat_case cases[] = {
      {input::hat_up, 0.1f, 0.0f},
      {input::hat_right, 0.0f, -0.1f},
      {input::hat_down, -0.1f, 0.0f},
      {input::hat_left, 0.0f, 0.1f},
      {input::hat_up | input::hat_right, 0.0707107f, -0.0707107f},
      {0, 0.0f, 0.0f},  // centred
  };
  for (const hat_case& c : cases) {
    s.set_hat(0, c.directions);
    pitch = yaw = 0.0f;
    frames(1);
    EXPECT_NEAR(pitch, c.pitch, 1e-5f) << int(c.directions);
    EXPECT_NEAR(yaw, c.yaw, 1e-5f) << int(c.directions);
  }

  s.set_hat(0, input::hat_right);
  yaw = -3.1f;
  frames(1);
  EXPECT_NEAR(yaw, -3.2f + 2.0f * pi, 1e-5f) << "wrapped by one turn";

  controls.axis_enabled[0] &= ~input::has_hat;
  yaw = 0.0f;
  frames(1);
  EXPECT_EQ(yaw, 0.0f);
}

}  // namespace
