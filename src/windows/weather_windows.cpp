// What the weather windows share, and their binding to their names.
#include "windows/weather_windows.h"

#include <cstdio>

#include "app/gui.h"
#include "net/session_messages.h"
#include "scene/scene_proxie.h"
#include "windows/weather_windows_local.h"

// Fills empty entries of the GUI's handler table for the four weather windows and supplies the
// controls and lookups they share. Building clears the window, then adds slider rows, tabs and
// drop-down, whose handles stay in handler_slots; the row and drop-down accessors read those
// slots, so they need a built window. A weather kind travels as an index into weather_kinds.
void install_weather_windows(gui& g) {
  const struct {
    gui_handler_name name;
    gui_handler handler;
  } windows[] = {{weather_and_time_handler_slot, weather_and_time_handler},
                 {date_and_time_handler_slot, date_and_time_handler},
                 {forecast_weather_handler_slot, forecast_weather_handler},
                 {advanced_weather_handler_slot, advanced_weather_handler}};
  for (const auto& w : windows)
    if (!g.hooks.handlers[w.name]) g.hooks.handlers[w.name] = w.handler;
}

void create_weather_window(gui_window* w, const char* title) {
  w->clear();
  w->visible = true;
  w->create(-0.78f, -0.83f, 0.78f, 0.91f, window_framed);
  w->set_title(title);
}

void send_weather() {
  proxie.send_scene_message(net_message_kind::weather, all_players);
}

bool click_weather_tab(gui_window* w, int first_slot) {
  if (!click_tab_strip(w, weather_tabs, first_slot)) return false;
  send_weather();
  return true;
}

void show_time_label(gui_rect* label, int hours, int minutes) {
  char text[32] = {};
  std::snprintf(text, sizeof text, "Time of Day %02d:%02d", hours, minutes);
  label->set_text(text);
}

void show_time_of_day(gui_rect* label, float hours) {
  const int whole = label_int(hours);
  // Only the fraction left after the whole hours becomes minutes: 6.25 gives 6 and 0.25 * 60 = 15,
  // shown as 06:15.
  show_time_label(label, whole, label_int((hours - static_cast<float>(whole)) * 60.0f));
}

void build_weather_window(gui_window* w, const char* title, std::span<const slider_row> rows) {
  create_weather_window(w, title);
  add_slider_rows(w, rows, first_weather_row_slot);
  add_tab_strip(w, weather_tabs, weather_tabs_y1, weather_tabs_y2, first_weather_tab_slot);
  w->handler_slots[weather_dropdown_slot] = add_weather_dropdown(w);
  fit_to_screen(w);
}

void show_weather_row(gui_window* w, std::span<const slider_row> rows, int row) {
  // The one-row span restarts at index 0, so the first slot must move along by two per row: row 4
  // uses slots 8 and 9.
  show_slider_rows(w, rows.subspan(static_cast<std::size_t>(row), 1),
                   first_weather_row_slot + 2 * row);
}

gui_window* row_slider(gui_window* w, int row) {
  return static_cast<gui_window*>(w->handler_slots[first_weather_row_slot + 2 * row]);
}

gui_rect* row_label(gui_window* w, int row) {
  return static_cast<gui_rect*>(w->handler_slots[first_weather_row_slot + 2 * row + 1]);
}

gui_window* weather_dropdown(gui_window* w) {
  return static_cast<gui_window*>(w->handler_slots[weather_dropdown_slot]);
}

bool is_active_child(const gui_window* w, const gui_window* child) {
  // active_child counts from 1, so it is checked against both ends before indexing children; a
  // null child never matches.
  return child && w->active_child >= 1 && w->active_child <= w->child_count &&
         w->children[w->active_child - 1] == child;
}

gui_window* add_weather_dropdown(gui_window* w) {
  gui_window* dropdown = add_child(w, 0.12f, 0.67f, 0.74f, 0.75f, window_drop_down);
  gui_window* list = dropdown->last_child();
  for (const char* kind : weather_kinds) list->list_add(kind);
  return dropdown;
}

int picked_weather_kind(const gui_window* dropdown) {
  for (int k = 0; k < weather_kind_count; ++k)
    if (dropdown_picked_is(dropdown, weather_kinds[k])) return k;
  return -1;
}

weather_kind_preset weather_kind_preset_of(int kind) {
  switch (kind) {
    case 0:
      return {25000.0f, 0.0f};
    case 1:
      return {20000.0f, 0.2f};
    default:
      // Kinds 2 to 8 share these values; apply_kind tells them apart by precipitation and storm.
      return {5000.0f, 0.5f};
  }
}

int weather_kind_of_number(float number) {
  // Runs downward so the first index below the number is the highest: 4.5 fails 8 to 5 and returns
  // 4, "Rain". The test is strict, so exactly 4.0 returns 3.
  for (int k = weather_kind_count - 1; k > 0; --k)
    if (number > static_cast<float>(k)) return k;
  return 0;
}
