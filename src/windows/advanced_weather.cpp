// "Advanced Weather": the thermals (radius, climb, how many surround the camera), the lift
// under the clouds, the gusts, four weather options, the way on to the atmospheric settings,
// and the date and time from the computer's clock. Its values are shown as they stood when it
// was built.
#include <algorithm>
#include <cstdint>
#include <iterator>

#include "app/d3d_app.h"
#include "app/graphics.h"
#include "app/gui.h"
#include "environment/sky.h"
#include "scene/scene_proxie.h"
#include "scenery/land.h"
#include "windows/weather_windows.h"
#include "windows/weather_windows_local.h"

namespace {

constexpr int atmospheric_settings_command = 20;

clouds& the_clouds() {
  return proxie.scene_sky().clouds;
}

// Every thermal takes the new radius and climb at once.
void apply_thermals() {
  proxie.apply_thermal_settings();
}
// The automatic thermals made or dropped to the new count, and the wind field's streaks laid
// out again around them while it shows.
void follow_thermal_count() {
  proxie.scene_land().update_auto_thermals();
  if (app.see_field) proxie.scene_sky().wind_field.respawn_drops(false);
}

constexpr slider_row advanced_rows[] = {
    right_column_row(
        0.68f, "Thermal Radius %3.1f m", [](float v) { return proxie.thermal_rd = v; },
        [] { return proxie.thermal_rd; }, [] { return proxie.thermal_rd; }, apply_thermals),
    right_column_row(
        0.48f, "Thermal Vy %3.1f m/s", [](float v) { return proxie.thermal_vy = v * 0.1f; },
        [] { return proxie.thermal_vy * 10.0f; }, [] { return proxie.thermal_vy; }, apply_thermals),
    right_column_row(
        0.28f, "Cloud Suck %3.1f m/s",
        [](float v) {
          the_clouds().set_suck(v * 0.1f);
          return the_clouds().cloud_suck;
        },
        [] { return the_clouds().cloud_suck * 10.0f; }, [] { return the_clouds().cloud_suck; }),
    right_column_row(
        0.08f, "Active Thermals %d",
        [](float v) { return static_cast<float>(proxie.thermal_num = slider_count(v)); },
        [] { return static_cast<float>(proxie.thermal_num); },
        [] { return static_cast<float>(proxie.thermal_num); }, follow_thermal_count),
    right_column_row(
        -0.12f, "Gust Size %3.1f m",
        [](float v) { return proxie.buffet_cell_size = std::max(1.0f, v * 0.1f); },
        [] { return proxie.buffet_cell_size * 10.0f; }, [] { return proxie.buffet_cell_size; }),
    right_column_row(
        -0.32f, "Horizontal Speed %3.1f m/s",
        [](float v) { return proxie.buffet_scale_x = v * 0.04f; },
        [] { return proxie.buffet_scale_x * 25.0f; }, [] { return proxie.buffet_scale_x; }),
    right_column_row(
        -0.52f, "Vertical Speed %3.1f m/s",
        [](float v) { return proxie.buffet_scale_y = v * 0.04f; },
        [] { return proxie.buffet_scale_y * 25.0f; }, [] { return proxie.buffet_scale_y; }),
};
constexpr int row_count = static_cast<int>(std::size(advanced_rows));

// The four options, in the order a click copies them into the settings.
struct option_box {
  const char* text;
  float y;
  std::uint8_t d3d_app::*setting;
};
constexpr option_box option_boxes[] = {
    {"Wind Shadows", 0.5f, &d3d_app::use_wind_shadow},
    {"Show Thermals", 0.65f, &d3d_app::see_thermals},
    {"Wind Gusts", 0.35f, &d3d_app::use_buffet},
    {"Use Forecast", 0.2f, &d3d_app::use_forecast},
};
constexpr int box_count = static_cast<int>(std::size(option_boxes));
// The boxes from the top down, as they are built.
constexpr int build_order[box_count] = {1, 0, 2, 3};

enum slot {
  first_box_slot,  // the boxes in the order of option_boxes
  first_row_slot = first_box_slot + box_count,
  other_options_slot = first_row_slot + 2 * row_count,
  real_weather_slot,
  first_tab_slot,
};

void build(gui_window* w) {
  create_weather_window(w, "Advanced Weather");
  for (int b : build_order) {
    const option_box& o = option_boxes[b];
    gui_rect* box = add_control(w, -0.7f, o.y, -0.25f, o.y + 0.1f, rect_check, o.text);
    box->state = app.*o.setting != 0;
    w->handler_slots[first_box_slot + b] = box;
  }
  add_slider_rows(w, advanced_rows, first_row_slot);
  w->handler_slots[other_options_slot] =
      add_control(w, -0.7f, -0.7f, -0.25f, -0.58f, rect_button, "Other Options >>");
  w->handler_slots[real_weather_slot] =
      add_control(w, -0.7f, -0.5f, -0.25f, -0.38f, rect_button, "Get Real Weather");
  add_tab_strip(w, weather_tabs, weather_tabs_y1, weather_tabs_y2, first_tab_slot);
  fit_to_screen(w);
}

void click(gui_window* w) {
  if (click_weather_tab(w, first_tab_slot)) return;
  const gui_rect* r = w->rect(w->clicked_rect);
  if (!r) return;
  if (r == w->handler_slots[other_options_slot]) {
    send_weather();
    graphics_record.pending_command = atmospheric_settings_command;
    w->visible = false;
  } else if (r == w->handler_slots[real_weather_slot]) {
    proxie.set_date_from_clock(true, true);
    proxie.get_real_weather(proxie.camera_north, proxie.camera_east);
    proxie.play_sound(scene_proxie::beep_sound);
  } else {
    // A box the toolkit has just flipped: every option follows its own box.
    for (int b = 0; b < box_count; ++b)
      app.*option_boxes[b].setting =
          static_cast<const gui_rect*>(w->handler_slots[first_box_slot + b])->state ? 1 : 0;
  }
}

}  // namespace

void advanced_weather_handler(gui_window* w, int event) {
  switch (event) {
    case gui_create:
      build(w);
      return;
    case gui_click:
      click(w);
      return;
    case gui_close:
      send_weather();
      return;
    case gui_child_dragged:
      move_slider_row(w, advanced_rows, first_row_slot);
      return;
    default:
      return;
  }
}
