// Software controllers over SDL's virtual joysticks. Each holds a reference on the joystick
// subsystem, so a joysticks::release in between does not take its device away.
#include "platform/input/virtual_joystick.h"

#include <SDL.h>

#include <algorithm>

#include "platform/input/joysticks.h"

namespace platform::input {

virtual_joystick::virtual_joystick(const char* name, int axes, int buttons, int hats) {
  if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) return;
  started_ = true;
  SDL_VirtualJoystickDesc desc = {};
  desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
  desc.type = SDL_JOYSTICK_TYPE_FLIGHT_STICK;
  desc.naxes = Uint16(std::clamp(axes, 0, 255));
  desc.nbuttons = Uint16(std::clamp(buttons, 0, 255));
  desc.nhats = Uint16(std::clamp(hats, 0, 255));
  desc.name = name;
  const int index = SDL_JoystickAttachVirtualEx(&desc);
  if (index >= 0) handle_ = SDL_JoystickOpen(index);
}

virtual_joystick::~virtual_joystick() {
  if (handle_) {
    const SDL_JoystickID instance = SDL_JoystickInstanceID(handle_);
    SDL_JoystickClose(handle_);
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
      if (SDL_JoystickGetDeviceInstanceID(i) == instance) SDL_JoystickDetachVirtual(i);
    }
  }
  if (started_) SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
}

void virtual_joystick::set_axis(int axis, int value) {
  // The inverse of the layer's rescaling, exact for every value in range.
  const int v = std::clamp(value, int(axis_min), int(axis_max));
  const int raw = ((v + 1000) * 65535 + 1000) / 2000 - 32768;
  if (handle_) SDL_JoystickSetVirtualAxis(handle_, axis, Sint16(raw));
}

void virtual_joystick::set_button(int button, bool down) {
  if (handle_) SDL_JoystickSetVirtualButton(handle_, button, down ? SDL_PRESSED : SDL_RELEASED);
}

void virtual_joystick::set_hat(int hat, std::uint8_t directions) {
  // Our direction bits are SDL's.
  static_assert(hat_up == SDL_HAT_UP && hat_right == SDL_HAT_RIGHT && hat_down == SDL_HAT_DOWN &&
                hat_left == SDL_HAT_LEFT);
  if (handle_) SDL_JoystickSetVirtualHat(handle_, hat, directions);
}

}  // namespace platform::input
