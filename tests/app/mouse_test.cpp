// The mouse orbit control: right drags orbit scaled by the field of view, left drags measure,
// hovering moves the drag start, double clicks, the view keys with their modifiers and GUI
// focus, and wrapping the angles together with the camera's copies.
#include "app/mouse.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <numbers>

#include "platform/os/keys.h"
#include "platform/os/messages.h"
#include "scene/scene_proxie.h"

namespace {

namespace os = platform::os;
constexpr float pi = std::numbers::pi_v<float>;

// Messages go straight to one mouse object, with no window. GoogleTest builds a new fixture for
// each test, so no drag or angle carries over from one test to the next.
class Mouse : public ::testing::Test {
 protected:
  void send(std::uint32_t id, os::wparam w = 0, int x = 0, int y = 0) {
    m.handle_message({nullptr, id, w, os::make_lparam(x, y)}, view);
  }

  ::mouse m;
  // The view below holds pointers to these two, so a test can see the mouse change the camera's
  // own angles.
  float camera_pitch = 0.0f;
  float camera_yaw = 0.0f;
  ::mouse::camera_view view{1.0f, &camera_pitch, &camera_yaw};
};

TEST_F(Mouse, RightDragOrbitsLessWhenZoomedIn) {
  struct orbit_case {
    float fov;
    int dx, dy;
    float pitch, yaw;  // change from the angles at the press
  };
  // At a field of view of 1 a pixel across turns the yaw by 0.005 and a pixel down the pitch by
  // 0.0025: 100 * 0.005 = 0.5, 40 * 0.0025 = 0.1. Half the field of view halves the turn.
  const orbit_case cases[] = {
      {1.0f, 100, 0, 0.0f, 0.5f},
      {0.5f, 100, 0, 0.0f, 0.25f},
      {1.0f, -40, 40, 0.1f, -0.2f},
  };
  for (const orbit_case& c : cases) {
    // Starting angles other than zero show that the drag adds to the angles held at the press
    // instead of replacing them.
    m.pitch = 0.2f;
    m.yaw = 0.3f;
    view.fov = c.fov;
    send(os::wm_rbuttondown, os::mk_rbutton, 100, 100);
    // The halfway move shows that offsets count from the press. Adding each whole offset to the
    // current yaw would give 0.25 + 0.5 = 0.75 in the first case, not 0.5.
    send(os::wm_mousemove, os::mk_rbutton, 100 + c.dx / 2, 100 + c.dy / 2);
    send(os::wm_mousemove, os::mk_rbutton, 100 + c.dx, 100 + c.dy);
    EXPECT_FLOAT_EQ(m.pitch, 0.2f + c.pitch) << c.fov << " " << c.dx << " " << c.dy;
    EXPECT_FLOAT_EQ(m.yaw, 0.3f + c.yaw) << c.fov << " " << c.dx << " " << c.dy;
    // The scaled offsets belong to the left drag and stay zero while orbiting.
    EXPECT_EQ(m.scaled_dx, 0.0f);
    send(os::wm_rbuttonup, 0, 100 + c.dx, 100 + c.dy);
    EXPECT_EQ(m.buttons, 0);
  }
}

TEST_F(Mouse, LeftDragMeasuresFromThePressAndHoverMovesTheStart) {
  send(os::wm_lbuttondown, os::mk_lbutton, 10, 20);
  send(os::wm_mousemove, os::mk_lbutton, 60, 0);
  // Negative coordinates must keep their sign through the packed lparam.
  send(os::wm_mousemove, os::mk_lbutton, -5, -30);  // beyond the window's top left
  EXPECT_EQ(m.cursor_x, -5);
  EXPECT_EQ(m.cursor_y, -30);
  EXPECT_EQ(m.drag_dx, -15.0f);
  EXPECT_EQ(m.drag_dy, -50.0f);
  // The scale is 0.002 a pixel with y turned upwards: -15 * 0.002 = -0.03, and -50 gives +0.1.
  EXPECT_FLOAT_EQ(m.scaled_dx, -0.03f);
  EXPECT_FLOAT_EQ(m.scaled_dy, 0.1f);
  EXPECT_EQ(m.yaw, 0.0f) << "a left drag does not orbit";

  send(os::wm_lbuttonup, 0, 30, 40);
  EXPECT_EQ(m.buttons, 0);
  EXPECT_EQ(m.scaled_dx, 0.0f);
  EXPECT_EQ(m.scaled_dy, 0.0f);
  // The release point becomes the next drag start, which is why the hover below measures 70 - 30 =
  // 40.
  EXPECT_EQ(m.start_x, 30);
  EXPECT_EQ(m.start_y, 40);

  m.yaw = 1.5f;
  send(os::wm_mousemove, 0, 70, 80);
  EXPECT_EQ(m.start_x, 70);
  EXPECT_EQ(m.start_y, 80);
  EXPECT_EQ(m.start_yaw, 1.5f);
  EXPECT_EQ(m.drag_dx, 40.0f) << "measured before the start moves";
}

TEST_F(Mouse, PressesUnder300MillisecondsApartAreADoubleClick) {
  struct click_case {
    std::uint32_t gap;
    bool double_click;
  };
  // The limit is exclusive: 299 ms counts and 300 does not. Two presses at the same millisecond
  // count too.
  const click_case cases[] = {{299, true}, {300, false}, {5000, false}, {0, true}};
  for (const click_case& c : cases) {
    proxie.clock_ms = 100000;
    send(os::wm_lbuttondown, os::mk_lbutton);
    send(os::wm_lbuttonup);
    proxie.clock_ms += c.gap;
    // The second press uses the other button, so the time between presses decides, not which
    // button was used.
    send(os::wm_rbuttondown, os::mk_rbutton);
    EXPECT_EQ(m.double_click, c.double_click) << c.gap;
    send(os::wm_rbuttonup);
  }
}

TEST_F(Mouse, WrappingMovesTheStartAndTheCamerasAnglesByOneTurn) {
  m.pitch = 3.2f;
  // 3.0 is within half a turn itself but must move with the pitch. Wrapping it separately would
  // leave it in place and turn the drag's 0.2 difference into almost a full turn.
  m.start_pitch = 3.0f;
  camera_pitch = 3.1f;
  m.yaw = -3.3f;
  m.start_yaw = -3.0f;
  camera_yaw = -3.2f;
  m.wrap_angles(view);
  EXPECT_FLOAT_EQ(m.pitch, 3.2f - 2 * pi);
  EXPECT_FLOAT_EQ(m.start_pitch, 3.0f - 2 * pi);
  EXPECT_FLOAT_EQ(camera_pitch, 3.1f - 2 * pi);
  EXPECT_FLOAT_EQ(m.yaw, -3.3f + 2 * pi);
  EXPECT_FLOAT_EQ(m.start_yaw, -3.0f + 2 * pi);
  EXPECT_FLOAT_EQ(camera_yaw, -3.2f + 2 * pi);

  m.pitch = 3.1f;
  m.wrap_angles({});  // in range, and without a camera
  EXPECT_EQ(m.pitch, 3.1f);
}

// The view keys read the keyboard's modifiers, which the window system tracks from its
// messages.
class MouseKeys : public Mouse {
 protected:
  void SetUp() override {
    // SDL reads this variable when its video starts, so it must be set before init_windows; the
    // offscreen driver needs no display.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    ASSERT_TRUE(os::init_windows());
    os::window_desc d;
    d.title = "mouse keys";
    d.proc = [](os::window*, std::uint32_t, os::wparam, os::lparam) -> os::lresult { return 0; };
    window = os::create_window(d);
    ASSERT_NE(window, nullptr);
    drain();
  }
  void TearDown() override {
    // The keys go up while the window still exists to receive the messages. The focus flags are in
    // the global proxie and would otherwise stay set for later tests.
    hold(os::vk_control, false);
    hold(os::vk_shift, false);
    proxie.key_focus = proxie.edit_focus = 0;
    os::shutdown_windows();
  }
  void drain() {
    os::message taken;
    while (os::peek_message(taken)) {
    }
  }
  // Posts the key through the real queue and takes it out again, which updates the modifier state
  // that the mouse reads.
  void hold(int key, bool down) {
    os::post_message(window, down ? os::wm_keydown : os::wm_keyup, os::wparam(key), 0);
    drain();
  }
  // Goes to the mouse alone, bypassing the queue, so the tracked modifiers stay as hold left them.
  void press(int key) { send(os::wm_keydown, os::wparam(key)); }

  os::window* window = nullptr;
};

TEST_F(MouseKeys, TurnTheViewInSteps) {
  struct key_case {
    int key;
    bool control;
    float pitch, yaw;  // from 0.5, 0.5
  };
  // A step is 0.1. Arrows and space need Ctrl, the numpad keys work without it, and 5 or
  // Ctrl+space zeroes both angles. The last three rows must change nothing.
  const key_case cases[] = {
      {os::vk_left, true, 0.5f, 0.6f},         {os::vk_numpad0 + 4, false, 0.5f, 0.6f},
      {os::vk_right, true, 0.5f, 0.4f},        {os::vk_numpad0 + 6, false, 0.5f, 0.4f},
      {os::vk_up, true, 0.6f, 0.5f},           {os::vk_numpad0 + 8, false, 0.6f, 0.5f},
      {os::vk_down, true, 0.4f, 0.5f},         {os::vk_numpad0 + 2, false, 0.4f, 0.5f},
      {os::vk_space, true, 0.0f, 0.0f},        {os::vk_numpad0 + 5, false, 0.0f, 0.0f},
      {os::vk_left, false, 0.5f, 0.5f},        {os::vk_space, false, 0.5f, 0.5f},
      {os::vk_numpad0 + 1, false, 0.5f, 0.5f},
  };
  for (const key_case& c : cases) {
    hold(os::vk_control, c.control);
    m.pitch = m.yaw = m.start_pitch = m.start_yaw = 0.5f;
    press(c.key);
    EXPECT_FLOAT_EQ(m.pitch, c.pitch) << c.key << (c.control ? " with Ctrl" : "");
    EXPECT_FLOAT_EQ(m.yaw, c.yaw) << c.key << (c.control ? " with Ctrl" : "");
  }
}

TEST_F(MouseKeys, ATurnPastHalfATurnWrapsWithTheCamera) {
  hold(os::vk_control, true);
  m.yaw = 3.1f;
  // The key turns only the mouse's yaw, to 3.2. That passes pi, so the camera's 3.05, though in
  // range, moves by the same full turn.
  camera_yaw = 3.05f;
  press(os::vk_left);
  EXPECT_NEAR(m.yaw, 3.2f - 2 * pi, 1e-5f);
  EXPECT_NEAR(camera_yaw, 3.05f - 2 * pi, 1e-5f);
}

TEST_F(MouseKeys, AreIgnoredWithShiftOrWhileTheGuiTakesKeys) {
  // Ctrl stays down throughout, so the arrow would turn the view if Shift or the focus did not
  // block it.
  hold(os::vk_control, true);
  hold(os::vk_shift, true);
  press(os::vk_left);
  press(os::vk_numpad0 + 8);
  EXPECT_EQ(m.yaw, 0.0f);
  EXPECT_EQ(m.pitch, 0.0f);
  hold(os::vk_shift, false);

  for (std::uint8_t* focus : {&proxie.key_focus, &proxie.edit_focus}) {
    *focus = 1;
    press(os::vk_left);
    press(os::vk_numpad0 + 4);
    EXPECT_EQ(m.yaw, 0.0f);
    *focus = 0;
  }
  // With both flags cleared the same key works again, and exactly one step shows that no blocked
  // press was kept for later.
  press(os::vk_left);
  EXPECT_FLOAT_EQ(m.yaw, 0.1f);
}

}  // namespace
