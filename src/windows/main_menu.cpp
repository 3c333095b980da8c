// The menu bar and the tool strip of a running scene. The band is a popup root: the toolkit
// shows its titles and the strip while the pointer is over it. Items act on a click, cells on
// the press; both run one of the actions below on the root.
#include "windows/main_menu.h"

#include <span>

#include "app/d3d_app.h"
#include "app/graphics.h"
#include "app/gui.h"
#include "net/session_messages.h"
#include "platform/gfx/device.h"
#include "scene/scene_proxie.h"

namespace {

constexpr int click_sound = 4;
constexpr int tool_strip_picture = 245;
constexpr int cell_count = 20;
constexpr float cell_width = 0.1f;
constexpr gui_handler_name no_window = handler_name_count;
enum slot { strip_slot };

enum class act {
  open,
  toggle,
  swap,         // close the sibling, then open the window
  design_view,  // the external panel off, then toggle a scenery designer's window
  vehicle_designer,
  autopilot,  // toggle the marine or the aviation autopilot by the current vehicle
  open_chat,  // the chat window, then typing goes to its line
  toggle_chat,
  panel,
  night_vision,
  ping,  // every player answers
  nothing,
};

struct action {
  act kind = act::nothing;
  gui_handler_name window = no_window;
  gui_handler_name sibling = no_window;
};

struct menu_item {
  const char* text;
  action what;
};

constexpr action open_window(gui_handler_name w) {
  return {act::open, w};
}
constexpr action toggle_window(gui_handler_name w) {
  return {act::toggle, w};
}
constexpr action swap_window(gui_handler_name w, gui_handler_name closed) {
  return {act::swap, w, closed};
}
constexpr action only(act a, gui_handler_name w = no_window) {
  return {a, w};
}

constexpr menu_item situation_items[] = {
    {"Load", open_window(load_situation_handler_slot)},
    {"Save", open_window(save_situation_handler_slot)},
    {"Exit", open_window(quit_handler_slot)},
};
constexpr menu_item change_items[] = {
    {"Weather", swap_window(weather_and_time_handler, date_and_time_handler)},
    {"Position", open_window(map_handler)},
    {"Vehicle", swap_window(select_vehicle_handler_slot, manage_vehicles_handler)},
    {"Views", open_window(vehicle_views_handler)},
    {"Scripts", open_window(script_manager_handler)},
    {"Animals", open_window(select_animals_handler)},
    {"Panels", open_window(panel_selection_handler)},
    {"Scenery", open_window(scenery_selection_handler)},
};
constexpr menu_item tools_items[] = {
    {"GPS", open_window(gps_map_handler)},
    {"Map", open_window(map_handler)},
    {"HUD", toggle_window(hud_handler)},
    {"Tele", open_window(telescope_handler)},
    {"Echo", open_window(echo_sound_handler)},
    {"Dock", open_window(dock_and_anchor_handler)},
    {"Lights", open_window(lights_panel_handler)},
    {"Sails", open_window(sails_panel_handler)},
    {"Radar Air", open_window(mfd_radar_handler)},
    {"Radar Sea", open_window(marine_radar_handler)},
    {"Auto Pilot", only(act::autopilot)},
    {"Attiude Ind", open_window(attitude_indicator_handler)},
    {"Camera Pov", open_window(remote_camera_handler)},
};
constexpr menu_item design_items[] = {
    {"Textures", only(act::design_view, texture_design_handler)},
    {"Vegetation", only(act::design_view, vegetation_design_handler)},
    {"Objects", only(act::design_view, objects_design_handler)},
    {"Vehicle", only(act::vehicle_designer)},
};
constexpr menu_item network_items[] = {
    {"Connect", open_window(netplay_handler_slot)},
    {"Chat", only(act::open_chat)},
    {"Ping", only(act::ping)},
    {"Set Router", open_window(router_settings_handler)},
};
constexpr menu_item options_items[] = {
    {"Video", open_window(video_properties_handler_slot)},
    {"Sound", open_window(sound_properties_handler_slot)},
    {"Joystick", open_window(joystick_properties_handler_slot)},
    {"Graphics", open_window(water_settings_handler)},
};
constexpr menu_item help_items[] = {
    {"Keys", open_window(keys_and_controls_handler_slot)},
    {"About", open_window(help_handler_slot)},
};

struct menu {
  const char* title;
  gui_handler callback;
  std::span<const menu_item> items;
};

const menu menus[] = {
    {"Situation", situation_menu_handler, situation_items},
    {"Change", change_menu_handler, change_items},
    {"Tools", tools_menu_handler, tools_items},
    {"Design", design_menu_handler, design_items},
    {"Network", network_menu_handler, network_items},
    {"Options", options_menu_handler, options_items},
    {"Help", help_menu_handler, help_items},
};

// The cells from the left, with their tooltips.
constexpr menu_item cells[cell_count] = {
    {"Load", toggle_window(load_situation_handler_slot)},
    {"Save", toggle_window(save_situation_handler_slot)},
    {"Weather", toggle_window(weather_and_time_handler)},
    {"Options", toggle_window(water_settings_handler)},
    {"Vehicles", toggle_window(vehicle_picker_handler_slot)},
    {"Sails", toggle_window(sails_panel_handler)},
    {"GPS", toggle_window(gps_map_handler)},
    {"Map", toggle_window(map_handler)},
    {"HUD", toggle_window(hud_handler)},
    {"Telescope", toggle_window(telescope_handler)},
    {"Panel", only(act::panel)},
    {"Echo", toggle_window(echo_sound_handler)},
    {"MA Radar", toggle_window(marine_radar_handler)},
    {"AV Radar", toggle_window(mfd_radar_handler)},
    {"Auto Pilot", only(act::autopilot)},
    {"Scripts", toggle_window(script_manager_handler)},
    {"Replay", toggle_window(instant_replay_handler)},
    {"Night Vis", only(act::night_vision)},
    {"Chat", only(act::toggle_chat)},
    {"Help", toggle_window(keys_and_controls_handler_slot)},
};

// The strip's corners, worked out from the screen scale at each build.
struct strip_layout {
  float left = -1.0f, bottom = 0.78f, right = 1.0f, top = 0.9f;
} strip;

gui_handler named(gui_handler_name n) {
  return n == no_window ? nullptr : user_interface.named(n);
}

void run(gui_window& root, const action& a) {
  const gui_handler window = named(a.window);
  switch (a.kind) {
    case act::open:
      if (window) root.open_dialog(window);
      break;
    case act::toggle:
      if (window) root.toggle_dialog(window);
      break;
    case act::swap:
      if (gui_handler sibling = named(a.sibling)) root.close_dialog(sibling);
      if (window) root.open_dialog(window);
      break;
    case act::design_view:
      // The designers work on the scenery from a free camera, without the panel.
      proxie.show_panel(false);
      proxie.leave_vehicle(false);
      if (window) root.toggle_dialog(window);
      break;
    case act::vehicle_designer:
      if (gui_handler designer = user_interface.vehicle_designer()) root.toggle_dialog(designer);
      break;
    case act::autopilot:
      if (gui_handler pilot =
              named(proxie.current_vehicle_is_surface() ? marine_autopilot_handler
                                                        : aviation_autopilot_handler))
        root.toggle_dialog(pilot);
      break;
    case act::open_chat:
    case act::toggle_chat:
      // Typing goes to the chat line only while there is one to take it.
      if (gui_handler chat = named(chat_input_handler_slot)) {
        if (a.kind == act::open_chat)
          root.open_dialog(chat);
        else
          root.toggle_dialog(chat);
        proxie.edit_focus = 1;
      }
      break;
    case act::panel:
      proxie.show_panel(!proxie.panel_shown());
      if (proxie.panel_shown()) proxie.load_panel(nullptr);
      break;
    case act::night_vision:
      app.night_vision = !app.night_vision;
      break;
    case act::ping:
      proxie.send_scene_message(net_message_kind::ping, all_players);
      break;
    case act::nothing:
      break;
  }
}

// Item n of a drop-down is its control n + 1: the title frame comes first.
void answer(std::span<const menu_item> items, gui_window* menu, int event) {
  if (event != gui_click || !menu->parent) return;
  const int n = menu->clicked_rect - 1;
  if (n >= 1 && n <= static_cast<int>(items.size())) run(*menu->parent, items[n - 1].what);
}

void build(gui_window* w) {
  const float sx = graphics_record.screen_scale_x, sy = graphics_record.screen_scale_y;
  strip = {sx - cell_width * cell_count, sy - 0.22f, sx, sy - 0.1f};
  w->clear();  // every open window goes, without a close event
  w->visible = true;
  w->create(-sx, sy - 0.2f, sx, sy, window_menu_bar);
  for (const menu& m : menus) {
    w->add_popup(m.title, m.callback);
    gui_window* drop_down = w->last_child();
    for (const menu_item& item : m.items) drop_down->menu_add(item.text);
  }
  gui_rect* cells_picture = w->add_rect();
  cells_picture->create(strip.left, strip.bottom, strip.right, strip.top, rect_note);
  graphics::texture_from_resource(tool_strip_picture, &cells_picture->texture, false);
  cells_picture->outlined = false;
  cells_picture->visible = false;
  cells_picture->clickable = true;
  w->handler_slots[strip_slot] = cells_picture;
  w->wants_tick = false;
  w->wants_draw = true;  // the tooltip lies over every window
}

int cell_under(float x) {
  return static_cast<int>((x - strip.left) / cell_width);
}

// Buttons act on the press, and every press of the strip clicks.
void press(gui_window* w) {
  const gui_rect* pressed = w->rect(w->clicked_rect);
  if (!pressed || pressed != w->handler_slots[strip_slot]) return;
  const int i = cell_under(w->pointer_x);
  proxie.play_sound(click_sound);
  if (i >= 0 && i < cell_count) run(*w, cells[i].what);
}

// The cell under the pointer outlined, and its name in a box below the pointer. Only the x of
// the pointer counts: over a menu title the tip of the cell below it shows.
void draw_tooltip(gui_window* w) {
  platform::gfx::device* d = app.device.get();
  if (w->hovered_rect == 0 || !d) return;
  const int i = cell_under(w->pointer_x);
  if (i < 0 || i >= cell_count) return;
  graphics& g = graphics_record;
  d->set_transform(platform::gfx::transform::world, w->world_transform);
  g.fit_text_scale(w->world_transform);
  const float x = strip.left + cell_width * static_cast<float>(i);
  g.submit(*d, g.draw_rect(x, strip.bottom, x + cell_width, strip.top, 0xFF000000u));
  const float px = w->pointer_x, py = w->pointer_y;
  g.draw_button(*d, px - 0.2f, py - 0.13f, px, py - 0.07f, cells[i].text);
}

}  // namespace

void main_menu_handler(gui_window* w, int event) {
  switch (event) {
    case gui_create:
      build(w);
      return;
    case gui_press:
      press(w);
      return;
    case gui_draw:
      draw_tooltip(w);
      return;
    default:
      return;
  }
}

void situation_menu_handler(gui_window* menu, int event) {
  answer(situation_items, menu, event);
}
void change_menu_handler(gui_window* menu, int event) {
  answer(change_items, menu, event);
}
void tools_menu_handler(gui_window* menu, int event) {
  answer(tools_items, menu, event);
}
void design_menu_handler(gui_window* menu, int event) {
  answer(design_items, menu, event);
}
void network_menu_handler(gui_window* menu, int event) {
  answer(network_items, menu, event);
}
void options_menu_handler(gui_window* menu, int event) {
  answer(options_items, menu, event);
}
void help_menu_handler(gui_window* menu, int event) {
  answer(help_items, menu, event);
}
