// The four options windows, which share one row of tabs ("Water", "Land", "Atmos",
// "Vehicle"): "Water Settings" (the sea's surface, waves, level and colour, with the number of
// wave polygons drawn), "Land Settings" (terrain detail, shadows, textures, vegetation and how
// the scenery's objects are built), "Atmospheric Settings" (the wind's flow field, the water
// current, the frame-rate limit and the physics step), and "Vehicle Options" with "Vehicle
// Options Other" (switches of vehicles, views and the screen, each explained on hover).
#pragma once

class gui;
class gui_window;

void water_settings_handler(gui_window* window, int event);
void land_settings_handler(gui_window* window, int event);
void atmospheric_settings_handler(gui_window* window, int event);
void vehicle_options_handler(gui_window* window, int event);
void vehicle_options_other_handler(gui_window* window, int event);

// Binds the five windows to their names in the GUI record, where those are still null.
void install_options_windows(gui& g);
