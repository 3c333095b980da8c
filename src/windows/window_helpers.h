// Small helpers the application windows share: the making of controls and the fitting of a
// window to a small screen, angles and steps as the windows show them, and the drop-down
// controls' text and choice.
#pragma once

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

// Degrees of an angle in radians, brought into 0..360 by one turn at most either way.
float radians_to_degrees(float angle);
// How many whole steps the value holds: a value within a quarter step below a whole multiple
// counts as that multiple (toward zero on both sides of it).
int whole_steps(float value, float step);

// Selects the item of the drop-down's list whose text equals `text` (ASCII case ignored) and
// shows the list's choice in the drop-down's field; a text that is no item keeps the choice.
void dropdown_show_text(gui_window* dropdown, const char* text);
// Whether the item the user clicked in the drop-down's list reads `text` (ASCII case ignored).
bool dropdown_picked_is(const gui_window* dropdown, const char* text);
