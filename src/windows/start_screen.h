// The GUI root before a scene is loaded: a full-height picture with five picture buttons (load
// a situation, go on from the last position, video settings, keys and help, quit), the program
// version, and the "Check the news" switch. Hovering the last-position button fades in the
// picture of the last position.
#pragma once

class gui_window;

// The root's handler: builds the screen (event 0), answers its buttons (event 2) and fades the
// last-position picture (event 5).
void start_screen_handler(gui_window* window, int event);
