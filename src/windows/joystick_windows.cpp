// "Joystick properties" and "Joystick buttons": the controller record's tables edited in
// place. The first chooses, for each connected controller, the axes in use, their gains,
// directions and functions, the dead zone and the hat or head tracker, saves and loads whole
// schemes, and shows the axis functions live; the second assigns a button action to the next
// controller button pressed.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/d3d_app.h"
#include "app/graphics.h"
#include "app/gui.h"
#include "app/joystick_input.h"
#include "platform/gfx/device.h"
#include "windows/settings_windows.h"
#include "windows/settings_windows_local.h"

namespace {

namespace gfx = platform::gfx;

constexpr std::uint32_t bar_colour = 0xC0FF0000u;
constexpr std::uint32_t outline_colour = 0xFF000000u;
constexpr std::uint32_t text_colour = 0xFF000000u;
constexpr std::uint32_t centred = text_flags::centre | text_flags::centre_vertically;
constexpr float full_gain = 150.0f;  // a gain slider's value for a scale of 1
constexpr std::uint16_t hat_bit = 128;
constexpr int save_question = 1;
constexpr int load_question = 2;
constexpr int max_controllers = joystick_input::max_devices;
constexpr int max_buttons = joystick_input::max_buttons;
constexpr float lowest_button_row = -0.6f;  // the monitor's rows stay above "Clear Selected"

// Filled rectangles and outlines gathered for one draw of each.
template <int rects>
struct rect_batch {
  std::array<coloured_vertex, 6 * rects> fills;
  std::array<coloured_vertex, 8 * rects> lines;
  int fill_count = 0;
  int line_count = 0;

  void fill(float x1, float y1, float x2, float y2, std::uint32_t colour) {
    if (fill_count + 6 > static_cast<int>(fills.size())) return;
    const float xs[6] = {x1, x2, x2, x2, x1, x1}, ys[6] = {y1, y1, y2, y2, y2, y1};
    for (int i = 0; i < 6; ++i)
      fills[static_cast<std::size_t>(fill_count++)] = {xs[i], ys[i], 0.0f, colour};
  }
  void outline(float x1, float y1, float x2, float y2, std::uint32_t colour) {
    if (line_count + 8 > static_cast<int>(lines.size())) return;
    const float xs[8] = {x1, x2, x2, x2, x2, x1, x1, x1}, ys[8] = {y1, y1, y1, y2, y2, y2, y2, y1};
    for (int i = 0; i < 8; ++i)
      lines[static_cast<std::size_t>(line_count++)] = {xs[i], ys[i], 0.0f, colour};
  }
  void submit(gfx::device& d) const {
    graphics::submit_triangles(d, {fills.data(), static_cast<std::size_t>(fill_count)});
    graphics::submit_lines(d, {lines.data(), static_cast<std::size_t>(line_count)});
  }
};

gui_rect* rect_at(gui_window* w, int slot) {
  return static_cast<gui_rect*>(w->handler_slots[slot]);
}
gui_window* window_at(gui_window* w, int slot) {
  return static_cast<gui_window*>(w->handler_slots[slot]);
}

// The child of the window that the toolkit named for the event; null for none.
const gui_window* active_child(const gui_window* w) {
  return w->active_child >= 1 && w->active_child <= w->child_count
             ? w->children[w->active_child - 1]
             : nullptr;
}

// ==== Joystick properties ====

// The axis rows from the top: the bit of an axis in the enable masks is 1 << row and its axis
// code row + 1, so each row reaches its scale through the axis' value index.
constexpr const char* axis_captions[joystick_axes::count] = {
    "X Axis", "Y Axis", "Z Axis", "X Rotation", "Y Rotation", "Z Rotation", "Slider 1"};

enum properties_slot {
  on_off_slot,
  defaults_slot,
  save_slot,
  load_slot,
  dead_zone_box_slot,
  dead_zone_slider_slot,
  first_row_slot,  // per row: the axis box, the "Reverse" box, the gain slider, the function
  pov_slot = first_row_slot + 4 * joystick_axes::count,
  devices_slot,
  first_properties_tab_slot,
};
enum row_part { axis_part, reverse_part, gain_part, function_part };

int row_slot(int row, row_part part) {
  return first_row_slot + 4 * row + part;
}

// The device the rows show, 0 when the window is built.
int device = 0;

int function_count() {
  return std::clamp(joysticks.axis_action_count, 0, joystick_input::axis_action_slots - 1);
}

float& scale_of(int row) {
  return joysticks.axis_scales[device][joystick_axes::value_index[row]];
}

const char* on_off_caption() {
  return app.use_joystick ? "Joystick ON" : "Joystick OFF";
}

// A drop-down's list selects the item and its field shows it.
void show_choice(gui_window* dropdown, int item) {
  gui_window* list = dropdown->last_child();
  list->list_select(item);
  dropdown->rect(1)->set_text(list->list_selected_text());
}

// Each row's drop-down shows the function its axis of the device drives, else "[Empty]".
void show_functions(gui_window* w) {
  const int functions = function_count();
  int shown[joystick_axes::count];
  std::fill(std::begin(shown), std::end(shown), functions);
  for (int f = 0; f < functions; ++f) {
    const int code = joysticks.action_axis[f];
    const int axis = code & 0xFF;
    if (code >> 8 == device && axis >= 1 && axis <= joystick_axes::count) shown[axis - 1] = f;
  }
  for (int row = 0; row < joystick_axes::count; ++row)
    show_choice(window_at(w, row_slot(row, function_part)), shown[row]);
}

// The controls from the device's tables.
void refresh(gui_window* w) {
  const std::uint16_t enabled = joysticks.axis_enabled[device];
  for (int row = 0; row < joystick_axes::count; ++row) {
    rect_at(w, row_slot(row, axis_part))->state = (enabled & (1u << row)) != 0;
    window_at(w, row_slot(row, gain_part))->set_slider_value(std::fabs(scale_of(row)) * full_gain);
    rect_at(w, row_slot(row, reverse_part))->state = scale_of(row) < 0.0f;
  }
  rect_at(w, pov_slot)->state =
      joysticks.tracking ? joysticks.use_head_tracker != 0 : (enabled & hat_bit) != 0;
  show_functions(w);
  rect_at(w, dead_zone_box_slot)->state = joysticks.dead_zone > 0.0f;
  window_at(w, dead_zone_slider_slot)->set_slider_value(joysticks.dead_zone * 255.0f);
}

// The device's tables from the controls. After a click an unticked "Dead Zone" box means no
// dead zone; after a slider move the box follows the dead zone instead.
void read_back(gui_window* w, bool clicked) {
  std::uint16_t enabled = 0;
  for (int row = 0; row < joystick_axes::count; ++row) {
    if (rect_at(w, row_slot(row, axis_part))->state)
      enabled |= static_cast<std::uint16_t>(1u << row);
    const float gain = window_at(w, row_slot(row, gain_part))->slider_value() / full_gain;
    scale_of(row) = rect_at(w, row_slot(row, reverse_part))->state ? -gain : gain;
  }
  const bool pov = rect_at(w, pov_slot)->state;
  if (joysticks.tracking)
    joysticks.use_head_tracker = pov ? 1 : 0;
  else if (pov)
    enabled |= hat_bit;
  joysticks.axis_enabled[device] = enabled;
  joysticks.dead_zone = window_at(w, dead_zone_slider_slot)->slider_value() / 255.0f;
  gui_rect* dead_zone_box = rect_at(w, dead_zone_box_slot);
  if (!clicked)
    dead_zone_box->state = joysticks.dead_zone > 0.0f;
  else if (!dead_zone_box->state)
    joysticks.dead_zone = 0.0f;
}

void build_properties(gui_window* w) {
  w->clear();
  w->visible = true;
  w->create(-0.8f, -1.3f, 0.8f, 1.48f, window_framed);
  w->set_title("Joystick properties");
  gui_rect* on_off = add_control(w, -0.1f, -1.22f, 0.3f, -1.1f, rect_button, on_off_caption());
  on_off->toggleable = true;
  on_off->state = !app.use_joystick;  // pressed means off
  w->handler_slots[on_off_slot] = on_off;
  w->handler_slots[defaults_slot] =
      add_control(w, 0.35f, -1.22f, 0.7f, -1.1f, rect_button, "Set Defaults");
  w->handler_slots[save_slot] =
      add_control(w, -0.61f, 0.78f, -0.21f, 0.9f, rect_button, "Save Scheme");
  w->handler_slots[load_slot] =
      add_control(w, -0.15f, 0.78f, 0.25f, 0.9f, rect_button, "Load Scheme");
  w->handler_slots[dead_zone_box_slot] =
      add_control(w, 0.25f, 0.64f, 0.61f, 0.74f, rect_check, "Dead Zone");
  w->handler_slots[dead_zone_slider_slot] =
      add_child(w, -0.15f, 0.64f, 0.25f, 0.74f, window_h_slider);
  const int functions = function_count();
  for (int row = 0; row < joystick_axes::count; ++row) {
    const float y = 0.48f - 0.24f * static_cast<float>(row);
    w->handler_slots[row_slot(row, axis_part)] =
        add_control(w, -0.61f, y, -0.25f, y + 0.1f, rect_check, axis_captions[row]);
    w->handler_slots[row_slot(row, reverse_part)] =
        add_control(w, 0.25f, y, 0.61f, y + 0.1f, rect_check, "Reverse");
    w->handler_slots[row_slot(row, gain_part)] =
        add_child(w, -0.61f, y - 0.12f, 0.25f, y - 0.02f, window_h_slider);
    gui_window* dropdown = add_child(w, -0.1f, y + 0.01f, 0.25f, y + 0.09f, window_drop_down);
    gui_window* list = dropdown->last_child();
    for (int f = 0; f < functions; ++f) list->list_add(joysticks.axis_action_names[f]);
    list->list_add("[Empty]");
    w->handler_slots[row_slot(row, function_part)] = dropdown;
  }
  w->handler_slots[pov_slot] = add_control(w, -0.61f, -1.2f, -0.25f, -1.1f, rect_check,
                                           joysticks.tracking ? "TrackIR" : "POV Hat");
  add_control(w, -0.61f, 1.25f, 0.25f, 1.33f, rect_label, "Connected Devices");
  gui_window* devices = add_child(w, -0.61f, 0.95f, 0.25f, 1.25f, window_list_box);
  const int count = std::clamp(joysticks.device_count, 0, max_controllers);
  for (int d = 0; d < count; ++d) devices->list_add(joysticks.device_names[d]);
  if (joysticks.tracking) devices->list_add(joysticks.tracker_version);
  w->handler_slots[devices_slot] = devices;
  add_tab_strip(w, settings_tabs, -1.4f, -1.3f, first_properties_tab_slot);
  fit_to_screen(w);
  w->wants_draw = true;

  device = 0;
  devices->list_select(0);
  refresh(w);
}

void click_properties(gui_window* w) {
  if (click_tab_strip(w, settings_tabs, first_properties_tab_slot)) return;
  gui_rect* r = w->rect(w->clicked_rect);
  if (!r) return;
  if (r == w->handler_slots[on_off_slot]) {
    app.use_joystick = !r->state;
    r->set_text(on_off_caption());
  } else if (r == w->handler_slots[defaults_slot]) {
    joysticks.default_axes();
    for (int row = 0; row < joystick_axes::count; ++row) scale_of(row) = 1.0f;
    joysticks.dead_zone = 0.0f;
    refresh(w);
  } else if (r == w->handler_slots[save_slot]) {
    user_interface.message_box(w, "Save Joysctick Scheme", "Save scheme to file", 2, save_question,
                               "Defaults");
  } else if (r == w->handler_slots[load_slot]) {
    user_interface.message_box(w, "Load Joystick Scheme", "Select file to load", 4, load_question,
                               "*.cfg");
  } else {
    read_back(w, true);
  }
}

// The message box's answer: the scheme of the name typed or chosen, saved or loaded.
void answer_properties(gui_window* w) {
  const graphics& g = graphics_record;
  if (g.box_answer != 1) return;
  std::string path;
  if (!joystick_input::scheme_path(g.box_second_text, path)) {
    app.log("Scheme name refused %s", g.box_second_text);
    return;
  }
  if (g.box_question == save_question) {
    joysticks.save_scheme(path);
  } else if (g.box_question == load_question) {
    joysticks.load_scheme(path);
    device = 0;
    window_at(w, devices_slot)->list_select(0);
    refresh(w);
  }
}

void commit_properties(gui_window* w) {
  const gui_window* child = active_child(w);
  if (!child) return;
  if (child == w->handler_slots[devices_slot]) {
    // The head tracker's entry after the controllers selects the last controller.
    const int last = std::clamp(joysticks.device_count, 1, max_controllers) - 1;
    device = std::clamp(window_at(w, devices_slot)->list_selected(), 0, last);
    refresh(w);
    return;
  }
  for (int row = 0; row < joystick_axes::count; ++row) {
    const gui_window* dropdown = window_at(w, row_slot(row, function_part));
    if (child != dropdown) continue;
    const int f = dropdown->last_child()->list_selected();
    if (f < 0 || f > function_count()) return;
    // An axis drives one function at most; "[Empty]" parks it in the slot after the functions.
    const auto code = static_cast<std::uint16_t>(device << 8 | (row + 1));
    std::replace(std::begin(joysticks.action_axis), std::end(joysticks.action_axis), code,
                 std::uint16_t{0});
    joysticks.action_axis[f] = code;
    show_functions(w);
    return;
  }
}

// The monitor: a bar for each axis function that got input in the last poll.
void draw_properties() {
  gfx::device* d = app.device.get();
  if (!d) return;
  graphics& g = graphics_record;
  static rect_batch<joystick_input::axis_action_slots> batch;
  batch.fill_count = batch.line_count = 0;
  g.begin_text(0);
  const int functions =
      std::clamp(joysticks.axis_action_count, 0, joystick_input::axis_action_slots);
  float y = 1.27f;
  for (int f = 0; f < functions; ++f) {
    if (!joysticks.axis_action_driven[f]) continue;
    const float v = std::clamp(joysticks.axis_action_values[f], -1.0f, 1.0f);
    batch.fill(0.3f, y, 0.5f + 0.2f * v, y + 0.06f, bar_colour);
    batch.outline(0.3f, y, 0.7f, y + 0.06f, outline_colour);
    g.queue_text(0.3f, y, 0.7f, y + 0.06f, joysticks.axis_action_names[f], text_colour, 1.0f, 1.0f,
                 0, centred);
    y -= 0.1f;
  }
  batch.submit(*d);
  g.submit_text(*d, 0, g.end_text(0));
}

// ==== Joystick buttons ====

enum buttons_slot {
  clear_all_slot,
  button_defaults_slot,
  ignore_slot,
  clear_selected_slot,
  actions_slot,
  first_buttons_tab_slot,
};

// Buttons held when "Ignore Pressed" was clicked, by controller; cleared by the window's build
// and by each of its buttons.
bool ignored[max_controllers][max_buttons] = {};

void clear_ignored() {
  std::memset(ignored, 0, sizeof ignored);
}

int controllers() {
  return std::clamp(joysticks.device_count, 0, max_controllers);
}

int actions() {
  return std::clamp(joysticks.button_action_count, 0, joystick_input::action_slots);
}

void list_actions(gui_window* w) {
  gui_window* list = window_at(w, actions_slot);
  list->list_clear();
  char item[96];
  for (int i = 0; i < actions(); ++i) {
    const unsigned code = joysticks.action_button[i];
    if (code == 0)
      std::snprintf(item, sizeof item, "%s", joysticks.button_action_names[i]);
    else
      std::snprintf(item, sizeof item, "%s - Button %u - Joystick %u",
                    joysticks.button_action_names[i], code & 0xFFu, (code >> 8) + 1u);
    list->list_add(item);
    list->last_rect()->font_2 = true;
  }
}

void build_buttons(gui_window* w) {
  w->clear();
  w->visible = true;
  w->create(-0.8f, -1.0f, 0.8f, 1.08f, window_framed);
  w->set_title("Joystick buttons");
  w->handler_slots[clear_all_slot] =
      add_control(w, 0.3f, 0.76f, 0.7f, 0.88f, rect_button, "Clear All");
  w->handler_slots[button_defaults_slot] =
      add_control(w, 0.3f, 0.6f, 0.7f, 0.72f, rect_button, "Defaults");
  w->handler_slots[ignore_slot] =
      add_control(w, 0.3f, -0.9f, 0.7f, -0.78f, rect_button, "Ignore Pressed");
  w->handler_slots[clear_selected_slot] =
      add_control(w, 0.3f, -0.74f, 0.7f, -0.62f, rect_button, "Clear Selected");
  add_control(w, -0.7f, -0.9f, 0.25f, -0.8f, rect_caption,
              "Select action and then press Joystick button.")
      ->outlined = true;
  add_control(w, -0.7f, 0.8f, 0.25f, 0.88f, rect_label, "Button Assignments");
  gui_window* list = add_child(w, -0.7f, -0.75f, 0.25f, 0.8f, window_list_box);
  w->handler_slots[actions_slot] = list;
  add_tab_strip(w, settings_tabs, -1.1f, -1.0f, first_buttons_tab_slot);
  fit_to_screen(w);
  list_actions(w);
  clear_ignored();
  w->wants_draw = true;
  w->wants_tick = true;
}

void click_buttons(gui_window* w) {
  if (click_tab_strip(w, settings_tabs, first_buttons_tab_slot)) return;
  const gui_rect* r = w->rect(w->clicked_rect);
  if (!r) return;
  std::uint16_t* map = joysticks.action_button;
  if (r == w->handler_slots[clear_all_slot]) {
    std::fill_n(map, joystick_input::action_slots, 0);
  } else if (r == w->handler_slots[button_defaults_slot]) {
    // The first eight actions on the first eight buttons of the first controller.
    std::fill_n(map, joystick_input::action_slots, 0);
    for (int i = 0; i < 8; ++i) map[i] = static_cast<std::uint16_t>(i + 1);
  } else if (r == w->handler_slots[ignore_slot]) {
    clear_ignored();
    for (int c = 0; c < controllers(); ++c)
      for (int b = 0; b < max_buttons; ++b) ignored[c][b] = joysticks.states[c].button_down(b);
    return;
  } else if (r == w->handler_slots[clear_selected_slot]) {
    const int selected = window_at(w, actions_slot)->list_selected();
    if (selected >= 0 && selected < actions()) map[selected] = 0;
  } else {
    return;
  }
  clear_ignored();
  list_actions(w);
}

// With an action selected, the first button held that is not ignored becomes its button, and
// no other action keeps that button.
void capture_button(gui_window* w) {
  const int selected = window_at(w, actions_slot)->list_selected();
  if (selected < 0 || selected >= actions()) return;
  for (int c = 0; c < controllers(); ++c) {
    for (int b = 0; b < max_buttons; ++b) {
      if (!joysticks.states[c].button_down(b) || ignored[c][b]) continue;
      const auto code = static_cast<std::uint16_t>(c << 8 | (b + 1));
      std::replace(std::begin(joysticks.action_button), std::end(joysticks.action_button), code,
                   std::uint16_t{0});
      joysticks.action_button[selected] = code;
      list_actions(w);  // which clears the selection: one press assigns one action
      return;
    }
  }
}

// The button monitor: each held button, marked red unless it is ignored, as many as fit
// between "Defaults" and "Clear Selected".
void draw_buttons() {
  gfx::device* d = app.device.get();
  if (!d) return;
  graphics& g = graphics_record;
  static rect_batch<max_controllers * max_buttons> batch;
  batch.fill_count = batch.line_count = 0;
  g.begin_text(0);
  char text[40];
  float y = 0.47f;
  for (int c = 0; c < controllers(); ++c) {
    for (int b = 0; b < max_buttons && y > lowest_button_row; ++b) {
      if (!joysticks.states[c].button_down(b)) continue;
      std::snprintf(text, sizeof text, "Button %d - Joy %d", b + 1, c + 1);
      g.queue_text(0.35f, y, 0.7f, y + 0.06f, text, text_colour, 1.0f, 1.0f, 0, centred);
      if (!ignored[c][b]) {
        batch.fill(0.3f, y, 0.35f, y + 0.06f, bar_colour);
        batch.outline(0.3f, y, 0.35f, y + 0.06f, outline_colour);
      }
      y -= 0.1f;
    }
  }
  batch.submit(*d);
  g.submit_text(*d, 0, g.end_text(0));
}

}  // namespace

void joystick_properties_handler(gui_window* w, int event) {
  switch (event) {
    case gui_create:
      build_properties(w);
      return;
    case gui_click:
      click_properties(w);
      return;
    case gui_draw:
      draw_properties();
      return;
    case gui_reshow:
      refresh(w);
      return;
    case gui_answer:
      answer_properties(w);
      return;
    case gui_child_committed:
      commit_properties(w);
      return;
    case gui_child_dragged:
      read_back(w, false);
      return;
    default:
      return;
  }
}

void joystick_buttons_handler(gui_window* w, int event) {
  switch (event) {
    case gui_create:
      build_buttons(w);
      return;
    case gui_click:
      click_buttons(w);
      return;
    case gui_draw:
      draw_buttons();
      return;
    case gui_tick:
      capture_button(w);
      return;
    default:
      return;
  }
}
