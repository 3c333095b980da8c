// The cockpit's windows (navigation displays, vehicle windows), installed into the GUI record by
// name, so that the menus, the keys and a panel's embedded windows of their roles open them.
#pragma once

class gui;

void install_cockpit_windows(gui& g);
