// The main window's size and mode.
#include "app/d3d_app.h"
#include "platform/os/dialogs.h"
#include "platform/os/messages.h"

namespace os = platform::os;

// The work size is what the adapter's work area leaves after a frame on both sides and one
// caption. A window size already above zero is kept; show_main_window compares against these
// values, so they must be measured first.
void d3d_app::measure_work_area() {
  const os::rect work = os::work_area(static_cast<int>(adapter));
  work_width = (work.right - work.left) - 2 * os::frame_width();
  work_height = (work.bottom - work.top) - 2 * os::frame_width() - os::caption_height();
  if (window_width <= 0) window_width = work_width;
  if (window_height <= 0) window_height = work_height;
}

void d3d_app::show_main_window() {
  if (window_mode == 0) {
    windowed = 0;
    display_mode.width = window_width;
    display_mode.height = window_height;
    apply_window_mode();
    return;
  }
  if (window_mode >= 2) {
    os::show_window(main_window, os::show_mode::maximized);
    return;
  }
  windowed = 1;
  // A size of 0 or less takes the work area, so the margins below cannot overflow.
  if (window_width <= 0) window_width = work_width;
  if (window_height <= 0) window_height = work_height;
  // Both directions must reach the work area to maximize. A window too large in only one gets a
  // negative margin there, which the checks below turn into the full work size.
  if (window_width >= work_width && window_height >= work_height) {
    os::show_window(main_window, os::show_mode::maximized);
    return;
  }
  // A margin below 50 pixels gives the window the whole work area in that direction.
  constexpr int min_margin = 50;
  // With a work width of 1900, a window 1820 wide has a margin of 40 and widens to 1900 at x 0,
  // while one 1700 wide stays centred at x 100.
  int x = (work_width - window_width) / 2;
  int y = (work_height - window_height) / 2;
  if (x < min_margin) x = 0, window_width = work_width;
  if (y < min_margin) y = 0, window_height = work_height;
  const os::rect work = os::work_area(static_cast<int>(adapter));
  os::set_window_rect(main_window, work.left + x, work.top + y, window_width, window_height);
  os::show_window(main_window, os::show_mode::normal);
}

// Only stores the choice; without one it returns false and leaves every setting as it was.
bool d3d_app::quick_start_dialog() {
  os::quick_start_choice current;
  current.adapter = adapter;
  current.device_type = device_type;
  current.windowed = windowed;
  current.behaviour = behaviour_flags;
  current.mode = display_mode;
  const auto choice = os::run_quick_start_dialog(os::adapters_from_displays(), current);
  if (!choice) return false;
  adapter = choice->adapter;
  device_type = choice->device_type;
  windowed = choice->windowed;
  behaviour_flags = choice->behaviour;
  display_mode = choice->mode;
  return true;
}
