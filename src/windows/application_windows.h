// The application windows the program has, installed into the GUI record by name: the two
// forms of the root (start screen, menu bar), the status line, the message box and the quit
// question, the help, situation, vehicle and network windows, and the settings windows.
#pragma once

class gui;

// A name already bound keeps its handler: a caller may stand in for a window before the
// program starts.
void install_application_windows(gui& g);
