// The telescope: a knob that magnifies the main view up to ten times, a darkened border, a sight
// with heading and pitch tapes, and the night-vision switch.
#pragma once

class gui_window;

void telescope_handler(gui_window* w, int event);
// The sight drawn in the units of the telescope window.
void telescope_draw_overlay();
