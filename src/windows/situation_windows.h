// The situation windows: "Load Situation" lists the situations by scenery, shows the picture and
// description of the chosen one and starts or deletes it; "Save situation" takes a picture of
// the view and saves it with the situation under a name, the simulation paused meanwhile.
#pragma once

class gui_window;

void load_situation_handler(gui_window* w, int event);
void save_situation_handler(gui_window* w, int event);

// Writes the first catalogued scenery's default situation, as "Load Situation" writes it for a
// scenery without situations, to the file; false when no scenery is catalogued or it failed.
bool write_first_scenery_situation(const char* file);
