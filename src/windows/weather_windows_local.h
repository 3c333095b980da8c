// What the weather windows share: their row of tabs, the weather message they send, the
// thirteen value rows that "Weather and Time" and "Forecast Weather and Time" lay out alike with
// the same scales, the weather drop-down with its nine kinds, and the time-of-day label.
#pragma once

#include <array>
#include <span>

#include "windows/window_helpers.h"
#include "windows/window_rows.h"

class gui_rect;
class gui_window;

constexpr tab_row weather_tabs[] = {
    {"Weather", -0.75f, -0.45f, 10},
    {"Time", -0.4f, -0.1f, 11},
    {"Forecast", -0.05f, 0.25f, 13},
    {"Advanced", 0.3f, 0.6f, 12},
};
constexpr float weather_tabs_y1 = -0.93f, weather_tabs_y2 = -0.83f;

// The window every weather window is: a framed dialog of these corners with the title.
void create_weather_window(gui_window* w, const char* title);
// The weather, whole, to every player of a session (nothing without one).
void send_weather();
// The window's clicked control, when it is one of its tabs (kept from first_slot): the weather
// is sent, the tab's window opens on the next frame and this one hides. False for another.
bool click_weather_tab(gui_window* w, int first_slot);

// "Time of Day hh:mm" of hours and minutes, and of a time of day in hours.
void show_time_label(gui_rect* label, int hours, int minutes);
void show_time_of_day(gui_rect* label, float hours);

// One of the thirteen values: where its label and slider stand, its label's format, the value
// at a slider position, the slider position of a value, and the number its label shows.
struct weather_scale {
  window_corners label_at, slider_at;
  const char* format = nullptr;
  float (*from_v)(float v) = nullptr;
  float (*to_v)(float value) = nullptr;
  float (*shown)(float value) = nullptr;
};

// The rows in the order they are built; the time of day's label is written by its window.
enum weather_row : int {
  wind_direction_row,
  wind_speed_row,
  wave_height_row,
  low_visibility_row,
  low_clouds_row,
  high_clouds_row,
  time_of_day_row,
  cloud_base_row,
  cloud_top_row,
  fourth_right_row,  // "Weather and Time": the volumetric clouds; the forecast: the sea level
  fog_altitude_row,
  high_visibility_row,
  cloud_thickness_row,
  weather_row_count
};
// A count from a slider's value (0..255 scaled): its whole part, where a thumb at the end of its
// track, which reads a hair short of 255, counts the whole end.
constexpr int slider_count(float scaled) {
  return static_cast<int>(scaled + 0.001f);
}

using weather_scales_table = std::array<weather_scale, weather_row_count>;

constexpr float feet_per_metre = 3.28084f;
constexpr float degrees_per_radian = 57.2958f;
constexpr float radians_per_step = 0.0246399f;  // 2 pi / 255
constexpr float hours_per_step = 0.09412f;

// The scales of "Weather and Time", whose right column's bottom row is the volumetric clouds.
// The wind is shown as where it blows from; the visibility at ground level reads back with the
// offset it is set with, so a refreshed thumb stays where it was left.
inline constexpr weather_scales_table weather_scales = {{
    {{-0.74f, 0.68f, -0.12f, 0.78f},
     {-0.74f, 0.59f, -0.12f, 0.68f},
     "Wind From %d",
     [](float v) { return v * radians_per_step; },
     [](float d) { return d * 40.5845f; },
     [](float d) {
       const float from = d * degrees_per_radian - 180.0f;
       return from < 0.0f ? from + 360.0f : from;
     }},
    {{-0.74f, 0.46f, -0.12f, 0.56f},
     {-0.74f, 0.36f, -0.12f, 0.46f},
     "Wind Speed %d kt",
     [](float v) { return v * 0.1f; },
     [](float s) { return s * 10.0f; },
     [](float s) { return s * 1.945f; }},
    {{-0.74f, 0.24f, -0.12f, 0.34f},
     {-0.74f, 0.14f, -0.12f, 0.24f},
     "Wave Height %3.1f ft",
     [](float v) { return v / 20.0f > 0.1f ? v / 20.0f : 0.1f; },
     [](float h) { return h * 20.0f; },
     [](float h) { return h * feet_per_metre; }},
    {{-0.74f, 0.01f, -0.12f, 0.11f},
     {-0.74f, -0.08f, -0.12f, 0.02f},
     "Low Visibility %d m",
     [](float v) { return v * 100.0f + 128.0f; },
     [](float m) { return (m - 128.0f) * 0.01f; },
     [](float m) { return m; }},
    {{-0.74f, -0.21f, -0.12f, -0.11f},
     {-0.74f, -0.3f, -0.12f, -0.2f},
     "Low Clouds %d %%",
     [](float v) { return v / 255.0f; },
     [](float c) { return c * 255.0f; },
     [](float c) { return c * 100.0f; }},
    {{-0.74f, -0.43f, -0.12f, -0.33f},
     {-0.74f, -0.52f, -0.12f, -0.43f},
     "High Clouds %d %%",
     [](float v) { return v / 255.0f; },
     [](float o) { return o * 255.0f; },
     [](float o) { return o * 100.0f; }},
    {{-0.74f, -0.67f, -0.12f, -0.57f},
     {-0.74f, -0.77f, -0.12f, -0.68f},
     nullptr,
     [](float v) { return v * hours_per_step; },
     [](float t) { return t * 10.625f; },
     [](float t) { return t; }},
    {{0.12f, -0.2f, 0.74f, -0.1f},
     {0.12f, -0.3f, 0.74f, -0.2f},
     "Cloud Base %d ft",
     [](float v) { return v * 25.0f; },
     [](float b) { return b / 25.0f; },
     [](float b) { return b * feet_per_metre; }},
    {{0.12f, -0.42f, 0.74f, -0.32f},
     {0.12f, -0.53f, 0.74f, -0.43f},
     "Cloud Top %d ft",
     [](float v) { return v * 50.0f; },
     [](float top) { return top / 50.0f; },
     [](float top) { return top * feet_per_metre; }},
    {{0.12f, -0.67f, 0.74f, -0.57f},
     {0.12f, -0.77f, 0.74f, -0.68f},
     "Volumetric Clouds %d",
     [](float v) { return static_cast<float>(slider_count(v * 0.2f)); },
     [](float n) { return n * 5.0f; },
     [](float n) { return n; }},
    {{0.12f, 0.01f, 0.74f, 0.11f},
     {0.12f, -0.08f, 0.74f, 0.02f},
     "Fog Altitude %d ft",
     [](float v) { return v * 25.0f; },
     [](float a) { return a / 25.0f; },
     [](float a) { return a * feet_per_metre; }},
    {{0.12f, 0.46f, 0.74f, 0.56f},
     {0.12f, 0.36f, 0.74f, 0.46f},
     "High Visibility %d",
     [](float v) { return v * 500.0f + 25000.0f; },
     [](float m) { return (m - 25000.0f) / 500.0f; },
     [](float m) { return m; }},
    {{0.12f, 0.24f, 0.74f, 0.34f},
     {0.12f, 0.14f, 0.74f, 0.24f},
     "Cloud Thickness %d ft",
     [](float v) { return v * 10.0f; },
     [](float z) { return z * 0.1f; },
     [](float z) { return z * feet_per_metre; }},
}};

// Where a window reads and writes one of its thirteen values.
struct weather_access {
  float (*get)() = nullptr;
  void (*set)(float value) = nullptr;
};

// The thirteen slider rows of a scale table over the values a window reaches. A move sets the
// value from the slider and the label shows it as the value then reads back.
using weather_values_table = std::array<weather_access, weather_row_count>;

template <const weather_scales_table& scales, const weather_values_table& values>
struct weather_rows {
  template <int i>
  static float move(float v) {
    values[i].set(scales[i].from_v(v));
    return label<i>();
  }
  template <int i>
  static float slider() {
    return scales[i].to_v(values[i].get());
  }
  template <int i>
  static float label() {
    return scales[i].shown(values[i].get());
  }
  template <int i>
  static constexpr slider_row row(void (*after_move)()) {
    const weather_scale& s = scales[i];
    return {s.label_at, "", s.slider_at, s.format, move<i>, slider<i>, after_move, label<i>};
  }
};

// Where "Weather and Time" and the forecast keep their controls: the thirteen sliders each
// followed by its label, the tabs, the drop-down.
enum weather_slot : int {
  first_weather_row_slot,
  first_weather_tab_slot = first_weather_row_slot + 2 * weather_row_count,
  weather_dropdown_slot = first_weather_tab_slot + 4,
};
// "Weather and Time" or the forecast built: the framed dialog with the title, the thirteen rows,
// the tabs and the drop-down, fitted to the screen.
void build_weather_window(gui_window* w, const char* title, std::span<const slider_row> rows);
// One of the thirteen rows' slider and label written again from its value.
void show_weather_row(gui_window* w, std::span<const slider_row> rows, int row);
gui_window* row_slider(gui_window* w, int row);
gui_rect* row_label(gui_window* w, int row);
gui_window* weather_dropdown(gui_window* w);
// Whether the child is the window's active one, the child that changed or moved.
bool is_active_child(const gui_window* w, const gui_window* child);

// The weather drop-down at the top of the right column with its nine kinds, whose index + 0.5
// is the weather number.
constexpr const char* weather_kinds[] = {"Clear", "Scattered",       "Cloudy", "Cloudy + Thunders",
                                         "Rain",  "Rain + Thunders", "Hail",   "Hail + Thunders",
                                         "Snow"};
constexpr int weather_kind_count = 9;
gui_window* add_weather_dropdown(gui_window* w);
// The kind the user picked in the drop-down's list, ASCII case ignored; -1 for none or another
// text.
int picked_weather_kind(const gui_window* dropdown);
// What a preset sets of the visibility and the low clouds.
struct weather_kind_preset {
  float low_visibility = 0.0f;  // m
  float low_clouds = 0.0f;      // cover 0..1
};
weather_kind_preset weather_kind_preset_of(int kind);
// The kind a weather number stands for: the highest whose index it lies above, else "Clear".
int weather_kind_of_number(float number);
