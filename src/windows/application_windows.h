// The application windows the program has, installed into the GUI record by name: the two
// forms of the root (start screen, menu bar), the status line, the message box and the quit
// question, and the help windows.
#pragma once

class gui;

void install_application_windows(gui& g);
