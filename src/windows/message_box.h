// The message box every window asks its questions through, and the quit question. Both are
// framed dialogs of the GUI toolkit; the main module installs them into the GUI record.
#pragma once

class gui;
class gui_window;

// Answers events 0, 2, 6 and 8: builds the box of the graphics record's request and reports
// the user's answer to the asker with event 9.
void message_box_handler(gui_window* window, int event);
// Answers events 0, 2, 7 and 8: "Do you really want to quit", pausing while shown.
void quit_handler(gui_window* window, int event);
// Binds both handlers to their names in the GUI record.
void install_message_windows(gui& g);
