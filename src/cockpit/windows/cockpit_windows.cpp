// Binds the cockpit's windows to their names in the GUI record.
#include "cockpit/windows/cockpit_windows.h"

#include "app/gui.h"

void install_cockpit_windows(gui& g) {
  // The navigation and vehicle windows join this list as the program gets them; until then the
  // panel's window instruments find no handler under their names and show no window.
  static_cast<void>(g);
}
