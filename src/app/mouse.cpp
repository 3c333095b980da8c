// The mouse orbit control: presses start a drag, moves orbit the view (right button) or
// measure the drag (left button), releases end it, and view keys turn the angles in steps.
#include "app/mouse.h"

#include <numbers>

#include "platform/os/keys.h"
#include "scene/scene_proxie.h"

namespace os = platform::os;

namespace {

constexpr float pi = std::numbers::pi_v<float>;
constexpr std::uint32_t double_click_ms = 300;
constexpr float key_step = 0.1f;  // radians a view key turns

// Positions are signed, since a held button keeps reporting beyond the window's edges.
int signed_word(int word) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(word));
}

// Moves `angle` back into -pi..pi by one turn, and its companions with it.
void wrap(float& angle, float& start, float* camera) {
  float turn = 0.0f;
  if (angle > pi) turn = -2.0f * pi;
  if (angle < -pi) turn = 2.0f * pi;
  if (turn == 0.0f) return;
  angle += turn;
  start += turn;
  if (camera) *camera += turn;
}

}  // namespace

mouse::mouse() {
  proxie.current_camera.mouse_pitch = &pitch;
  proxie.current_camera.mouse_yaw = &yaw;
  proxie.mouse_state = &buttons;
}

void mouse::handle_message(const os::message& m, const camera_view& view) {
  switch (m.id) {
    case os::wm_lbuttondown:
    case os::wm_rbuttondown:
      press(m);
      break;
    case os::wm_mousemove:
      move(m, view.fov);
      break;
    case os::wm_lbuttonup:
      take_cursor(m.l);
      buttons = 0;
      proxie.on_mouse_up(*this);
      start_x = cursor_x;
      start_y = cursor_y;
      scaled_dx = scaled_dy = 0.0f;
      break;
    case os::wm_rbuttonup:
      take_cursor(m.l);
      buttons = 0;
      proxie.on_mouse_up(*this);
      wrap_angles(view);
      break;
    case os::wm_keydown:
      key(m.w, view);
      break;
    default:
      break;
  }
}

void mouse::wrap_angles(const camera_view& view) {
  wrap(pitch, start_pitch, view.view_pitch);
  wrap(yaw, start_yaw, view.view_yaw);
}

// The window's messages carry the cursor in client pixels, in a window as in full screen.
void mouse::take_cursor(os::lparam l) {
  cursor_x = signed_word(os::low_word(static_cast<std::uintptr_t>(l)));
  cursor_y = signed_word(os::high_word(static_cast<std::uintptr_t>(l)));
}

void mouse::press(const os::message& m) {
  take_cursor(m.l);
  double_click = proxie.clock_ms - previous_press_ms < double_click_ms;
  previous_press_ms = proxie.clock_ms;
  start_pitch = pitch;
  start_yaw = yaw;
  drag_dx = drag_dy = 0.0f;
  start_x = cursor_x;
  start_y = cursor_y;
  buttons = static_cast<std::int32_t>(m.w);
  proxie.on_mouse_down(*this, cursor_x, cursor_y);
}

void mouse::move(const os::message& m, float fov) {
  take_cursor(m.l);
  buttons = static_cast<std::int32_t>(m.w);
  drag_dx = float(cursor_x - start_x);
  drag_dy = float(cursor_y - start_y);
  if (buttons & os::mk_rbutton) {
    // The orbit, and nothing else; it turns less when zoomed in.
    pitch = start_pitch - sensitivity[3] * fov * drag_dy;
    yaw = start_yaw - sensitivity[2] * fov * drag_dx;
  } else if (buttons & os::mk_lbutton) {
    // Measured from the press for as long as the button is held; the dispatch reads the
    // scaled offsets with this move.
    scaled_dx = sensitivity[0] * drag_dx;
    scaled_dy = sensitivity[1] * drag_dy;
    proxie.on_mouse_move(*this, cursor_x, cursor_y);
  } else {
    // Hovering: the next drag starts wherever the pointer is.
    proxie.on_mouse_move(*this, cursor_x, cursor_y);
    start_x = cursor_x;
    start_y = cursor_y;
    start_pitch = pitch;
    start_yaw = yaw;
  }
}

void mouse::key(os::wparam key, const camera_view& view) {
  if (os::key_down(os::vk_shift) || proxie.key_focus || proxie.edit_focus) return;
  const bool control = os::key_down(os::vk_control);
  const auto is = [&](int with_control, int numpad_digit) {
    return (control && key == os::wparam(with_control)) ||
           key == os::wparam(os::vk_numpad0 + numpad_digit);
  };
  if (is(os::vk_left, 4)) {
    yaw += key_step;
  } else if (is(os::vk_right, 6)) {
    yaw -= key_step;
  } else if (is(os::vk_up, 8)) {
    pitch += key_step;
  } else if (is(os::vk_down, 2)) {
    pitch -= key_step;
  } else if (is(os::vk_space, 5)) {
    pitch = yaw = start_yaw = start_pitch = 0.0f;
  } else {
    return;
  }
  wrap_angles(view);
}
