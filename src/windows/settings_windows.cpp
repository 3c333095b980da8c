// Binds the settings windows to their names.
#include "windows/settings_windows.h"

#include "app/gui.h"

// Enters each settings window's handler in the GUI record's table under its name, but only where
// the entry is still null, so a handler bound earlier stays and a repeated call changes nothing.
void install_settings_windows(gui& g) {
  const struct {
    gui_handler_name name;
    gui_handler handler;
  } windows[] = {{video_properties_handler_slot, video_properties_handler},
                 {sound_properties_handler_slot, sound_properties_handler},
                 {joystick_properties_handler_slot, joystick_properties_handler},
                 {joystick_buttons_handler_slot, joystick_buttons_handler}};
  for (const auto& w : windows)
    if (!g.hooks.handlers[w.name]) g.hooks.handlers[w.name] = w.handler;
}
