// The windows that put a catalogue vehicle into the scene: the vehicle picker's picture grid and
// "Select Vehicle" with its filters.
#pragma once

class gui_window;

void vehicle_picker_handler(gui_window* w, int event);
void select_vehicle_handler(gui_window* w, int event);
