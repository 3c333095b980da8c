// The application windows' shared helpers.
#include "windows/window_helpers.h"

#include "app/gui.h"

namespace {

char ascii_lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
}

bool same_text_ignoring_case(const char* a, const char* b) {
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
