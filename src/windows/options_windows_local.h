// What the options windows share: the window they all are, and their row of tabs, each
// opening its window by a GUI command on the next frame.
#pragma once

#include "windows/window_helpers.h"
#include "windows/window_rows.h"

constexpr tab_row options_tab_strip[] = {
    {"Water", -0.85f, -0.55f, 14},
    {"Land", -0.5f, -0.2f, 15},
    {"Atmos", -0.15f, 0.15f, 20},
    {"Vehicle", 0.2f, 0.5f, 18},
};
constexpr float options_tabs_y1 = -0.93f, options_tabs_y2 = -0.83f;
constexpr int option_tab_count = 4;

// The window every options window is: emptied and shown again as a framed dialog of the same
// corners with the title.
void create_options_window(gui_window* w, const char* title);
// The tabs added from slot first_slot, and the window fitted to the screen: the last step of
// every options window's build.
void finish_options_window(gui_window* w, int first_slot);
