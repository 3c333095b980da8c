// The GUI frame update: ticks of the window trees and at most one pending command a frame,
// run outside any handler from the command table.
#include "app/d3d_app.h"
#include "app/graphics.h"
#include "app/gui.h"
#include "scene/scene_proxie.h"

namespace {

// The zero value is nothing, so a table entry left without an initialiser would run no action.
enum class command_action : std::uint8_t {
  nothing,
  main_menu,
  start_screen,
  window_mode,
  move_to_adapter,
  center_window,
  open,
  swap,  // close the sibling, then open
  toggle,
  choose_designer,
};

struct command_entry {
  command_action action;
  gui_handler_name window;
  gui_handler_name sibling;  // closed first by a swap
};

// Marks an entry without a window. run_command_entry tests for it before it calls named(), so such
// an entry yields a null handler.
constexpr gui_handler_name no_window = handler_name_count;

constexpr command_entry command(command_action a, gui_handler_name w = no_window,
                                gui_handler_name s = no_window) {
  return {a, w, s};
}

using enum command_action;

// Codes 1 to 47, in order.
constexpr command_entry command_table[gui::command_count] = {
    command(main_menu),
    command(start_screen),
    command(window_mode),
    command(move_to_adapter),
    command(center_window),
    command(open, video_properties_handler_slot),
    command(open, sound_properties_handler_slot),
    command(open, joystick_properties_handler_slot),
    command(open, joystick_buttons_handler_slot),
    command(swap, weather_and_time_handler, date_and_time_handler),
    command(swap, date_and_time_handler, weather_and_time_handler),
    command(open, advanced_weather_handler),
    command(open, forecast_weather_handler),
    command(open, water_settings_handler),
    command(open, land_settings_handler),
    command(open, select_vehicle_handler_slot),
    command(open, manage_vehicles_handler),
    command(open, vehicle_options_handler),
    command(open, vehicle_options_other_handler),
    command(open, atmospheric_settings_handler),
    command(open, vehicle_views_handler),
    command(open, objects_design_handler),
    command(open, objects_management_handler),
    command(open, scenery_files_handler),
    command(open, instant_replay_handler),
    command(open, keys_and_controls_handler_slot),
    command(open, help_handler_slot),
    command(open, vehicle_properties_handler),
    command(open, vehicle_elements_handler),
    command(open, vehicle_components_handler),
    command(open, panel_design_handler),
    command(open, create_situation_handler_slot),
    command(open, adjust_vehicles_handler),
    command(choose_designer),
    command(open, new_vehicle_handler),
    command(open, script_manager_handler),
    command(open, cargo_status_handler),
    command(open, cargo_points_handler),
    command(open, dock_and_anchor_handler),
    command(open, dock_points_handler),
    command(swap, mfd_radar_handler, mfd_weapons_handler),
    command(swap, mfd_weapons_handler, mfd_radar_handler),
    command(open, netplay_handler_slot),
    command(toggle, remote_camera_handler),
    command(toggle, lights_panel_handler),
    command(toggle, sails_panel_handler),
    command(toggle, vehicle_parts_handler),
};

}  // namespace

// Children tick before their parent, and a hidden child cuts off its whole subtree. The window's
// own visible flag is read after the children have run, so a child handler that hides this window
// also stops its tick.
void gui_window::tick() {
  for (int i = 0; i < child_count; ++i)
    if (children[i]->visible) children[i]->tick();
  if (handler && wants_tick && visible) handler(this, gui_tick);
}

// The command runs after the main tree walk, so a dialog it opens or deletes cannot change a
// children array that tick() is still looping over. A command stored by a handler during that walk
// runs in the same frame. While the GUI is hidden, a pending command waits and the external roots
// do not tick either.
void gui::update() {
  if (!visible) return;
  tick();
  run_command();
  if (app.external_map) map_root.tick();
  if (app.external_radar) radar_root.tick();
  if (app.external_horiz) horiz_root.tick();
}

// Without the hook the build is -1, which falls through to new_vehicle_handler like every value
// other than 0, 1 and 2.
gui_handler gui::vehicle_designer() const {
  const int build = hooks.current_vehicle_build ? hooks.current_vehicle_build() : -1;
  return named(build == 2   ? vehicle_components_handler
               : build == 1 ? vehicle_elements_handler
               : build == 0 ? vehicle_properties_handler
                            : new_vehicle_handler);
}

void gui::run_command() {
  // The request is cleared before it is acted on, so it is served once. When window_mode is 0 it
  // is dropped without a reset.
  if (graphics_record.pending_windowed_reset) {
    graphics_record.pending_windowed_reset = 0;
    if (app.window_mode != 0) app.reset_device();
  }
  const int code = graphics_record.pending_command;
  // Zero means no command, and list changes are handled only in such frames.
  if (code == 0) {
    handle_pending_list_change();
    return;
  }
  proxie.play_sound(scene_proxie::click_sound);
  // The range test guards the table index. A code outside it still clicks and is cleared below,
  // but runs nothing.
  if (code >= 1 && code <= command_count) run_command_entry(code);
  // A command stored while this one ran is dropped with it.
  graphics_record.pending_command = 0;
}

// The caller must have checked the range: code 1 reads entry 0 and code 47 reads entry 46.
void gui::run_command_entry(int code) {
  const command_entry& c = command_table[code - 1];
  auto handler_of = [this](gui_handler_name n) { return n == no_window ? nullptr : named(n); };
  gui_handler window = handler_of(c.window);
  switch (c.action) {
    case main_menu:
      app.start_screen = 0;
      // If no handler is registered for the slot, the root gets empty_root_handler instead of a
      // null one.
      set_handler(named(main_menu_handler_slot) ? named(main_menu_handler_slot)
                                                : empty_root_handler);
      break;
    case start_screen:
      app.start_screen = 1;
      set_handler(named(start_screen_handler_slot) ? named(start_screen_handler_slot)
                                                   : empty_root_handler);
      break;
    case window_mode:
      app.apply_window_mode();
      break;
    case move_to_adapter:
      app.move_to_adapter();
      break;
    case center_window:
      app.center_window();
      break;
    case open:
      // A name with no registered handler makes the command do nothing.
      if (window) open_dialog(window);
      break;
    case swap:
      // The sibling goes first, so the two are not open together: code 10 closes
      // date_and_time_handler and opens weather_and_time_handler, and code 11 does the reverse.
      if (gui_handler sibling = handler_of(c.sibling)) close_dialog(sibling);
      if (window) open_dialog(window);
      break;
    case toggle:
      if (window) toggle_dialog(window);
      break;
    case choose_designer:
      // The window depends on the current vehicle's build, so it is looked up when the command
      // runs and not stored in the table.
      if (gui_handler h = vehicle_designer()) open_dialog(h);
      break;
    case nothing:
      break;
  }
}
