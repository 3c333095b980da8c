// What the four settings windows share: their row of tabs, each opening its window by a GUI
// command on the next frame, the making of their controls, and their fitting to a small screen.
#pragma once

#include "windows/window_rows.h"

constexpr tab_row settings_tabs[] = {
    {"Video", -0.75f, -0.45f, 6},
    {"Sound", -0.4f, -0.1f, 7},
    {"Axes", -0.05f, 0.25f, 8},
    {"Buttons", 0.3f, 0.6f, 9},
};

class gui_rect;
class gui_window;

// A control of the window with its text.
gui_rect* add_control(gui_window* w, float x1, float y1, float x2, float y2, int kind,
                      const char* text);
// A child window of a kind: a list, a slider or a drop-down.
gui_window* add_child(gui_window* w, float x1, float y1, float x2, float y2, int kind);

// A window built at the screen's middle is scaled down, never up, until all of its controls (its
// title bar and tabs too) lie on the screen; the text keeps its size.
void fit_to_screen(gui_window* w);
