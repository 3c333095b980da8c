// The two help windows, one text each from the program's resources under four tabs: "Keys"
// and "About" switch between the windows, "Index" and "Changes" open the help pages of the
// working folder in the desktop's browser.
#pragma once

class gui_window;

// "Keys and controls": the list of keys in the fixed-pitch font.
void keys_and_controls_handler(gui_window* window, int event);
// The About window: the program's title and version over the about text.
void help_handler(gui_window* window, int event);
