// The controller record: the assignment of controller axes and buttons to the program's axis
// and button actions (a joystick scheme), the smoothed axis values and the action tables.
// One global instance, `joysticks`.
#pragma once

#include <cstdint>
#include <string>

class joystick_input {
 public:
  static constexpr int max_devices = 8;
  static constexpr int action_slots = 64;
  static constexpr int axis_count = 7;  // X, Y, Z, slider, X rotation, Y rotation, Z rotation

  joystick_input();

  // The default scheme: buttons 1..8 of device 0 on the first eight button actions, no axes,
  // every scale 1, and the action names and repeat intervals.
  void reset_actions();
  // The product name of a connected device; false (and "") when there is none.
  bool device_name(int index, std::string& name) const;

  std::int32_t device_count = 0;
  char device_names[max_devices][260] = {};  // product names of the connected devices
  std::int32_t axis_action_count = 22;
  std::int32_t button_action_count = 54;
  std::uint16_t axis_present[max_devices] = {};
  std::uint16_t axis_enabled[max_devices] = {};
  std::uint16_t action_axis[action_slots] = {};    // device x 256 + axis number (1..7), 0 unbound
  std::uint16_t action_button[action_slots] = {};  // device x 256 + button + 1, 0 unbound
  char button_action_names[action_slots][40] = {};
  char axis_action_names[action_slots][40] = {};
  std::int32_t repeat_ms[action_slots] = {};
  float axis_values[max_devices][axis_count] = {};
  float axis_scales[max_devices][axis_count] = {};
  std::uint8_t active = 0;
  std::uint8_t acquired = 0;
  float dead_zone = 0.0f;
  std::uint8_t axis_action_driven[32] = {};
  float axis_action_values[32] = {};
  std::uint8_t tracking = 0;
  std::uint8_t use_head_tracker = 1;
  char tracker_version[120] = {};
};

extern joystick_input joysticks;
