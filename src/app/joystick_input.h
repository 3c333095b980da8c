// The controller record: the assignment of controller axes and buttons to the program's axis
// and button actions (a joystick scheme), the smoothed axis values and the action tables, and
// the head tracker read in the same per-frame pass. One global instance, `joysticks`.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/input/head_tracker.h"
#include "platform/input/joysticks.h"
#include "platform/os/result.h"

// Where each controller axis lives in the record. Axis numbers 1..7 (X, Y, Z, X rotation,
// Y rotation, Z rotation, slider) are also the layer's axis indices plus one and the bit
// positions of the axis sets plus one.
namespace joystick_axes {

constexpr int count = 7;
enum number : int { x = 1, y, z, rx, ry, rz, slider };
// Index into a device's axis_values and axis_scales, by axis number - 1: the slider is kept
// fourth.
constexpr int value_index[count] = {0, 1, 2, 4, 5, 6, 3};

constexpr unsigned bit(int axis_number) {
  return 1u << (axis_number - 1);
}

}  // namespace joystick_axes

class joystick_input {
 public:
  static constexpr int max_devices = 8;
  static constexpr int action_slots = 64;
  static constexpr int axis_count = 7;  // X, Y, Z, slider, X rotation, Y rotation, Z rotation
  static constexpr int axis_action_slots = 32;
  static constexpr int max_buttons = 32;
  static constexpr int no_action = -1;  // dispatch_action: nothing ran
  // The identifier the program registers under with the head tracker's software.
  static constexpr std::uint16_t trackir_profile_id = 13302;

  // Axis actions (indices of action_axis), in the order of their names.
  enum axis_action : int {
    axis_ailerons,
    axis_elevator,
    axis_engine,
    axis_rudder,
    axis_engine_mixture,
    axis_prop_pitch,
    axis_right_engine,
    axis_left_engine,
    axis_para_right_brake,
    axis_para_left_brake,
    axis_bow_thruster,
    axis_stern_thruster,
    axis_boat_main_sail,
    axis_boat_jib_sail,
    axis_wheel_brakes,
    axis_spoilers,
    axis_flaps,
    axis_weight_shift,
    axis_speed_bar,
    axis_jet_bucket,
    axis_right_azipod,
    axis_left_azipod
  };
  // Button actions (slots of action_button), in the order of their names.
  enum button_action : int {
    action_fire,
    action_weapons,
    action_hud,
    action_trim,
    action_map,
    action_boresight,
    action_brakes,
    action_gear,
    action_gps,
    action_keys,
    action_cable,
    action_lights,
    action_flaps_up,
    action_flaps_down,
    action_spoilers_up,
    action_spoilers_down,
    action_auto_pilot,
    action_ap_settings,
    action_engine,
    action_throttle_up,
    action_throttle_down,
    action_prop_pitch_up,
    action_prop_pitch_down,
    action_mixture_rich,
    action_mixture_lean,
    action_reverse,
    action_ballast_fill,
    action_ballast_empty,
    action_trim_up,
    action_trim_down,
    action_horn,
    action_dock,
    action_anchor,
    action_undock,
    action_panel,
    action_compass,
    action_telescope,
    action_echo,
    action_marine_radar,
    action_air_radar,
    action_bow_thruster_left,
    action_bow_thruster_right,
    action_aft_thruster_left,
    action_aft_thruster_right,
    action_rudder_left,
    action_rudder_right,
    action_camera_left,
    action_camera_right,
    action_camera_up,
    action_camera_down,
    action_camera_zoom,
    action_camera_unzoom,
    action_camera_reset,
    action_night_vision
  };

  joystick_input();

  // The default scheme: buttons 1..8 of device 0 on the first eight button actions, no axes,
  // every scale 1, and the action names and repeat intervals.
  void reset_actions();
  // The product name of a connected device; false (and "") when there is none.
  // Stores one device's axis group as the scheme files and the settings file give it: the
  // enabled axes and the seven scales by axis number (X, Y, Z, X/Y/Z rotation, slider).
  void store_axis_group(int device, std::uint16_t enabled, const float (&by_axis_number)[axis_count]);
  bool device_name(int index, std::string& name) const;

  // Start-up: the head tracker, then the controllers with the default axes.
  // Without a controller, e_fail and [use_joystick] is switched off.
  platform::os::hresult init();
  // The default axes: every connected controller's axes in use, and of the first controller
  // the stick on the ailerons and the elevator, the throttle (else the slider) on the engine
  // and the twist (else the X rotation) on the rudder; no other axis action is bound.
  void default_axes();
  // Reads the devices again (on) or stops reading them (off), with the window's activation.
  void acquire(bool on);
  // Reads device `index` into `states`; false when it cannot be read this frame.
  bool poll_device(int index);
  // The per-frame pass: axes, buttons into actions, the hat and the head tracker turning the
  // two view angles (radians), then the axis actions.
  void update(float& pitch, float& yaw, bool camera_attached);
  // Fills axis_action_driven and axis_action_values from the smoothed axes.
  void map_axes();
  // Runs the action bound to a button code (device x 256 + button + 1) whose repeat interval
  // is below `elapsed_ms`, the time since the last dispatched action: the current vehicle's
  // part, then the scene's. The slot that ran, or no_action.
  int dispatch_action(std::uint16_t code, std::uint32_t elapsed_ms);
  // Shutdown: the devices and the head tracker.
  void release();

  // Scheme files. The file of a scheme name: "defaults.cfg" for an empty name, else the name
  // with ".cfg"; false for a name that is not a single path component.
  static bool scheme_path(std::string_view name, std::string& path);
  // Applies a scheme file; true when its controllers are the connected ones, so that its
  // tables (those that are readable) were taken.
  bool load_scheme(std::string_view path);
  bool apply_scheme(std::string_view text);
  // Writes the scheme. With no controller connected there is nothing to save: the file is left
  // as it was and the log says so. Only a plain file is read or replaced.
  bool save_scheme(std::string_view path) const;
  std::string scheme_text() const;

  // The head tracker: started by init, read by update, stopped by release.
  void start_trackir();
  void poll_trackir(float& yaw, float& pitch);
  void stop_trackir();

  std::int32_t device_count = 0;
  char device_names[max_devices][260] = {};  // product names of the connected devices
  std::int32_t axis_action_count = 22;
  std::int32_t button_action_count = 54;
  std::uint16_t axis_present[max_devices] = {};
  std::uint16_t axis_enabled[max_devices] = {};
  std::uint16_t action_axis[action_slots] = {};    // device x 256 + axis number (1..7), 0 unbound
  std::uint16_t action_button[action_slots] = {};  // device x 256 + button + 1, 0 unbound
  platform::input::joystick_state states[max_devices] = {};  // last state read
  char button_action_names[action_slots][40] = {};
  char axis_action_names[action_slots][40] = {};
  std::int32_t repeat_ms[action_slots] = {};
  float axis_values[max_devices][axis_count] = {};
  float axis_scales[max_devices][axis_count] = {};
  std::uint8_t active = 0;
  std::uint8_t acquired = 0;
  float dead_zone = 0.0f;
  std::uint8_t axis_action_driven[axis_action_slots] = {};
  float axis_action_values[axis_action_slots] = {};
  std::uint8_t tracking = 0;
  std::uint8_t use_head_tracker = 1;
  char tracker_version[120] = {};
  std::uint32_t last_action_ms = 0;  // clock at the last dispatched action, of any button

 private:
  void read_axes(int device);
  void read_buttons(int device);
  void turn_with_hat(int device, float& pitch, float& yaw) const;

  platform::input::joysticks controllers_;
  platform::input::head_tracker tracker_;
};

extern joystick_input joysticks;
