// Small helpers the application windows share: angles and steps as the windows show them, and
// the drop-down controls' text and choice.
#pragma once

class gui_window;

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
