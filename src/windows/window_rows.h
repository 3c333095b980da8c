// Rows of controls that the application windows build from tables of their own: value sliders
// with the labels that show them, and the strips of tabs that switch between the windows of one
// family. A window keeps a table's controls in its handler-owned slots from a first slot it
// chooses, and tells a moved slider or a clicked tab by them.
#pragma once

#include <span>

class gui_window;

// Corners in a window's units, lower left first.
struct window_corners {
  float x1 = 0.0f, y1 = 0.0f, x2 = 0.0f, y2 = 0.0f;
};

// A horizontal value slider (0..255) and its plain label (a `rect_caption`), editing one setting.
struct slider_row {
  window_corners label_at;
  const char* label = "";  // the label's text when the window is built
  window_corners slider_at;
  // The label's text after a move: a printf format with at most one conversion, of the value
  // field_from_v returns. An integer conversion (d, i) is given label_int of it, a floating one
  // (f, e, g) the value itself. Null keeps the label as built.
  const char* format = nullptr;
  // Sets the setting from the slider's value v and returns the value the label shows.
  float (*field_from_v)(float v) = nullptr;
  // The slider's value for the setting as it stands.
  float (*slider_from_field)() = nullptr;
  // Runs after a move has set the setting; null for nothing more.
  void (*after_move)() = nullptr;
  // The value the label shows for the setting as it stands, written with the format whenever
  // the slider is set from the setting; null leaves the label as it is then.
  float (*label_from_field)() = nullptr;
};

// A row of a window's right column: its label from y up by 0.1, its slider under it.
constexpr slider_row right_column_row(float y, const char* format, float (*field_from_v)(float),
                                      float (*slider_from_field)(), float (*label_from_field)(),
                                      void (*after_move)() = nullptr) {
  return {{-0.1f, y, 0.7f, y + 0.1f},
          "",
          {-0.1f, y - 0.1f, 0.7f, y},
          format,
          field_from_v,
          slider_from_field,
          after_move,
          label_from_field};
}

// Adds each row's label and slider to the window; row i keeps its slider in slot
// first_slot + 2 i and its label in the slot after it. The sliders then show their settings.
void add_slider_rows(gui_window* w, std::span<const slider_row> rows, int first_slot);
// Every slider set again from its setting, and the labels that show it written again.
void show_slider_rows(gui_window* w, std::span<const slider_row> rows, int first_slot);
// The window's active child moved: when it is one of the rows' sliders, its setting takes the
// slider's value, the label shows it and the row's after-move runs. False for another child.
bool move_slider_row(gui_window* w, std::span<const slider_row> rows, int first_slot);

// One tab of a strip: its caption, its extent along the strip, and the GUI command that opens
// the window it stands for.
struct tab_row {
  const char* text = "";
  float x1 = 0.0f, x2 = 0.0f;
  int command = 0;
};

// Adds the tabs (`rect_tab`) between y1 and y2; tab i is kept in slot first_slot + i.
void add_tab_strip(gui_window* w, std::span<const tab_row> tabs, float y1, float y2,
                   int first_slot);
// The window's clicked control, when it is one of the tabs: the tab's command is set for the
// next frame, which opens its window, and this window hides. False for any other control.
bool click_tab_strip(gui_window* w, std::span<const tab_row> tabs, int first_slot);

// A value as a label shows it in a whole-number format: truncated toward zero, saturated to the
// range of int, and 0 for a value that is not finite.
int label_int(float value);
