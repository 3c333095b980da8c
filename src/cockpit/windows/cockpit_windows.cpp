// Binds the cockpit's windows to their names in the GUI record.
#include "cockpit/windows/cockpit_windows.h"

#include "app/gui.h"

// The program has none of these windows yet: until a window joins this list, a panel's window
// instrument of its role finds no handler under its name and shows no window.
void install_cockpit_windows(gui& /*g*/) {}
