// The four settings windows, which share one row of tabs ("Video", "Sound", "Axes",
// "Buttons"): "Video properties" (display adapter and mode, graphic quality, depth buffer,
// windowed rendering, anti-aliasing and the external windows), "Sound properties" (volumes,
// switches, tries and voices), "Joystick properties" (the axes of each controller, their gains,
// directions and functions, the dead zone, the hat or head tracker, schemes, and a live monitor
// of the axis functions) and "Joystick buttons" (button actions assigned by pressing a button).
#pragma once

#include <string>
#include <vector>

#include "platform/os/displays.h"

class gui;
class gui_window;

void video_properties_handler(gui_window* window, int event);
void sound_properties_handler(gui_window* window, int event);
void joystick_properties_handler(gui_window* window, int event);
void joystick_buttons_handler(gui_window* window, int event);

// Binds the four windows to their names in the GUI record, where those are still null.
void install_settings_windows(gui& g);

// Where "Video properties" reads the adapters and their modes: the platform's displays, or a
// test's fixture in their place.
struct video_display_source {
  int (*adapter_count)() = platform::os::adapter_count;
  std::string (*adapter_name)(int adapter) = platform::os::adapter_name;
  std::vector<platform::os::mode_entry> (*list_modes)(int adapter) = platform::os::list_modes;
  bool (*desktop_mode)(int adapter, platform::os::display_mode& out) = platform::os::desktop_mode;
};
extern video_display_source video_displays;
