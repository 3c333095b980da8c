// Binds the cockpit's windows to their names in the GUI record.
#include "cockpit/windows/cockpit_windows.h"

#include "app/gui.h"
#include "cockpit/windows/navigation_windows.h"
#include "cockpit/windows/vehicle_panels.h"

void install_cockpit_windows(gui& g) {
  const struct {
    gui_handler_name name;
    gui_handler handler;
  } windows[] = {{navigation_settings_handler_slot, navigation_settings_handler},
                 {lights_panel_handler_slot, lights_panel_handler},
                 {sails_panel_handler_slot, sails_panel_handler},
                 {vehicle_parts_handler_slot, vehicle_parts_handler},
                 {vehicle_views_handler_slot, vehicle_views_handler}};
  for (const auto& w : windows)
    if (!g.hooks.handlers[w.name]) g.hooks.handlers[w.name] = w.handler;
}
