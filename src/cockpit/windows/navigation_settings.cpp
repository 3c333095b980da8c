// "Navigation Settings": the scenery's navaid list with a search line, the frequencies the three
// receivers are tuned to, the DME distances of NAV 1 and NAV 2, and the buttons that tune the
// selected navaid, reset the receivers and calibrate the gyro and ADF cards. The window keeps no
// radio state: what it shows comes from the panels through the service object.
#include "cockpit/windows/navigation_windows.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "app/gui.h"
#include "cockpit/windows/window_parts.h"
#include "scene/scene_proxie.h"
#include "windows/window_helpers.h"

namespace {

constexpr int receivers = 3;  // ADF, NAV 1, NAV 2
constexpr float metres_per_nm = 1852.0f;

// What the window remembers of its controls, in its handler slots.
enum slot {
  frequency_slot,                         // three read-outs, receivers 1..3
  dme_slot = frequency_slot + receivers,  // two read-outs, receivers 2 and 3
  list_slot = dme_slot + 2,
  search_slot,
  select_slot,  // three buttons, receivers 1..3
  reset_slot = select_slot + receivers,
  calibrate_slot,
};

void set_colour(std::int32_t* colour, int red, int green, int blue, int alpha = 255) {
  const std::int32_t c[4] = {red, green, blue, alpha};
  std::copy(c, c + 4, colour);
}

// A read-out: the body's colour in a white frame with orange text.
gui_rect* add_readout(gui_window* w, float x1, float y1, float x2, float y2, const char* text) {
  gui_rect* r = add_control(w, x1, y1, x2, y2, rect_caption, text);
  r->filled = r->outlined = true;
  std::copy(std::begin(dark_body), std::end(dark_body), r->fill_colour);
  set_colour(r->line_colour, 255, 255, 255);
  set_colour(r->text_colour, 255, 127, 0);
  return r;
}

gui_rect* slot_rect(const gui_window* w, int s) {
  return static_cast<gui_rect*>(w->handler_slots[s]);
}

// Receiver r's frequency read-out: the tuned navaid's, or "000.00".
void show_frequency(gui_window* w, int r) {
  char text[32] = "000.00";
  std::int32_t index = -1;
  if (proxie.get_tuned_navaid(index, r + 1) && index >= 0 && index < proxie.navaid_count)
    std::snprintf(text, sizeof text, "%6.2f", static_cast<double>(proxie.navaids[index].frequency));
  slot_rect(w, frequency_slot + r)->set_text(text);
}

// The list line of navaid i: every navaid has one, so that line i is navaid i.
void list_line(const navaid& n, char* out, std::size_t size) {
  const char* prefix = n.kind == navaid::adf   ? "ADF"
                       : n.kind == navaid::vor ? "VOR"
                       : n.kind == navaid::ils ? "ILS"
                                               : "---";
  std::snprintf(out, size, "%s  %.*s  %06.2f", prefix, static_cast<int>(sizeof n.name), n.name,
                static_cast<double>(n.frequency));
}

void build(gui_window* w) {
  open_dark_dialog(w, -0.73f, -0.4f, 0.73f, 0.48f, "Navigation Settings");

  const struct {
    float y1, y2;
    const char* text;
  } rows[] = {{0.25f, 0.35f, "ADF"},
              {0.1f, 0.2f, "NAV 1"},
              {-0.05f, 0.05f, "NAV 2"},
              {-0.2f, -0.1f, "DME 1/2"}};
  for (const auto& row : rows) {
    gui_rect* label = add_control(w, -0.69f, row.y1, -0.49f, row.y2, rect_caption, row.text);
    set_colour(label->text_colour, 255, 255, 255);
  }
  for (int r = 0; r < receivers; ++r)
    w->handler_slots[frequency_slot + r] =
        add_readout(w, -0.43f, rows[r].y1, -0.22f, rows[r].y2, "000.00");
  w->handler_slots[dme_slot] = add_readout(w, -0.43f, -0.2f, -0.22f, -0.1f, "0.0 nm");
  w->handler_slots[dme_slot + 1] = add_readout(w, -0.16f, -0.2f, 0.1f, -0.1f, "0.0 nm");

  gui_window* list = w->add_window();
  list->create(0.17f, -0.25f, 0.69f, 0.35f, window_list_box);
  char line[64];
  for (int i = 0; i < proxie.navaid_count; ++i) {
    list_line(proxie.navaids[i], line, sizeof line);
    list->list_add(line);
  }
  w->handler_slots[list_slot] = list;
  w->handler_slots[search_slot] =
      add_control(w, 0.17f, -0.35f, 0.69f, -0.27f, rect_input, "Type here to search");

  for (int r = 0; r < receivers; ++r)
    w->handler_slots[select_slot + r] =
        add_control(w, -0.16f, rows[r].y1, 0.1f, rows[r].y2, rect_button, "<< Select");
  w->handler_slots[reset_slot] = add_control(w, -0.16f, -0.35f, 0.1f, -0.25f, rect_button, "Reset");
  w->handler_slots[calibrate_slot] =
      add_control(w, -0.69f, -0.35f, -0.2f, -0.25f, rect_button, "Calibrate Gyro/ADF");
  for (int r = 0; r < receivers; ++r) show_frequency(w, r);
  w->wants_draw = true;
}

void show_dme(gui_window* w) {
  for (int i = 0; i < 2; ++i) {
    char text[32] = "0.0 nm";
    float metres = 0.0f;
    if (proxie.get_dme_distance(metres, i + 2))
      std::snprintf(text, sizeof text, "%3.1f nm", static_cast<double>(metres / metres_per_nm));
    slot_rect(w, dme_slot + i)->set_text(text);
  }
}

// The search text in capitals, left so in the line; the first navaid whose name and frequency
// contain it becomes the list's selection.
void search(gui_window* w) {
  char* text = slot_rect(w, search_slot)->text;
  for (char* c = text; *c; ++c)
    if (*c >= 'a' && *c <= 'z') *c = static_cast<char>(*c - 'a' + 'A');
  char line[64];
  for (int i = 0; i < proxie.navaid_count; ++i) {
    const navaid& n = proxie.navaids[i];
    std::snprintf(line, sizeof line, "%.*s  %06.2f", static_cast<int>(sizeof n.name), n.name,
                  static_cast<double>(n.frequency));
    if (std::strstr(line, text)) {
      static_cast<gui_window*>(w->handler_slots[list_slot])->list_select(i);
      return;
    }
  }
}

void click(gui_window* w) {
  const gui_rect* clicked = w->rect(w->clicked_rect);
  if (!clicked) return;
  const int selected = static_cast<gui_window*>(w->handler_slots[list_slot])->list_selected();
  for (int r = 0; r < receivers; ++r) {
    if (selected >= 0 && clicked == slot_rect(w, select_slot + r) &&
        proxie.tune_navaid(selected, r + 1))
      show_frequency(w, r);
  }
  if (clicked == slot_rect(w, reset_slot)) {
    proxie.reset_panel_radios();
    for (int r = 0; r < receivers; ++r) slot_rect(w, frequency_slot + r)->set_text("000.00");
  } else if (clicked == slot_rect(w, calibrate_slot)) {
    proxie.calibrate_panels();
  }
}

}  // namespace

void navigation_settings_handler(gui_window* w, int event) {
  switch (event) {
    case gui_create:
      build(w);
      return;
    case gui_draw:
      show_dme(w);
      return;
    case gui_enter:
      search(w);
      return;
    case gui_click:
      click(w);
      return;
    default:
      return;
  }
}
