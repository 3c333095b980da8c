// Controller access over SDL's joystick interface: enumeration and capabilities, acquiring by
// opening and closing the devices, and polling into joystick_state with the axes rescaled and
// the hat turned into an angle.
#include "platform/input/joysticks.h"

#include <SDL.h>

#include <algorithm>
#include <utility>

namespace platform::input {

struct joysticks::device {
  SDL_Joystick* handle = nullptr;
  SDL_JoystickID instance = -1;
  SDL_JoystickGUID guid = {};
  std::string name;
  std::uint16_t axis_present = 0;
  int axes = 0;
  int buttons = 0;
  bool hat = false;
};

namespace {

// SDL's -32768..32767 onto -1000..1000, rounded, so that rest (0) stays exactly 0.
std::int32_t scale_axis(Sint16 raw) {
  return (std::int32_t(raw + 32768) * 2000 + 32767) / 65535 - 1000;
}

// SDL's hat bits (up 1, right 2, down 4, left 8) as hundredths of a degree clockwise from
// north; the centre and impossible combinations read as centred.
std::uint32_t hat_angle(Uint8 bits) {
  constexpr std::uint32_t c = hat_centred;
  static constexpr std::uint32_t angles[16] = {
      c,     0,     9000, 4500, 18000, c, 13500, c,  // -, U, R, RU, D, UD, RD, URD
      27000, 31500, c,    c,    22500, c, c,     c,  // L, LU, LR, LUR, LD, LUD, LRD, all
  };
  return angles[bits & 15];
}

void read_caps(SDL_Joystick* handle, int& axes, int& buttons, bool& hat) {
  axes = std::clamp(SDL_JoystickNumAxes(handle), 0, axis_count);
  buttons = std::clamp(SDL_JoystickNumButtons(handle), 0, max_buttons);
  hat = SDL_JoystickNumHats(handle) > 0;
}

}  // namespace

joysticks::joysticks() = default;

joysticks::~joysticks() {
  release();
}

bool joysticks::init() {
  if (started_) return true;
  if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) return false;
  started_ = true;
  // Input is read by update(), not through the event queue, which nobody would drain.
  SDL_JoystickEventState(SDL_IGNORE);
  const int attached = SDL_NumJoysticks();
  for (int i = 0; i < attached && int(devices_.size()) < max_devices; ++i) {
    SDL_Joystick* handle = SDL_JoystickOpen(i);
    if (!handle) continue;
    device d;
    d.handle = handle;
    d.instance = SDL_JoystickInstanceID(handle);
    d.guid = SDL_JoystickGetGUID(handle);
    const char* name = SDL_JoystickName(handle);
    d.name = name ? name : "";
    read_caps(handle, d.axes, d.buttons, d.hat);
    d.axis_present = std::uint16_t(((1u << d.axes) - 1u) | (d.hat ? has_hat : 0u));
    devices_.push_back(std::move(d));
  }
  acquired_ = true;
  return true;
}

void joysticks::release() {
  // After SDL itself has shut down the handles are gone already.
  if (started_ && SDL_WasInit(SDL_INIT_JOYSTICK)) {
    for (device& d : devices_) {
      if (d.handle) SDL_JoystickClose(d.handle);
    }
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
  }
  devices_.clear();
  started_ = false;
  acquired_ = false;
}

int joysticks::device_count() const {
  return int(devices_.size());
}

const std::string& joysticks::device_name(int index) const {
  static const std::string none;
  return index >= 0 && index < device_count() ? devices_[index].name : none;
}

std::uint16_t joysticks::axis_present(int index) const {
  return index >= 0 && index < device_count() ? devices_[index].axis_present : 0;
}

int joysticks::button_count(int index) const {
  return index >= 0 && index < device_count() ? devices_[index].buttons : 0;
}

bool joysticks::reopen(device& d) {
  if (d.handle && SDL_JoystickGetAttached(d.handle)) return true;
  if (d.handle) SDL_JoystickClose(d.handle);
  d.handle = nullptr;
  // The same device if it is still there, else the first of the same model no other slot has.
  int found = -1;
  const int attached = SDL_NumJoysticks();
  for (int i = 0; i < attached && found < 0; ++i) {
    if (SDL_JoystickGetDeviceInstanceID(i) == d.instance) found = i;
  }
  for (int i = 0; i < attached && found < 0; ++i) {
    const SDL_JoystickID instance = SDL_JoystickGetDeviceInstanceID(i);
    const SDL_JoystickGUID guid = SDL_JoystickGetDeviceGUID(i);
    const bool taken = std::any_of(devices_.begin(), devices_.end(), [&](const device& other) {
      return &other != &d && other.instance == instance;
    });
    if (!taken && SDL_memcmp(&guid, &d.guid, sizeof guid) == 0) found = i;
  }
  if (found < 0) return false;
  d.handle = SDL_JoystickOpen(found);
  if (!d.handle) return false;
  d.instance = SDL_JoystickInstanceID(d.handle);
  read_caps(d.handle, d.axes, d.buttons, d.hat);
  return true;
}

void joysticks::acquire(bool on) {
  if (!started_) return;
  for (device& d : devices_) {
    if (on) {
      reopen(d);
    } else if (d.handle) {
      SDL_JoystickClose(d.handle);
      d.handle = nullptr;
    }
  }
  acquired_ = on;
}

void joysticks::update() {
  if (acquired_) SDL_JoystickUpdate();
}

bool joysticks::poll(int index, joystick_state& state) {
  if (!acquired_ || index < 0 || index >= device_count()) return false;
  device& d = devices_[index];
  if (!d.handle || !SDL_JoystickGetAttached(d.handle)) {
    reopen(d);
    return false;
  }
  for (int a = 0; a < axis_count; ++a) {
    state.axes[a] = a < d.axes ? scale_axis(SDL_JoystickGetAxis(d.handle, a)) : 0;
  }
  state.hat = d.hat ? hat_angle(SDL_JoystickGetHat(d.handle, 0)) : hat_centred;
  state.buttons = 0;
  for (int b = 0; b < d.buttons; ++b) {
    if (SDL_JoystickGetButton(d.handle, b)) state.buttons |= 1u << b;
  }
  return true;
}

}  // namespace platform::input
