// The mouse orbit control: window mouse messages and a few keys become the two view angles
// around the camera (right drag, Ctrl+arrows, the numeric pad) and the drag offsets that
// flying, the free camera, the designer and picking read. The scene holds one.
#pragma once

#include <cstdint>

#include "platform/os/messages.h"

class mouse {
 public:
  // What the mouse reads and adjusts of the current camera: its field of view, which scales
  // the orbit, and its smoothed view angles, shifted with ours when an angle wraps (either
  // may be null).
  struct camera_view {
    float fov = 0.785398f;
    float* view_pitch = nullptr;
    float* view_yaw = nullptr;
  };

  // Publishes the two orbit angles into the service object's current-camera pointers and the
  // button flags as its mouse state.
  mouse();
  virtual ~mouse() = default;

  // Every message of the main and external windows comes here.
  void handle_message(const platform::os::message& m, const camera_view& view);
  // Brings pitch and yaw back into -pi..pi by one turn, with the drag's start angles and the
  // camera's smoothed copies.
  void wrap_angles(const camera_view& view);

  std::int32_t buttons = 0;  // mk_* flags of the last press or move; 0 after a release
  std::int32_t start_x = 0;  // cursor where the current drag began, pixels
  std::int32_t start_y = 0;
  std::int32_t cursor_x = 0;
  std::int32_t cursor_y = 0;
  float drag_dx = 0.0f;  // cursor offset from the drag start, pixels
  float drag_dy = 0.0f;
  float scaled_dy = 0.0f;  // during a left drag: the offsets times the first two sensitivities
  float scaled_dx = 0.0f;
  float pitch = 0.0f;  // view angles, radians, kept in -pi..pi
  float yaw = 0.0f;
  float start_yaw = 0.0f;
  float start_pitch = 0.0f;
  // Left-drag horizontal and vertical, right-drag (orbit) horizontal and vertical.
  float sensitivity[4] = {0.002f, -0.002f, -0.005f, -0.0025f};
  std::uint8_t double_click = 0;  // the last press came less than 300 ms after the one before
  std::uint32_t previous_press_ms = 0;

 private:
  void take_cursor(platform::os::lparam l);
  void press(const platform::os::message& m);
  void move(const platform::os::message& m, float fov);
  void key(platform::os::wparam key, const camera_view& view);
};
