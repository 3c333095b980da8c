// Binds the cockpit's windows to their names in the GUI record.
#include "cockpit/windows/cockpit_windows.h"

#include "app/gui.h"
#include "cockpit/windows/echo_sound.h"
#include "cockpit/windows/gps_window.h"
#include "cockpit/windows/navigation_windows.h"
#include "cockpit/windows/telescope.h"
#include "cockpit/windows/vehicle_panels.h"

// A window that is not in this list yet leaves its name's handler null: a panel's window
// instrument of its role then finds no handler under its name and shows no window.
void install_cockpit_windows(gui& g) {
  const struct {
    gui_handler_name name;
    gui_handler handler;
  } windows[] = {{navigation_settings_handler_slot, navigation_settings_handler},
                 {lights_panel_handler_slot, lights_panel_handler},
                 {sails_panel_handler_slot, sails_panel_handler},
                 {vehicle_parts_handler_slot, vehicle_parts_handler},
                 {vehicle_views_handler_slot, vehicle_views_handler},
                 {gps_map_handler_slot, gps_map_handler},
                 {telescope_handler_slot, telescope_handler},
                 {echo_sound_handler_slot, echo_sound_handler}};
  for (const auto& w : windows)
    if (!g.hooks.handlers[w.name]) g.hooks.handlers[w.name] = w.handler;
}
