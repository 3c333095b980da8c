// Binds the application windows to their names in the GUI record.
#include "windows/application_windows.h"

#include "app/gui.h"
#include "windows/create_situation.h"
#include "windows/help_windows.h"
#include "windows/main_menu.h"
#include "windows/message_box.h"
#include "windows/network_windows.h"
#include "windows/settings_windows.h"
#include "windows/situation_windows.h"
#include "windows/start_screen.h"
#include "windows/status_line.h"
#include "windows/vehicle_windows.h"

// Runs the three group installers first, then walks a local list of name and handler pairs, using
// each name as the index into g.hooks.handlers. The status line has a hook of its own outside that
// table and gets the same test for an empty place. A second call changes none of the entries bound
// here, since they are filled by then.
void install_application_windows(gui& g) {
  install_message_windows(g);
  install_network_windows(g);
  install_settings_windows(g);
  const struct {
    gui_handler_name name;
    gui_handler handler;
  } windows[] = {{start_screen_handler_slot, start_screen_handler},
                 {main_menu_handler_slot, main_menu_handler},
                 {keys_and_controls_handler_slot, keys_and_controls_handler},
                 {help_handler_slot, help_handler},
                 {vehicle_picker_handler_slot, vehicle_picker_handler},
                 {select_vehicle_handler_slot, select_vehicle_handler},
                 {load_situation_handler_slot, load_situation_handler},
                 {save_situation_handler_slot, save_situation_handler},
                 {create_situation_handler_slot, create_situation_handler}};
  // An entry set earlier, be it by one of the installers above, wins over this list.
  for (const auto& w : windows)
    if (!g.hooks.handlers[w.name]) g.hooks.handlers[w.name] = w.handler;
  if (!g.hooks.draw_status_line) g.hooks.draw_status_line = draw_status_line;
}
