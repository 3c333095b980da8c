// The headless device of the tests.
#include "support/headless_device.h"

#include <cstdlib>

#include "app/d3d_app.h"
#include "platform/gfx/device.h"

namespace test_support {

namespace gfx = platform::gfx;
namespace os = platform::os;

os::window* open_headless_device(int width, int height, const char* title) {
  // Must come before init_windows, since SDL reads the variable when its video system starts; the
  // final 1 replaces a value already in the environment.
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  if (!os::init_windows()) return nullptr;
  os::window_desc d;
  d.title = title;
  d.width = width;
  d.height = height;
  d.hidden_frame = true;
  os::window* window = os::create_window(d);
  if (!window) return nullptr;
  gfx::present_parameters params;
  // The device presents into this window, so the window has to exist first.
  params.device_window = window;
  params.auto_depth_stencil_format = gfx::format::d24s8;
  if (gfx::device::create(0, gfx::device_type::software, window, params, app.device) != os::s_ok) {
    return nullptr;
  }
  return window;
}

}  // namespace test_support
