// What the options windows share, and their binding to their names.
#include "windows/options_windows.h"

#include "app/gui.h"
#include "windows/options_windows_local.h"

// Fills the GUI record's handler table from a list of name and handler pairs, leaving a name that
// already has a handler as it is, and gives the options windows their common frame first and their
// common tabs last.
void install_options_windows(gui& g) {
  const struct {
    gui_handler_name name;
    gui_handler handler;
  } windows[] = {{water_settings_handler_slot, water_settings_handler},
                 {land_settings_handler_slot, land_settings_handler},
                 {atmospheric_settings_handler_slot, atmospheric_settings_handler},
                 {vehicle_options_handler_slot, vehicle_options_handler},
                 {vehicle_options_other_handler_slot, vehicle_options_other_handler}};
  for (const auto& w : windows)
    if (!g.hooks.handlers[w.name]) g.hooks.handlers[w.name] = w.handler;
}

void create_options_window(gui_window* w, const char* title) {
  w->clear();
  w->visible = true;
  w->create(-0.89f, -0.83f, 0.89f, 0.91f, window_framed);
  w->set_title(title);
}

// Slots from first_slot on go to the tabs, so a window's own controls need slots outside that run.
void finish_options_window(gui_window* w, int first_slot) {
  add_tab_strip(w, options_tab_strip, options_tabs_y1, options_tabs_y2, first_slot);
  fit_to_screen(w);
}
