// The four weather windows, which share one row of tabs ("Weather", "Time", "Forecast",
// "Advanced"): "Weather and Time" (the wind, waves, visibilities, clouds, fog and time of day
// of the current weather, and its kind from nine presets), "Date and Time" (the calendar date,
// the time of day, how many stars show, and the computer's clock), "Forecast Weather and Time"
// (the weather the current one drifts toward while the forecast is on) and "Advanced Weather"
// (thermals, cloud lift, gusts and the weather options).
#pragma once

class gui;
class gui_window;

void weather_and_time_handler(gui_window* window, int event);
void date_and_time_handler(gui_window* window, int event);
void forecast_weather_handler(gui_window* window, int event);
void advanced_weather_handler(gui_window* window, int event);

// Binds the four windows to their names in the GUI record, where those are still null.
void install_weather_windows(gui& g);
