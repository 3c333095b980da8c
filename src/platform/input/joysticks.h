// Game controllers read through SDL's joystick interface: raw axes, buttons and the first hat
// of up to eight devices, in the ranges the controller code works with (axes -1000..1000, the
// hat in hundredths of a degree). Only SDL's joystick subsystem is started here, never video.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform::input {

constexpr int max_devices = 8;
constexpr int max_buttons = 32;
constexpr int axis_count = 7;

// Indices of joystick_state::axes: SDL's axes 0..6 in this order.
enum axis_index : int { axis_x, axis_y, axis_z, axis_rx, axis_ry, axis_rz, axis_slider };

// Bits of axis_present: what a device has.
constexpr std::uint16_t has_x = 1;
constexpr std::uint16_t has_y = 2;
constexpr std::uint16_t has_z = 4;
constexpr std::uint16_t has_rx = 8;
constexpr std::uint16_t has_ry = 16;
constexpr std::uint16_t has_rz = 32;
constexpr std::uint16_t has_slider = 64;
constexpr std::uint16_t has_hat = 128;

constexpr std::int32_t axis_min = -1000;
constexpr std::int32_t axis_max = 1000;
// The hat reading when centred; every direction reads at most 36000.
constexpr std::uint32_t hat_centred = 0xFFFFFFFFu;

// One device's input at the last update.
struct joystick_state {
  std::int32_t axes[axis_count] = {};  // by axis_index, axis_min..axis_max; 0 for absent axes
  std::uint32_t hat = hat_centred;     // hundredths of a degree clockwise from north
  std::uint32_t buttons = 0;           // bit b set while button b is down

  bool button_down(int b) const { return (buttons >> b) & 1u; }
};

// The controllers attached when init ran. Without a joystick subsystem this is the null form:
// no devices, and every poll fails.
class joysticks {
 public:
  joysticks();
  joysticks(const joysticks&) = delete;
  joysticks& operator=(const joysticks&) = delete;
  ~joysticks();

  // Starts the joystick subsystem and opens up to max_devices controllers in SDL's order; the
  // devices start acquired. False when the subsystem cannot start.
  bool init();
  // Closes the devices and stops the subsystem; call before SDL shuts down.
  void release();

  bool available() const { return started_; }
  int device_count() const;
  // The product name SDL reports, or "" when there is no such device.
  const std::string& device_name(int index) const;
  // The has_* bits of the device's axes and hat; 0 when there is no such device.
  std::uint16_t axis_present(int index) const;
  // Buttons that are read, at most max_buttons.
  int button_count(int index) const;

  // On: opens every device again (the same one, or one of the same model plugged in again);
  // off: closes them so nothing is read while the program is inactive.
  void acquire(bool on);
  bool acquired() const { return acquired_; }

  // Takes in the devices' latest input from the system; once a frame, before poll.
  void update();
  // Fills `state` with the device's input. False when not acquired, or when the device has
  // gone; it is then looked for again, and read again once it is back.
  bool poll(int index, joystick_state& state);

 private:
  struct device;
  bool reopen(device& d);

  std::vector<device> devices_;
  bool started_ = false;
  bool acquired_ = false;
};

}  // namespace platform::input
