// "Create Situation": a new scene from a scenery, a vehicle (or none) and a starting point
// picked on a zoomable world map.
#pragma once

class gui_window;
class situation_map;

void create_situation_handler(gui_window* w, int event);
// The window's map, kept for the whole run.
const situation_map& create_situation_map();
