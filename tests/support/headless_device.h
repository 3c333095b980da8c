// The application's device on a hidden, frameless window of SDL's offscreen driver, for tests
// that draw and read pixels back without starting the whole program.
#pragma once

#include "platform/os/messages.h"

namespace test_support {

// Opens the window system on the offscreen driver, a width x height window and the software
// device in app.device (with a stencil buffer); null when either cannot be made.
platform::os::window* open_headless_device(int width, int height, const char* title);

}  // namespace test_support
