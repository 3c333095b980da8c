// "Select Vehicle": the catalogue filtered by type, length and features, the chosen vehicle's
// picture and read-me, and the buttons that add it beside the current vehicle, remove the
// current one or exchange the two; the first of the four vehicle tabs.
#include "windows/vehicle_windows.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/d3d_app.h"
#include "app/graphics.h"
#include "app/gui.h"
#include "scene/scene_proxie.h"
#include "vehicles/vehicle.h"

namespace {

// Runs a dialog whose controls are created on gui_create and kept in handler_slots, where the
// later events find them, so creation must come first. A commit in one of the three filter lists
// rebuilds the vehicle list from the catalogue in proxie, and a new choice in the vehicle list
// reloads picture and read-me. The buttons act on the scene through proxie, where vehicle number 0
// is taken as the current one. Exchanging is built from removing and adding, with the old
// vehicle's state carried across in a local copy.
constexpr int readme_size = 16384;
// The position is the filter value: item 0 lets everything through and item n matches catalogue
// type n, so the order must stay that of the catalogue's type numbers.
constexpr const char* type_items[] = {
    "All types", "Hang Glider", "Para Glider", "Ultralight", "Glider",
    "Airplane",  "Trike",       "Paraplane",   "Autogyro",   "Helicopter",
    "Automobile", "Boat",       "Submarine",   "Balloon",    "Quad Rotor"};
// Item n uses row n of length_bounds, so the two arrays must keep the same order and length.
constexpr const char* length_items[] = {"All lengths",   "Less than 20 ft", "20 to 50 ft",
                                        "50 to 100 ft",  "100 to 300 ft",   "More than 300 ft"};
// Item 0 does not filter; item n tests bit n - 1 of the feature mask, so "Jet Engine", item 3,
// tests bit 2.
constexpr const char* feature_items[] = {"All types", "Has Sails", "Amphibian", "Jet Engine",
                                         "Multi Engine"};
// Length bounds in metres of each length item, both inclusive.
constexpr float length_bounds[][2] = {{0.0f, 1e6f},     {0.0f, 6.096f},   {6.096f, 15.24f},
                                      {15.24f, 30.48f}, {30.48f, 91.44f}, {91.44f, 1e6f}};

// Indices into the window's handler_slots. Lists and the read-me box are stored there as
// gui_window, the picture, buttons and tabs as gui_rect.
enum slot {
  vehicle_list,
  types_list,
  length_list,
  features_list,
  picture_field,
  readme_box,
  add_button,
  remove_button,
  select_button,
  gelley_button,
  index_tab,
  vehicles_tab,
  adjust_tab,
  design_tab,
};

// The cast is unchecked: T must be the type that create stored in that slot.
template <class T>
T* slot_of(gui_window* w, slot s) {
  return static_cast<T*>(w->handler_slots[s]);
}

gui_rect* add(gui_window* w, float x1, float y1, float x2, float y2, int kind, const char* text) {
  gui_rect* r = w->add_rect();
  r->create(x1, y1, x2, y2, kind);
  if (text) r->set_text(text);
  return r;
}

// The label takes the 0.08 above y2, so a list ending at 0.87 reaches 0.95 with its label. Only
// the list is returned.
gui_window* add_list(gui_window* w, float x1, float y1, float x2, float y2, const char* label) {
  add(w, x1, y2, x2, y2 + 0.08f, rect_label, label);
  gui_window* list = w->add_window();
  list->create(x1, y1, x2, y2, window_list_box);
  return list;
}

// The item count comes from the array's type, so a pointer will not do. Item 0, the one that does
// not filter, starts selected.
template <std::size_t n>
void fill(gui_window* list, const char* const (&items)[n]) {
  for (const char* item : items) list->list_add(item);
  list->list_select(0);
}

// The chosen vehicle's picture and read-me.
void show_chosen(gui_window* w) {
  const char* name = slot_of<gui_window>(w, vehicle_list)->list_selected_text();
  gui_rect* picture = slot_of<gui_rect>(w, picture_field);
  char path[96];
  std::snprintf(path, sizeof path, "vehicles\\%s\\vehicle.jpg", name ? name : "");
  graphics::reload_texture(name ? path : nullptr, &picture->texture);
  picture->set_text(name ? name : "");
  // One byte more than the read limit and all zero, so the text stays terminated even when the
  // file fills the limit. With no vehicle chosen it remains empty and clears the box.
  std::vector<char> text(readme_size + 1, '\0');
  if (name) {
    std::snprintf(path, sizeof path, "vehicles\\%s\\readme.txt", name);
    app.read_text_file(path, text.data(), readme_size);
  }
  slot_of<gui_window>(w, readme_box)->text_set(text.data());
}

void filter(gui_window* w) {
  const int type = slot_of<gui_window>(w, types_list)->list_selected();
  const int length = slot_of<gui_window>(w, length_list)->list_selected();
  const int feature = slot_of<gui_window>(w, features_list)->list_selected();
  // Anything outside 1 to 5, including no selection, falls back to row 0. Item 2, "20 to 50 ft",
  // gives 6.096 to 15.24, so a 10 m vehicle passes.
  const float* bounds = length_bounds[length >= 1 && length <= 5 ? length : 0];
  gui_window* list = slot_of<gui_window>(w, vehicle_list);
  list->list_clear();
  for (int i = 0; i < proxie.catalogue_count; ++i) {
    const float size = proxie.catalogue_sizes[i];
    // The three filters must all agree. As both bounds are inclusive, a vehicle of exactly 6.096 m
    // is listed under both "Less than 20 ft" and "20 to 50 ft".
    if ((type <= 0 || proxie.catalogue_types[i] == type) &&
        (feature <= 0 || (proxie.catalogue_features[i] >> (feature - 1) & 1u) != 0) &&
        size >= bounds[0] && size <= bounds[1]) {
      list->list_add(proxie.catalogue_names[i]);
    }
  }
  list->list_sort();
  // The old choice went with the cleared list, so the first match becomes the choice, and picture
  // and read-me are refreshed here to agree with it.
  list->list_select(0);
  w->select_child(list);
  show_chosen(w);
}

void create(gui_window* w) {
  w->clear();
  w->visible = true;
  w->create(-1.1f, -1.1f, 1.1f, 1.08f, window_framed);
  w->set_title("Select Vehicle");
  w->handler_slots[vehicle_list] = add_list(w, -0.6f, -0.1f, -0.2f, 0.87f, "Vehicles");
  w->handler_slots[add_button] = add(w, -1.05f, -1.0f, -0.65f, -0.85f, rect_button, "Add Vehicle");
  w->handler_slots[remove_button] =
      add(w, -0.6f, -1.0f, -0.2f, -0.85f, rect_button, "Remove Vehicle");
  w->handler_slots[select_button] =
      add(w, -1.05f, -0.82f, -0.65f, -0.68f, rect_button, "Select Vehicle");
  w->handler_slots[gelley_button] = add(w, -0.6f, -0.82f, -0.2f, -0.68f, rect_button, "Show Gelley");
  w->handler_slots[picture_field] = add(w, -0.15f, -0.1f, 1.05f, 0.95f, rect_note, "");
  gui_window* types = add_list(w, -1.05f, -0.1f, -0.65f, 0.87f, "Types");
  fill(types, type_items);
  gui_window* lengths = add_list(w, -0.6f, -0.65f, -0.2f, -0.23f, "Length");
  fill(lengths, length_items);
  gui_window* features = add_list(w, -1.05f, -0.65f, -0.65f, -0.23f, "Features");
  fill(features, feature_items);
  w->handler_slots[types_list] = types;
  w->handler_slots[length_list] = lengths;
  w->handler_slots[features_list] = features;
  gui_window* box = w->add_window();
  box->create(-0.15f, -1.0f, 1.05f, -0.15f, window_text_box);
  w->handler_slots[readme_box] = box;

  gui_window* list = slot_of<gui_window>(w, vehicle_list);
  const vehicle* v = proxie.vehicle_by_number(0);
  // Vehicle types count from 0 and list items from 1 after "All types": type 3 selects item 4,
  // "Glider". A type outside the range leaves "All types" selected.
  if (v && v->type >= 0 && v->type < type_none) types->list_select(v->type + 1);
  // The first listing goes by the current vehicle's type alone, or takes the whole catalogue when
  // there is no vehicle; length and features count from the first filter on.
  for (int i = 0; i < proxie.catalogue_count; ++i) {
    if (!v || proxie.catalogue_types[i] == v->type + 1) list->list_add(proxie.catalogue_names[i]);
  }
  list->list_sort();
  if (v) {
    // Selected by name, after the sort, because sorting changes the positions.
    list->list_select_text(v->name);
    show_chosen(w);
  }
  w->handler_slots[index_tab] = add(w, -1.0f, -1.2f, -0.7f, -1.1f, rect_tab, "Index");
  w->handler_slots[vehicles_tab] = add(w, -0.65f, -1.2f, -0.35f, -1.1f, rect_tab, "Vehicles");
  w->handler_slots[adjust_tab] = add(w, -0.3f, -1.2f, 0.0f, -1.1f, rect_tab, "Adjust");
  w->handler_slots[design_tab] = add(w, 0.05f, -1.2f, 0.35f, -1.1f, rect_tab, "Design");
}

// Does nothing without a current vehicle, and leaves one whose network_player is not 0 in the
// scene.
void remove_current() {
  vehicle* v = proxie.vehicle_by_number(0);
  if (v && v->network_player == 0) proxie.remove_vehicle(v->index);
}

// Adds the chosen vehicle beside the current one, which stays in the scene, and rides it.
void add_chosen(gui_window* w) {
  gui_window* list = slot_of<gui_window>(w, vehicle_list);
  const char* name = list->list_selected() >= 0 ? list->list_selected_text() : nullptr;
  if (!name) {
    user_interface.message_box(w, "Selection Error", "Select vehicle from the left side", 1, 0,
                               nullptr);
    return;
  }
  // A copy, so the name no longer depends on the list's own text during the scene calls that
  // follow.
  const std::string chosen = name;
  proxie.leave_vehicle(false);
  if (!proxie.add_vehicle(chosen.c_str())) return;
  // The vehicle just added is looked up under the table's count, as its last entry, then placed
  // before it is selected.
  vehicle* v = proxie.vehicle_by_number(proxie.vehicles_in_table());
  proxie.place_new_vehicle(*v);
  proxie.select_vehicle(v->index, 0);
}

// The chosen vehicle in place of the current one, going on as the old one went.
void exchange(gui_window* w) {
  const vehicle* old = proxie.vehicle_by_number(0);
  if (!old) {
    add_chosen(w);
    return;
  }
  // Copied by value before the removal, since old points to the very vehicle that remove_current
  // takes out of the scene.
  struct {
    std::uint8_t engine_on, autopilot_on, lights_on;
    std::uint32_t autopilot_modes;
    float autopilot_target, autopilot_heading, speed, throttle;
  } kept{old->engine_on,       old->autopilot_on,      old->cockpit_light,
         old->autopilot_modes, old->autopilot_target,  old->autopilot_heading,
         old->airspeed,        old->throttle[0]};
  remove_current();
  add_chosen(w);
  vehicle* v = proxie.vehicle_by_number(0);
  if (!v) return;  // nothing is restored after a failed add
  v->engine_on = kept.engine_on;
  v->set_speed(kept.speed);
  v->autopilot_on = kept.autopilot_on;
  v->cockpit_light = kept.lights_on;
  v->autopilot_modes = kept.autopilot_modes;
  v->autopilot_target = kept.autopilot_target;
  v->autopilot_heading = kept.autopilot_heading;
  // Only the old vehicle's first throttle was kept, and this one value sets the new vehicle's
  // throttles.
  v->set_throttles(kept.throttle);
  v->clear_grabbed_control();
  // Every lamp and light switch of the new vehicle follows the kept lights.
  v->set_lights(true);
}

// A tab shows its window on the next frame and hides this one; a tab whose window is not part
// of the program does nothing.
void open_tab(gui_window* w, int command, gui_handler target) {
  if (!target) return;
  graphics_record.pending_command = command;
  w->visible = false;
}

void click(gui_window* w) {
  const gui_rect* r = w->rect(w->clicked_rect);
  if (!r) return;
  const auto is = [&](slot s) { return r == w->handler_slots[s]; };
  if (is(index_tab)) {
    // This window's own handler is the target, so the tab is never refused; the window hides and
    // command 16 is left pending.
    open_tab(w, 16, w->handler);
  } else if (is(vehicles_tab)) {
    open_tab(w, 17, user_interface.named(manage_vehicles_handler));
  } else if (is(adjust_tab)) {
    open_tab(w, 33, user_interface.named(adjust_vehicles_handler));
  } else if (is(design_tab)) {
    open_tab(w, 34, user_interface.vehicle_designer());
  } else if (is(add_button)) {
    add_chosen(w);
  } else if (is(remove_button)) {
    remove_current();
  } else if (is(select_button)) {
    exchange(w);
  } else if (is(gelley_button)) {
    // The window is closed before the picker is toggled, and w is not used after that.
    w->close();
    proxie.play_sound(scene_proxie::click_sound);
    if (gui_handler picker = user_interface.named(vehicle_picker_handler_slot))
      user_interface.toggle_dialog(picker);
  }
}

// active_child counts from 1, hence the i - 1; 0 or a number past child_count matches no slot.
bool is_child(gui_window* w, slot s) {
  const int i = w->active_child;
  return i >= 1 && i <= w->child_count && w->children[i - 1] == w->handler_slots[s];
}

}  // namespace

// A changed choice matters only in the vehicle list, and a committed one only in the three filter
// lists; other children's events are ignored.
void select_vehicle_handler(gui_window* w, int event) {
  switch (event) {
    case gui_create:
      create(w);
      break;
    case gui_click:
      click(w);
      break;
    case gui_child_changed:
      if (is_child(w, vehicle_list)) show_chosen(w);
      break;
    case gui_child_committed:
      if (is_child(w, types_list) || is_child(w, length_list) || is_child(w, features_list))
        filter(w);
      break;
    default:
      break;
  }
}
