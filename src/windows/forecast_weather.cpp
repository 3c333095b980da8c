// "Forecast Weather and Time": the weather the current one drifts toward while the forecast is
// on, laid out as "Weather and Time" with the sea level in place of the volumetric clouds. It
// writes the forecast only, so nothing changes on screen until the drift reaches it.
#include "app/gui.h"
#include "environment/sky.h"
#include "scene/scene_proxie.h"
#include "windows/weather_windows.h"
#include "windows/weather_windows_local.h"

namespace {

// The sea level a drag of the sea-level slider starts from: the forecast's at the build and
// after each release, so one drag moves it by at most 31.875 m.
float sea_level_base = 0.0f;
constexpr float metres_per_step = 0.25f;
constexpr float slider_centre = 127.5f;

constexpr weather_scales_table forecast_scales = [] {
  weather_scales_table s = weather_scales;
  weather_scale& sea_level = s[fourth_right_row];
  sea_level.format = "Water Level %3.1f";
  sea_level.from_v = [](float v) { return (v - slider_centre) * metres_per_step + sea_level_base; };
  sea_level.to_v = [](float level) {
    return (level - sea_level_base) / metres_per_step + slider_centre;
  };
  sea_level.shown = [](float level) { return level; };
  return s;
}();

template <int field>
constexpr weather_access target() {
  return {[] { return proxie.forecast_weather[field]; },
          [](float value) { proxie.forecast_weather[field] = value; }};
}

// The forecast's values in the order of the rows; the wind direction is kept as set, and the
// cover and overcast unquantised, as the drift reads them.
constexpr weather_values_table forecast_values = {{
    target<weather::wind_beta>(),
    target<weather::wind_speed>(),
    target<weather::wave_height>(),
    target<weather::fog_air>(),
    target<weather::low_clouds>(),
    target<weather::high_clouds>(),
    target<weather::time_of_day>(),
    target<weather::cloud_base>(),
    target<weather::cloud_high>(),
    target<weather::tide_alt>(),
    target<weather::fog_alt>(),
    target<weather::fog_max>(),
    target<weather::cloud_size>(),
}};

using rows = weather_rows<forecast_scales, forecast_values>;
constexpr slider_row forecast_rows[weather_row_count] = {
    rows::row<wind_direction_row>(nullptr),  rows::row<wind_speed_row>(nullptr),
    rows::row<wave_height_row>(nullptr),     rows::row<low_visibility_row>(nullptr),
    rows::row<low_clouds_row>(nullptr),      rows::row<high_clouds_row>(nullptr),
    rows::row<time_of_day_row>(nullptr),     rows::row<cloud_base_row>(nullptr),
    rows::row<cloud_top_row>(nullptr),       rows::row<fourth_right_row>(nullptr),
    rows::row<fog_altitude_row>(nullptr),    rows::row<high_visibility_row>(nullptr),
    rows::row<cloud_thickness_row>(nullptr),
};

float* forecast() {
  return proxie.forecast_weather;
}

void refresh(gui_window* w) {
  show_slider_rows(w, forecast_rows, first_weather_row_slot);
  show_time_of_day(row_label(w, time_of_day_row), forecast()[weather::time_of_day]);
  dropdown_show_text(weather_dropdown(w),
                     weather_kinds[weather_kind_of_number(forecast()[weather::weather_number])]);
}

void build(gui_window* w) {
  sea_level_base = forecast()[weather::tide_alt];
  build_weather_window(w, "Forecast Weather and Time", forecast_rows);
  forecast_weather_handler(w, gui_reshow);
}

void move(gui_window* w) {
  if (move_slider_row(w, forecast_rows, first_weather_row_slot) &&
      is_active_child(w, row_slider(w, time_of_day_row)))
    show_time_of_day(row_label(w, time_of_day_row), forecast()[weather::time_of_day]);
}

// A kind chosen for the forecast: its weather number, visibility and low clouds, with no
// overcast and the fog up to the forecast's cloud base.
void apply_kind(gui_window* w, int kind) {
  float* f = forecast();
  const weather_kind_preset preset = weather_kind_preset_of(kind);
  f[weather::weather_number] = static_cast<float>(kind) + 0.5f;
  f[weather::fog_air] = preset.low_visibility;
  f[weather::low_clouds] = preset.low_clouds;
  f[weather::high_clouds] = 0.0f;
  f[weather::fog_alt] = f[weather::cloud_base];
  for (int row : {low_visibility_row, low_clouds_row, high_clouds_row, fog_altitude_row})
    show_weather_row(w, forecast_rows, row);
}

void commit(gui_window* w) {
  const gui_window* dropdown = weather_dropdown(w);
  if (is_active_child(w, dropdown)) {
    const int kind = picked_weather_kind(dropdown);
    if (kind >= 0) apply_kind(w, kind);
  } else if (gui_window* sea_level = row_slider(w, fourth_right_row);
             is_active_child(w, sea_level)) {
    // The next drag starts from where this one ended.
    sea_level_base = forecast()[weather::tide_alt];
    sea_level->set_slider_value(slider_centre);
  }
}

}  // namespace

void forecast_weather_handler(gui_window* w, int event) {
  switch (event) {
    case gui_create:
      build(w);
      return;
    case gui_click:
      click_weather_tab(w, first_weather_tab_slot);
      return;
    case gui_reshow:
      refresh(w);
      return;
    case gui_child_committed:
      commit(w);
      return;
    case gui_child_dragged:
      move(w);
      return;
    default:
      return;
  }
}
