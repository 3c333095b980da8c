// "Atmospheric Settings": thermals and the wind's flow field shown or not, atmospheric glow,
// layered fog, wind shadows and gusts, the size and density of the flow field's particles, the
// water current under the sea (where it comes from and how fast), the frame-rate limit and the
// physics step, and the way on to the advanced weather.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>

#include "app/d3d_app.h"
#include "app/graphics.h"
#include "app/gui.h"
#include "environment/sky.h"
#include "scene/scene_proxie.h"
#include "windows/options_windows.h"
#include "windows/options_windows_local.h"

namespace {

constexpr int advanced_weather_command = 12;
constexpr float degrees_per_radian = 57.29578f;
constexpr float knots_per_metre_second = 1.945f;

// The current as the window holds it: the way it flows (radians from north toward east), the
// bearing it comes from (degrees) and its speed (m/s). Each slider keeps the other's value, so
// a current of no speed keeps the direction last chosen.
struct current_state {
  float flow = 0.0f;
  float from = 180.0f;
  float speed = 0.0f;
};
current_state current;

// The current's state from the vector: a vector that is not finite is no current, from 180.
void read_current() {
  const float x = proxie.current_x, z = proxie.current_z;
  current = {};
  if (!std::isfinite(x) || !std::isfinite(z)) return;
  current.flow = std::atan2(x, z);
  current.speed = std::sqrt(x * x + z * z);
  current.from = current.flow * 57.2958f - 180.0f;
  if (current.from < 0.0f) current.from += 360.0f;
}
void write_current() {
  proxie.current_x = std::sin(current.flow) * current.speed;
  proxie.current_z = std::cos(current.flow) * current.speed;
}

rain& flow_field() {
  return proxie.scene_sky().wind_field;
}
// The particles fill the field's cube at once, while it is shown.
void respawn_shown_field() {
  if (app.see_field) flow_field().respawn_drops(true);
}
float density_label() {
  return flow_field().density() * 100.1f;
}

float frame_rate_label() {
  return static_cast<float>(1000 / std::max(1, app.sleep_time));
}

constexpr slider_row atmos_rows[] = {
    right_column_row(
        0.68f, "Field Size %d m", [](float v) { return flow_field().radius = v; },
        [] { return flow_field().radius; }, [] { return flow_field().radius; },
        respawn_shown_field),
    // While the field is not shown the density stays, and so does its label.
    right_column_row(
        0.48f, "Field Density %d %%",
        [](float v) {
          if (app.see_field) {
            flow_field().set_density(v / 255.0f);
            flow_field().respawn_drops(true);
          }
          return density_label();
        },
        [] { return flow_field().density() * 255.0f; }, density_label),
    right_column_row(
        0.28f, "Current From %d",
        [](float v) {
          current.from = v * 1.4117647f;
          current.flow = (current.from + 180.0f) / degrees_per_radian;
          write_current();
          return current.from;
        },
        [] { return current.from * 0.708333f; }, [] { return current.from; }),
    right_column_row(
        0.08f, "Current Speed %3.1f kt",
        [](float v) {
          current.speed = v * 0.04f;
          write_current();
          return current.speed * knots_per_metre_second;
        },
        [] { return current.speed * 25.0f; },
        [] { return current.speed * knots_per_metre_second; }),
    right_column_row(
        -0.12f, "Frame Rate Limit %d",
        [](float v) {
          app.sleep_time = static_cast<std::int32_t>(v * 0.3f + 8.0f);
          return frame_rate_label();
        },
        [] { return static_cast<float>(app.sleep_time - 8) / 0.3f; }, frame_rate_label),
    right_column_row(
        -0.32f, "Simulation Step %d ms",
        [](float v) {
          const float step = v * 0.4f;
          app.step_time = step < 5.0f ? 5 : static_cast<std::int32_t>(std::min(100.0f, step));
          return static_cast<float>(app.step_time);
        },
        [] { return static_cast<float>(app.step_time) * 2.5f; },
        [] { return static_cast<float>(app.step_time); }),
};
constexpr int row_count = static_cast<int>(std::size(atmos_rows));

struct atmos_box {
  const char* text;
  std::uint8_t d3d_app::*setting;
};
constexpr atmos_box atmos_boxes[] = {
    {"Show Thermals", &d3d_app::see_thermals},   {"Show Flow Field", &d3d_app::see_field},
    {"Atmospheric Glow", &d3d_app::use_glow},    {"Layered Fog", &d3d_app::use_layered},
    {"Wind Shadows", &d3d_app::use_wind_shadow}, {"Wind Gusts", &d3d_app::use_buffet},
};
constexpr int box_count = static_cast<int>(std::size(atmos_boxes));
constexpr int flow_field_box = 1;

enum slot : int {
  first_box_slot,
  first_row_slot = first_box_slot + box_count,  // the rows, each slider followed by its label
  other_options_slot = first_row_slot + 2 * row_count,
  first_tab_slot,
};

bool box_state(gui_window* w, int b) {
  return static_cast<gui_rect*>(w->handler_slots[first_box_slot + b])->state;
}

void build(gui_window* w) {
  create_options_window(w, "Atmospheric Settings");
  for (int b = 0; b < box_count; ++b) {
    const float y = 0.65f - 0.15f * static_cast<float>(b);
    gui_rect* box = add_control(w, -0.85f, y, -0.3f, y + 0.1f, rect_check, atmos_boxes[b].text);
    box->state = app.*atmos_boxes[b].setting != 0;
    w->handler_slots[first_box_slot + b] = box;
  }
  read_current();
  add_slider_rows(w, atmos_rows, first_row_slot);
  w->handler_slots[other_options_slot] =
      add_control(w, -0.8f, -0.7f, -0.35f, -0.58f, rect_button, "Other Options >>");
  finish_options_window(w, first_tab_slot);
}

void click(gui_window* w) {
  if (click_tab_strip(w, options_tab_strip, first_tab_slot)) return;
  const gui_rect* r = w->rect(w->clicked_rect);
  if (!r) return;
  if (r == w->handler_slots[other_options_slot]) {
    graphics_record.pending_command = advanced_weather_command;
    w->visible = false;
  } else if (r == w->handler_slots[first_box_slot + flow_field_box]) {
    app.see_field = box_state(w, flow_field_box) ? 1 : 0;
    respawn_shown_field();
  } else {
    // A box the toolkit has just flipped: the other options follow their boxes.
    for (int b = 0; b < box_count; ++b)
      if (b != flow_field_box) app.*atmos_boxes[b].setting = box_state(w, b) ? 1 : 0;
  }
}

}  // namespace

void atmospheric_settings_handler(gui_window* w, int event) {
  switch (event) {
    case gui_create:
      build(w);
      return;
    case gui_click:
      click(w);
      return;
    case gui_child_dragged:
      move_slider_row(w, atmos_rows, first_row_slot);
      return;
    default:
      return;
  }
}
