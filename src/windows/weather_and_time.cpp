// "Weather and Time": the current weather on thirteen sliders and a drop-down of nine kinds.
// Every move takes effect at once in the sky, the clouds, the precipitation and the sea; a
// released slider, a chosen kind, a tab and the closing send the weather to the other players.
#include "app/d3d_app.h"
#include "app/gui.h"
#include "environment/sea.h"
#include "environment/sky.h"
#include "scene/scene_proxie.h"
#include "windows/weather_windows.h"
#include "windows/weather_windows_local.h"

namespace {

sky& the_sky() {
  return proxie.scene_sky();
}
sea& the_sea() {
  return proxie.scene_sea();
}

constexpr weather_values_table live_values = {{
    {[] { return proxie.wind_dir; }, [](float d) { proxie.set_wind(proxie.wind_speed, d); }},
    {[] { return proxie.wind_speed; }, [](float s) { proxie.set_wind(s, proxie.wind_dir); }},
    {[] { return the_sea().wave_height; }, [](float h) { the_sea().set_wave_height(h); }},
    {[] { return proxie.fog_air; }, [](float m) { proxie.fog_air = m; }},
    {[] { return the_sky().clouds.coverage(); }, [](float c) { the_sky().clouds.set_coverage(c); }},
    {[] { return the_sky().cloud_layer.overcast(); },
     [](float o) { the_sky().cloud_layer.set_overcast(o); }},
    {[] { return proxie.hour; }, [](float t) { proxie.hour = t; }},
    {[] { return proxie.cloud_base; }, [](float b) { proxie.cloud_base = b; }},
    {[] { return proxie.cloud_high; }, [](float top) { proxie.cloud_high = top; }},
    {[] { return static_cast<float>(the_sky().clouds.volumetric); },
     [](float n) { the_sky().clouds.set_volumetric(n); }},
    {[] { return proxie.fog_alt; }, [](float a) { proxie.fog_alt = a; }},
    {[] { return proxie.fog_max; }, [](float m) { proxie.fog_max = m; }},
    {[] { return the_sky().clouds.cloud_size; }, [](float z) { the_sky().clouds.set_size(z); }},
}};

// The sea's waves follow the wind and their height at once, and so do the streaks of the wind
// field while it shows.
void reset_waves() {
  the_sea().reset_waves();
}
void follow_wind() {
  reset_waves();
  if (app.see_field) the_sky().wind_field.respawn_drops(false);
}

using rows = weather_rows<weather_scales, live_values>;
constexpr slider_row live_rows[weather_row_count] = {
    rows::row<wind_direction_row>(follow_wind), rows::row<wind_speed_row>(follow_wind),
    rows::row<wave_height_row>(reset_waves),    rows::row<low_visibility_row>(nullptr),
    rows::row<low_clouds_row>(nullptr),         rows::row<high_clouds_row>(nullptr),
    rows::row<time_of_day_row>(nullptr),        rows::row<cloud_base_row>(nullptr),
    rows::row<cloud_top_row>(nullptr),          rows::row<fourth_right_row>(nullptr),
    rows::row<fog_altitude_row>(nullptr),       rows::row<high_visibility_row>(nullptr),
    rows::row<cloud_thickness_row>(nullptr),
};

void refresh(gui_window* w) {
  show_slider_rows(w, live_rows, first_weather_row_slot);
  show_time_of_day(row_label(w, time_of_day_row), proxie.hour);
  dropdown_show_text(weather_dropdown(w),
                     weather_kinds[weather_kind_of_number(the_sky().weather_number())]);
}

void build(gui_window* w) {
  build_weather_window(w, "Weather and Time", live_rows);
  weather_and_time_handler(w, gui_reshow);
}

void move(gui_window* w) {
  if (!move_slider_row(w, live_rows, first_weather_row_slot)) return;
  if (!is_active_child(w, row_slider(w, time_of_day_row))) return;
  // With the forecast on, a new time moves the drifting weather: every control shows it afresh.
  if (app.use_forecast) {
    refresh(w);
  } else {
    show_time_of_day(row_label(w, time_of_day_row), proxie.hour);
  }
}

// A kind from the drop-down: its precipitation, storm, visibility and low clouds, with the
// overcast and the volumetric clouds gone and the fog up to the cloud base.
void apply_kind(gui_window* w, int kind) {
  sky& s = the_sky();
  s.drops.set_density(kind == 4 || kind == 5 ? 1.0f : 0.0f);
  s.hail.set_density(kind == 6 || kind == 7 ? 1.0f : 0.0f);
  s.snow.set_density(kind == 8 ? 1.0f : 0.0f);
  const weather_kind_preset preset = weather_kind_preset_of(kind);
  proxie.fog_air = preset.low_visibility;
  s.clouds.set_coverage(preset.low_clouds);
  s.storm = kind == 3 || kind == 5 || kind == 7;
  proxie.fog_alt = proxie.cloud_base;
  s.cloud_layer.set_overcast(0.0f);
  s.clouds.set_volumetric(0.0f);
  for (int row :
       {low_visibility_row, low_clouds_row, high_clouds_row, fourth_right_row, fog_altitude_row})
    show_weather_row(w, live_rows, row);
}

void commit(gui_window* w) {
  gui_window* dropdown = weather_dropdown(w);
  if (is_active_child(w, dropdown)) {
    const int kind = picked_weather_kind(dropdown);
    if (kind >= 0) apply_kind(w, kind);
  }
  send_weather();
}

}  // namespace

void weather_and_time_handler(gui_window* w, int event) {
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
    case gui_close:
      // The weather as left becomes the start of the drift toward the forecast.
      the_sky().publish_weather();
      send_weather();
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
