// The windows that act on the current vehicle: its lights, its sails, its animated parts and its
// cockpit view points. Without a current vehicle they show themselves and change nothing.
#pragma once

class gui_window;

// "Lights Panel": the master switch, the three light groups and the plan of the lights.
void lights_panel_handler(gui_window* w, int event);
// "Sails Panel": auto sail, spinnaker, reefs and sheets, the apparent wind, the hand compass.
void sails_panel_handler(gui_window* w, int event);
// "Vehicle Parts": gear, flaps, spoilers, doors, wings and animations.
void vehicle_parts_handler(gui_window* w, int event);
// "Vehicle Views": the pilot, chase and remote views and the editing of the view points.
void vehicle_views_handler(gui_window* w, int event);
