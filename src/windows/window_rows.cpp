// The table-built rows of the application windows: value sliders with their labels, and tab
// strips.
#include "windows/window_rows.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "app/graphics.h"
#include "app/gui.h"
#include "windows/window_helpers.h"

namespace {

// Ties sliders and tabs to the tables that describe them. The add functions store the new controls
// in consecutive handler slots, and the later calls find them again by slot arithmetic, so they
// need the same table, order and first slot. A moved slider's value goes through its row's
// field_from_v and, if the row has a format, on to the label. A clicked tab leaves its command in
// graphics_record and hides its window.
enum class conversion { none, integer, floating, other };

// The kind of the format's one conversion; other for an unknown kind or for more than one.
conversion conversion_of(const char* format) {
  conversion found = conversion::none;
  for (const char* p = format; *p; ++p) {
    if (*p != '%') continue;
    if (p[1] == '%') {
      ++p;
      continue;
    }
    ++p;
    while (*p && std::strchr("-+ #0123456789.", *p)) ++p;
    // A format ending inside a conversion stops here. The zero must not reach strchr, which also
    // finds the terminator and would report an integer.
    if (found != conversion::none || !*p) return conversion::other;
    // A length modifier, as in %ld, counts as other, so the argument passed later matches what the
    // format reads.
    found = std::strchr("di", *p)       ? conversion::integer
            : std::strchr("fFeEgG", *p) ? conversion::floating
                                        : conversion::other;
  }
  return found;
}

// The formats are the windows' own constants, checked by conversion_of before they are used.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
void show_value(gui_rect* label, const char* format, float value) {
  char text[256] = {};
  switch (conversion_of(format)) {
    case conversion::none:
      // Formatting is still needed without a conversion, since it turns %% into %; printf ignores
      // the spare argument.
      std::snprintf(text, sizeof text, format, 0);
      break;
    case conversion::integer:
      std::snprintf(text, sizeof text, format, label_int(value));
      break;
    case conversion::floating:
      std::snprintf(text, sizeof text, format, static_cast<double>(value));
      break;
    case conversion::other:
      return;
  }
  label->set_text(text);
}
#pragma GCC diagnostic pop

gui_window* slider_at(gui_window* w, int slot) {
  return static_cast<gui_window*>(w->handler_slots[slot]);
}

}  // namespace

void add_slider_rows(gui_window* w, std::span<const slider_row> rows, int first_slot) {
  int slot = first_slot;
  for (const slider_row& row : rows) {
    w->handler_slots[slot++] = add_child(w, row.slider_at.x1, row.slider_at.y1, row.slider_at.x2,
                                         row.slider_at.y2, window_h_slider);
    w->handler_slots[slot++] = add_control(w, row.label_at.x1, row.label_at.y1, row.label_at.x2,
                                           row.label_at.y2, rect_caption, row.label);
  }
  // Runs after the loop because it finds the sliders through the slots just filled.
  show_slider_rows(w, rows, first_slot);
}

void show_slider_rows(gui_window* w, std::span<const slider_row> rows, int first_slot) {
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (gui_window* slider = slider_at(w, first_slot + 2 * static_cast<int>(i)))
      slider->set_slider_value(rows[i].slider_from_field());
  }
}

bool move_slider_row(gui_window* w, std::span<const slider_row> rows, int first_slot) {
  // active_child counts from 1; a value outside the children gives null.
  const gui_window* moved = w->active_child >= 1 && w->active_child <= w->child_count
                                ? w->children[w->active_child - 1]
                                : nullptr;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const int slot = first_slot + 2 * static_cast<int>(i);
    gui_window* slider = slider_at(w, slot);
    // The null test comes first, as an empty slot would otherwise equal a missing child.
    if (!moved || slider != moved) continue;
    const slider_row& row = rows[i];
    // With first_slot 10, row 2 has its slider in slot 14 and its label in slot 15.
    const float shown = row.field_from_v(slider->slider_value());
    if (row.format)
      show_value(static_cast<gui_rect*>(w->handler_slots[slot + 1]), row.format, shown);
    if (row.after_move) row.after_move();
    return true;
  }
  return false;
}

void add_tab_strip(gui_window* w, std::span<const tab_row> tabs, float y1, float y2,
                   int first_slot) {
  int slot = first_slot;
  for (const tab_row& t : tabs) {
    w->handler_slots[slot++] = add_control(w, t.x1, y1, t.x2, y2, rect_tab, t.text);
  }
}

bool click_tab_strip(gui_window* w, std::span<const tab_row> tabs, int first_slot) {
  const gui_rect* clicked = w->rect(w->clicked_rect);
  // Without a clicked control the loop never starts, so an empty slot cannot match null.
  for (std::size_t i = 0; clicked && i < tabs.size(); ++i) {
    if (w->handler_slots[first_slot + static_cast<int>(i)] != clicked) continue;
    graphics_record.pending_command = tabs[i].command;
    w->visible = false;
    return true;
  }
  return false;
}

int label_int(float value) {
  if (!std::isfinite(value)) return 0;
  // The largest int has no exact float, so the test uses 2 to the power 31; casting a float
  // outside int's range is undefined.
  if (value >= 2147483648.0f) return std::numeric_limits<int>::max();
  if (value <= -2147483648.0f) return std::numeric_limits<int>::min();
  return static_cast<int>(value);
}
