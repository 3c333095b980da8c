// The controller record: its default scheme, and starting, acquiring and releasing the
// controllers with the default mapping of the first one.
#include "app/joystick_input.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "app/d3d_app.h"

namespace {

// Sets up the tables that turn controller axes and buttons into program actions, and manages the
// devices behind them. The constructor fills the tables with a default scheme. init() then finds
// the controllers, records their names and axes, binds the first one's axes and acquires the
// devices. From then on the per-frame pass reads through poll_device() and looks up the bindings
// made here. release() empties the device records and stops the head tracker, but leaves the
// bindings as they are.
constexpr const char* axis_names[] = {
    "Ailerons",       "Elevator",        "Engine",          "Rudder",        "Engine Mixture",
    "Prop Pitch",     "Right Engine",    "Left Engine",     "Para Right Brake",
    "Para Left Brake", "Bow Thruster",   "Stern Thruster",  "Boat Main Sail", "Boat Jib Sail",
    "Wheel Brakes",   "Spoilers",        "Flaps",           "Weight Shift",  "Speed Bar",
    "JetBucket",      "Right Azipod",    "Left Azipod"};

struct button_action_entry {
  const char* name;
  int repeat_ms;
};

constexpr button_action_entry button_actions[] = {
    {"FIRE", 16},           {"WEAPONS", 300},       {"HUD", 300},           {"TRIM", 100},
    {"MAP", 300},           {"BORESIGHT", 300},     {"BRAKES", 16},         {"GEAR", 300},
    {"GPS", 300},           {"KEYS", 300},          {"CABLE", 300},         {"LIGHTS", 300},
    {"FLAPS UP", 300},      {"FLAPS DOWN", 300},    {"SPOILERS UP", 300},   {"SPOILERS DOWN", 300},
    {"AUTO PILOT", 300},    {"AP SETTINGS", 300},   {"ENGINE", 300},        {"THROTTLE UP", 100},
    {"THROTTLE DOWN", 100}, {"PROP PITCH UP", 100}, {"PROP PITCH DN", 100}, {"MIXTURE RICH", 100},
    {"MIXTURE LEAN", 100},  {"REVERSE", 300},       {"BALLAST FILL", 16},   {"BALLAST EMPTY", 16},
    {"TRIM UP", 100},       {"TRIM DOWN", 100},     {"HORN", 300},          {"DOCK", 300},
    {"ANCHOR", 300},        {"UNDOCK", 300},        {"PANEL", 300},         {"COMPASS", 300},
    {"TELESCOPE", 300},     {"ECHO", 300},          {"MA RADAR", 300},      {"AV RADAR", 300},
    {"BOW THR LEFT", 16},   {"BOW THR RIGHT", 16},  {"AFT THR LEFT", 16},   {"AFT THR RIGHT", 16},
    {"RUDDER LEFT", 100},   {"RUDDER RIGHT", 100},  {"CAMERA LEFT", 40},    {"CAMERA RIGHT", 40},
    {"CAMERA UP", 40},      {"CAMERA DOWN", 40},    {"CAMERA ZOOM", 16},    {"CAMERA UNZOOM", 16},
    {"CAMERA RESET", 100},  {"NIGHT VISION", 300}};

// The tables are matched to the enums by position alone. These checks catch an entry added on one
// side only, but not two entries swapped, which would silently mislabel actions.
static_assert(sizeof axis_names / sizeof axis_names[0] == 22);
static_assert(sizeof button_actions / sizeof button_actions[0] == 54);
static_assert(joystick_input::axis_left_azipod == 21);
static_assert(joystick_input::action_night_vision == 53);

}  // namespace

joystick_input::joystick_input() { reset_actions(); }

void joystick_input::reset_actions() {
  std::memset(axis_enabled, 0, sizeof axis_enabled);
  std::memset(action_axis, 0, sizeof action_axis);
  std::memset(action_button, 0, sizeof action_button);
  std::memset(button_action_names, 0, sizeof button_action_names);
  std::memset(axis_action_names, 0, sizeof axis_action_names);
  std::memset(repeat_ms, 0, sizeof repeat_ms);
  std::memset(axis_values, 0, sizeof axis_values);
  // Slots 0 to 7 get codes 1 to 8. Slot 7, GEAR, holds 8, which read_buttons() produces for device
  // 0, button 7: 0 * 256 + 7 + 1.
  for (int i = 0; i < 8; ++i) action_button[i] = static_cast<std::uint16_t>(i + 1);
  for (auto& device : axis_scales) {
    // read_axes() multiplies each reading by its scale, so a scale left at 0 would let the axis
    // sink to rest whatever the stick does.
    for (float& scale : device) scale = 1.0f;
  }
  // Counting restarts from 0, so a repeated reset rewrites the same slots instead of running past
  // them. map_axes() uses the result as its loop bound.
  axis_action_count = 0;
  for (const char* name : axis_names) {
    std::snprintf(axis_action_names[axis_action_count++], 40, "%s", name);
  }
  button_action_count = 0;
  for (const button_action_entry& a : button_actions) {
    // Stored padded with blanks to 14 characters, as the joystick window lists them.
    std::snprintf(button_action_names[button_action_count], 40, "%-14s", a.name);
    repeat_ms[button_action_count++] = a.repeat_ms;
  }
}

bool joystick_input::device_name(int index, std::string& name) const {
  name.clear();
  if (index < 0 || index >= device_count) return false;
  name = device_names[index];
  return true;
}

platform::os::hresult joystick_input::init() {
  // Comes before the controller search, so head tracking can run even when the search below ends
  // in e_fail.
  start_trackir();
  device_count = 0;
  std::memset(device_names, 0, sizeof device_names);
  std::memset(axis_present, 0, sizeof axis_present);
  // Capped at max_devices because the count bounds every loop over the per-device arrays. If the
  // layer fails to start, the 0 set above stands.
  if (controllers_.init()) device_count = std::min(controllers_.device_count(), max_devices);
  if (device_count == 0) {
    app.use_joystick = 0;
    return platform::os::e_fail;
  }
  for (int d = 0; d < device_count; ++d) {
    std::snprintf(device_names[d], sizeof device_names[d], "%s",
                  controllers_.device_name(d).c_str());
    axis_present[d] = controllers_.axis_present(d);
  }
  // Needs the axis sets gathered in the loop above. It also clears all axis bindings, so a scheme
  // has to be loaded after init() to last.
  default_axes();
  acquire(true);
  return platform::os::s_ok;
}

void joystick_input::default_axes() {
  std::copy(std::begin(axis_present), std::end(axis_present), std::begin(axis_enabled));
  // 0 means unbound, and map_axes() skips it, so an action whose axis is missing below stays
  // undriven.
  std::fill(std::begin(action_axis), std::end(action_axis), 0);
  // The first controller's stick flies, its throttle or slider drives the engine, and its
  // twist steers the rudder.
  const std::uint16_t first = axis_present[0];
  const auto has = [first](int axis) { return (first & joystick_axes::bit(axis)) != 0; };
  using namespace joystick_axes;
  if (has(x)) action_axis[axis_ailerons] = x;
  if (has(y)) action_axis[axis_elevator] = y;
  // For device 0 the axis number is the whole code. A controller with only X, Y and slider has the
  // set 1 + 2 + 64 = 67, giving ailerons 1, elevator 2, engine 7 and the rudder unbound.
  if (has(z) || has(slider)) action_axis[axis_engine] = has(z) ? z : slider;
  if (has(rz) || has(rx)) action_axis[axis_rudder] = has(rz) ? rz : rx;
}

void joystick_input::acquire(bool on) {
  controllers_.acquire(on);
  // Read back from the layer rather than taken from the argument, since update() reads devices
  // only while this is set.
  acquired = controllers_.acquired();
}

bool joystick_input::poll_device(int index) {
  // The range test must come first, as it guards the index into states. A false result makes
  // update() skip the device for that frame.
  return index >= 0 && index < device_count && controllers_.poll(index, states[index]);
}

void joystick_input::release() {
  controllers_.release();
  // With the count at 0, poll_device() and device_name() refuse every index and save_scheme()
  // writes nothing.
  device_count = 0;
  acquired = 0;
  std::memset(device_names, 0, sizeof device_names);
  std::memset(axis_present, 0, sizeof axis_present);
  std::fill(std::begin(states), std::end(states), platform::input::joystick_state{});
  stop_trackir();
}
