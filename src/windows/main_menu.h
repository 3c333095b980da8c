// The GUI root while a scene runs: the menu bar of seven drop-down menus along the top of the
// screen and the tool strip of 20 picture cells at its right end, both shown only while the
// pointer is over them. Each item and cell opens, toggles or swaps a window, or flips a flag.
#pragma once

class gui_window;

// The root's handler: builds the band (event 0), acts on a press of the tool strip (event 1)
// and draws the tooltip of the cell under the pointer (event 4).
void main_menu_handler(gui_window* window, int event);

// The drop-down menus' handlers: each acts on a click of one of its items (event 2).
void situation_menu_handler(gui_window* menu, int event);
void change_menu_handler(gui_window* menu, int event);
void tools_menu_handler(gui_window* menu, int event);
void design_menu_handler(gui_window* menu, int event);
void network_menu_handler(gui_window* menu, int event);
void options_menu_handler(gui_window* menu, int event);
void help_menu_handler(gui_window* menu, int event);
