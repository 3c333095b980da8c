// The application windows' shared helpers.
#include "windows/window_helpers.h"

#include <algorithm>

#include "app/graphics.h"
#include "app/gui.h"

namespace {

// Makes controls and child windows, turns values into the form the windows show, and sets and
// reads drop-downs. Both drop-down functions rely on one layout: the list is the last child, and
// the text field is what rect(1) returns. If a part they need is null, they change nothing or
// answer false. fit_to_screen measures the rects a window has at that moment, so controls must be
// added before it runs.
char ascii_lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
}

bool same_text_ignoring_case(const char* a, const char* b) {
  // Testing only *a for the end is enough: if b ends first, its zero differs from *a and stops the
  // loop.
  for (; *a && ascii_lower(*a) == ascii_lower(*b); ++a, ++b) {
  }
  return ascii_lower(*a) == ascii_lower(*b);
}

}  // namespace

float radians_to_degrees(float angle) {
  float degrees = angle * 57.29578f;
  if (degrees < 0.0f) {
    degrees += 360.0f;
  } else if (degrees > 360.0f) {
    degrees -= 360.0f;
  }
  return degrees;
}

int whole_steps(float value, float step) {
  const float steps = value / step;
  // The cast cuts toward zero, so the quarter is added away from zero first: 2.8 steps become 3.05
  // and give 3, while 2.7 become 2.95 and give 2.
  return static_cast<int>(value >= 0.0f ? steps + 0.25f : steps - 0.25f);
}

void dropdown_show_text(gui_window* dropdown, const char* text) {
  gui_window* list = dropdown ? dropdown->last_child() : nullptr;
  gui_rect* field = dropdown ? dropdown->rect(1) : nullptr;
  if (!list || !field) return;
  list->list_select_text(text);
  field->set_text(list->list_selected_text());
}

bool dropdown_picked_is(const gui_window* dropdown, const char* text) {
  const gui_window* list = dropdown ? dropdown->last_child() : nullptr;
  const gui_rect* picked = list ? list->rect(list->clicked_rect) : nullptr;
  return picked && picked->kind == rect_item && picked->text && text &&
         same_text_ignoring_case(picked->text, text);
}

gui_rect* add_control(gui_window* w, float x1, float y1, float x2, float y2, int kind,
                      const char* text) {
  gui_rect* r = w->add_rect();
  r->create(x1, y1, x2, y2, kind);
  r->set_text(text);
  return r;
}

gui_window* add_child(gui_window* w, float x1, float y1, float x2, float y2, int kind) {
  gui_window* child = w->add_window();
  child->create(x1, y1, x2, y2, kind);
  return child;
}

void fit_to_screen(gui_window* w) {
  float reach_x = 0.0f, reach_y = 0.0f;
  for (int i = 0; i < w->rect_count; ++i) {
    const gui_rect* r = w->rects[i];
    // Coordinates run both ways from the middle, so a rect from -1.2 to 0.5 reaches 1.2.
    reach_x = std::max({reach_x, -r->x1, r->x2});
    reach_y = std::max({reach_y, -r->y1, r->y2});
  }
  const graphics& g = graphics_record;
  float s = 1.0f;
  if (reach_x > g.screen_scale_x) s = g.screen_scale_x / reach_x;
  // The tighter axis wins, so one factor serves both and the proportions stay.
  if (reach_y > g.screen_scale_y) s = std::min(s, g.screen_scale_y / reach_y);
  if (s < 1.0f) w->set_scale(s, s);
}
