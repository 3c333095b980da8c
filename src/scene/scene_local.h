// Helpers shared by the scene's own files.
#pragma once

#include "app/gui.h"

// Opens or closes a named window of the main root (true when it is open afterwards); nothing,
// false, while the window does not exist in the program.
bool toggle_window(gui_handler_name name);
