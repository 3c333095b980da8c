// The navigation windows of the cockpit: the receivers' settings.
#pragma once

class gui_window;

// "Navigation Settings": opened by the scene's key or embedded in a panel ("dgnav").
void navigation_settings_handler(gui_window* w, int event);
