// A controller made in software: attached, it is enumerated and read through `joysticks` like
// a plugged-in device. The controller code's tests drive it, since only this layer may reach
// SDL, whose virtual joysticks it wraps.
#pragma once

#include <cstdint>

struct _SDL_Joystick;  // SDL's device handle

namespace platform::input {

// Directions of set_hat, combinable (up | right is north-east).
constexpr std::uint8_t hat_up = 1;
constexpr std::uint8_t hat_right = 2;
constexpr std::uint8_t hat_down = 4;
constexpr std::uint8_t hat_left = 8;

class virtual_joystick {
 public:
  // Attaches a device with the given name and numbers of axes, buttons and hats; it is seen
  // by every joysticks::init that runs while it is attached.
  virtual_joystick(const char* name, int axes, int buttons, int hats);
  virtual_joystick(const virtual_joystick&) = delete;
  virtual_joystick& operator=(const virtual_joystick&) = delete;
  ~virtual_joystick();

  bool attached() const { return handle_ != nullptr; }
  // An axis position as joysticks reads it back, axis_min..axis_max.
  void set_axis(int axis, int value);
  void set_button(int button, bool down);
  void set_hat(int hat, std::uint8_t directions);

 private:
  _SDL_Joystick* handle_ = nullptr;
  bool started_ = false;
};

}  // namespace platform::input
