// The controllers' per-frame pass: smoothed axes, held buttons into actions, the hat and the
// head tracker turning the view, and the axis actions with the dead zone.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "app/joystick_input.h"
#include "scene/scene_proxie.h"

namespace {

constexpr float pi = std::numbers::pi_v<float>;
// Each frame keeps three quarters of an axis value and adds a quarter of the new reading.
constexpr float keep = 0.75f;
constexpr float take = 0.25f / 1000.0f;
// Y, Z and the slider read the other way round.
constexpr float axis_sign[joystick_axes::count] = {1.0f, -1.0f, -1.0f, 1.0f, 1.0f, 1.0f, -1.0f};
constexpr std::uint32_t hat_max = 36000;         // hundredths of a degree; centred reads above
constexpr float hat_per_radian = 18000.0f / pi;  // 5729.578
constexpr float no_dead_zone = 0.01f;

float wrap_turn(float angle) {
  if (angle > pi) return angle - 2.0f * pi;
  if (angle < -pi) return angle + 2.0f * pi;
  return angle;
}

}  // namespace

void joystick_input::update(float& pitch, float& yaw, bool camera_attached) {
  if (acquired) {
    controllers_.update();
    for (int d = 0; d < device_count; ++d) {
      if (!poll_device(d)) continue;
      read_axes(d);
      // A device counts once anything has moved, so a pad at rest fires nothing.
      const float* v = axis_values[d];
      if (!active && std::all_of(v, v + axis_count, [](float a) { return a == 0.0f; })) continue;
      active = 1;
      read_buttons(d);
      turn_with_hat(d, pitch, yaw);
    }
  }
  if (tracking && use_head_tracker && camera_attached) poll_trackir(yaw, pitch);
  map_axes();
}

void joystick_input::read_axes(int device) {
  const platform::input::joystick_state& state = states[device];
  float* values = axis_values[device];
  const float* scales = axis_scales[device];
  for (int a = 0; a < joystick_axes::count; ++a) {
    if (!(axis_enabled[device] & joystick_axes::bit(a + 1))) continue;
    const int i = joystick_axes::value_index[a];
    values[i] = keep * values[i] + axis_sign[a] * take * scales[i] * float(state.axes[a]);
  }
  for (int i = 0; i < axis_count; ++i) values[i] = std::clamp(values[i], -1.0f, 1.0f);
}

void joystick_input::read_buttons(int device) {
  for (int b = 0; b < max_buttons; ++b) {
    if (!states[device].button_down(b)) continue;
    const auto code = std::uint16_t(device * 256 + b + 1);
    if (dispatch_action(code, proxie.clock_ms - last_action_ms) != no_action) {
      last_action_ms = proxie.clock_ms;
    }
  }
}

void joystick_input::turn_with_hat(int device, float& pitch, float& yaw) const {
  const std::uint32_t hat = states[device].hat;
  if (!(axis_enabled[device] & platform::input::has_hat) || hat > hat_max) return;
  const float a = float(hat) / hat_per_radian;
  yaw = wrap_turn(yaw - std::sin(a) * proxie.frame_time);
  pitch = wrap_turn(pitch + std::cos(a) * proxie.frame_time);
}

void joystick_input::map_axes() {
  std::memset(axis_action_driven, 0, sizeof axis_action_driven);
  std::memset(axis_action_values, 0, sizeof axis_action_values);
  if (!active) return;
  const int actions = std::clamp(axis_action_count, 0, axis_action_slots);
  for (int i = 0; i < actions; ++i) {
    const int device = action_axis[i] >> 8;
    const int axis = action_axis[i] & 0xFF;
    if (device >= max_devices || axis < 1 || axis > joystick_axes::count ||
        !(axis_enabled[device] & joystick_axes::bit(axis))) {
      continue;
    }
    const float v = axis_values[device][joystick_axes::value_index[axis - 1]];
    axis_action_driven[i] = 1;
    if (dead_zone <= no_dead_zone) {
      axis_action_values[i] = v;
    } else if (std::fabs(v) > dead_zone) {
      axis_action_values[i] = std::copysign((std::fabs(v) - dead_zone) / (1.0f - dead_zone), v);
    }
  }
}
