// What the four settings windows share: their row of tabs, each opening its window by a GUI
// command on the next frame.
#pragma once

#include "windows/window_helpers.h"
#include "windows/window_rows.h"

constexpr tab_row settings_tabs[] = {
    {"Video", -0.75f, -0.45f, 6},
    {"Sound", -0.4f, -0.1f, 7},
    {"Axes", -0.05f, 0.25f, 8},
    {"Buttons", 0.3f, 0.6f, 9},
};
