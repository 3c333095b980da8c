// A test window tree with a control of every kind, and a recorder of the events the toolkit
// sends, so that tests can drive the toolkit with pointer and key sequences and check state.
#pragma once

#include <utility>
#include <vector>

#include "app/gui.h"

namespace gui_test {

struct event_record {
  gui_window* window;
  int event;
};

inline std::vector<event_record>& events() {
  static std::vector<event_record> log;
  return log;
}

inline int count(gui_window* w, int event) {
  int n = 0;
  for (const event_record& e : events()) n += e.window == w && e.event == event ? 1 : 0;
  return n;
}

inline int count(int event) {
  int n = 0;
  for (const event_record& e : events()) n += e.event == event ? 1 : 0;
  return n;
}

// Records every event; builds nothing.
inline void recorder(gui_window* w, int event) {
  events().push_back({w, event});
}

// The rect index (1-based) of the first rect of a kind, 0 when none.
inline int index_of(const gui_window* w, int kind) {
  for (int i = 0; i < w->rect_count; ++i)
    if (w->rects[i]->kind == kind) return i + 1;
  return 0;
}

// Centre of a rect in window units (its offsets included).
inline std::pair<float, float> centre(const gui_rect* r) {
  return {(r->x1 + r->x2) * 0.5f + r->shift_x(), (r->y1 + r->y2) * 0.5f + r->shift_y()};
}

// A framed dialog holding one control of every kind and the composite windows as children:
// handler slot 0..5 keep the list, text box, slider, drop-down, vertical slider and menu bar.
inline void every_kind_handler(gui_window* w, int event) {
  events().push_back({w, event});
  if (event != gui_create) return;
  w->create(-0.9f, -0.9f, 0.9f, 0.9f, window_framed);
  w->set_title("Every kind");
  float x = -0.85f;
  for (int kind = rect_check; kind <= rect_box; ++kind) {
    if (kind == rect_text_area || kind == rect_list_area || kind == rect_menu_frame) continue;
    if (kind >= rect_corner_tl && kind <= rect_edge_top) continue;
    gui_rect* r = w->add_rect();
    r->create(x, 0.6f, x + 0.05f, 0.65f, kind);
    x += 0.06f;
  }
  gui_window* list = w->add_window();
  list->create(-0.85f, -0.8f, -0.35f, 0.2f, window_list_box);
  gui_window* text = w->add_window();
  text->create(-0.3f, -0.8f, 0.3f, 0.2f, window_text_box);
  gui_window* slider = w->add_window();
  slider->create(0.35f, 0.1f, 0.85f, 0.2f, window_h_slider);
  gui_window* drop = w->add_window();
  drop->create(0.35f, -0.2f, 0.85f, -0.1f, window_drop_down);
  gui_window* vslider = w->add_window();
  vslider->create(0.35f, -0.8f, 0.45f, -0.3f, window_v_colour_slider);
  w->handler_slots[0] = list;
  w->handler_slots[1] = text;
  w->handler_slots[2] = slider;
  w->handler_slots[3] = drop;
  w->handler_slots[4] = vslider;
}

}  // namespace gui_test
