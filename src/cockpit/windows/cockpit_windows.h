// The cockpit's windows (navigation displays, vehicle windows), installed into the GUI record by
// name, so that the menus, the keys and a panel's embedded windows of their roles open them.
#pragma once

class gui;

// A name already bound keeps its handler: a caller may stand in for a window before the program
// starts.
void install_cockpit_windows(gui& g);
