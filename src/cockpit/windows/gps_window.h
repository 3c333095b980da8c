// The "GPS MAP" window's handler.
#pragma once

class gui_window;

void gps_map_handler(gui_window* w, int event);
