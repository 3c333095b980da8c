// "Water Settings": how the sea looks (the surface drawn shaded or with refraction, reflection
// or both; waves, the regular wave grid, caustics, objects in reflections), the wave mesh's
// extent, swelling, underwater visibility, sea level, wave length, brightness, bump and the
// water's colour, with the number of wave polygons drawn shown on every tick. What changes the
// shared world is sent to the other players when the window closes or leaves by a tab.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <iterator>

#include "app/d3d_app.h"
#include "app/gui.h"
#include "environment/sea.h"
#include "net/session_messages.h"
#include "scene/scene_proxie.h"
#include "scenery/land.h"
#include "windows/options_windows.h"
#include "windows/options_windows_local.h"

namespace {

// The sea level a drag of the level slider starts from: the level when the window was built
// or the level slider was last released. A drag moves the sea 31.875 m at most either way.
float sea_level_base = 0.0f;

sea& the_sea() {
  return proxie.scene_sea();
}

float finite_or_zero(float value) {
  return std::isfinite(value) ? value : 0.0f;
}

// The Fresnel and glint lookups follow the brightness and the bump.
void rebuild_lookups() {
  the_sea().build_lookup_textures();
}

// A slider of the water's colour: the channel from v, and the swatch takes the new colour.
void show_swatch_colour(gui_rect* swatch) {
  for (int c = 0; c < 3; ++c)
    swatch->fill_colour[c] = std::clamp(label_int(proxie.sea_color[c] * 255.0f), 0, 255);
  swatch->fill_colour[3] = 255;
}
template <int channel>
float set_sea_colour(float v) {
  return (proxie.sea_color[channel] = v / 255.0f) * 255.0f;
}
template <int channel>
float sea_colour_slider() {
  return proxie.sea_color[channel] * 255.0f;
}

enum row : int {
  extent_row,
  swelling_row,
  underwater_row,
  level_row,
  wave_length_row,
  brightness_row,
  bump_row,
  red_row,
  green_row,
  blue_row,
  row_count
};

// The rows in the order they are built; the polygon label above the extent's slider is written
// by the tick, the colours' labels get their numbers when first moved.
constexpr slider_row water_rows[row_count] = {
    {{-0.05f, 0.7f, 0.6f, 0.8f},
     "",
     {-0.06f, 0.6f, 0.6f, 0.7f},
     nullptr,
     [](float v) { return the_sea().range = v * 16.0f; },
     [] { return the_sea().range / 16.0f; },
     [] { the_sea().build_mesh(); }},
    {{-0.05f, 0.5f, 0.6f, 0.6f},
     "",
     {-0.05f, 0.4f, 0.6f, 0.5f},
     "Wave Swelling %d%%",
     [](float v) {
       the_sea().set_swelling(v / 255.0f);
       the_sea().reset_waves();
       return the_sea().swelling * 100.0f;
     },
     [] { return the_sea().swelling * 255.0f; },
     nullptr,
     [] { return the_sea().swelling * 100.0f; }},
    {{-0.05f, 0.05f, 0.6f, 0.15f},
     "",
     {-0.05f, -0.05f, 0.6f, 0.05f},
     "Underwater Visibility %3.0f",
     [](float v) { return proxie.fog_sea = std::max(1.0f, v); },
     [] { return proxie.fog_sea; },
     nullptr,
     [] { return finite_or_zero(proxie.fog_sea); }},
    {{-0.05f, -0.15f, 0.6f, -0.05f},
     "",
     {-0.05f, -0.25f, 0.6f, -0.15f},
     "Water Level %3.1f",
     [](float v) { return proxie.tide_alt = (v - 127.5f) * 0.25f + sea_level_base; },
     [] { return (proxie.tide_alt - sea_level_base) * 4.0f + 127.5f; },
     nullptr,
     [] { return finite_or_zero(proxie.tide_alt); }},
    {{-0.05f, -0.35f, 0.6f, -0.25f},
     "",
     {-0.05f, -0.45f, 0.6f, -0.35f},
     "Wave Length %d m",
     [](float v) {
       the_sea().set_size_min(std::max(0.1f, v * 0.1f));
       the_sea().reset_waves();
       return the_sea().patch_size * 0.25f;
     },
     [] { return the_sea().size_min * 10.0f; },
     nullptr,
     [] { return the_sea().patch_size * 0.25f; }},
    // The sea's Fresnel exponent is one less the brightness the user sees.
    {{-0.05f, -0.55f, 0.6f, -0.45f},
     "",
     {-0.05f, -0.65f, 0.6f, -0.55f},
     "Brightness %d%%",
     [](float v) {
       the_sea().k_fresn = 1.0f - v / 255.0f;
       return v / 255.0f * 100.0f;
     },
     [] { return (1.0f - the_sea().k_fresn) * 255.0f; },
     rebuild_lookups,
     [] { return (1.0f - the_sea().k_fresn) * 100.0f; }},
    {{-0.05f, 0.3f, 0.6f, 0.4f},
     "",
     {-0.05f, 0.2f, 0.6f, 0.3f},
     "Water Bump %d%%",
     [](float v) {
       the_sea().set_k_bump(v / 255.0f);
       return the_sea().k_bump * 100.0f;
     },
     [] { return the_sea().k_bump * 255.0f; },
     rebuild_lookups,
     [] { return the_sea().k_bump * 100.0f; }},
    {{-0.8f, 0.05f, -0.25f, 0.15f},
     "Water Red",
     {-0.8f, -0.05f, -0.25f, 0.05f},
     "Water Red %d",
     set_sea_colour<0>,
     sea_colour_slider<0>},
    {{-0.8f, -0.15f, -0.25f, -0.05f},
     "Water Green",
     {-0.8f, -0.25f, -0.25f, -0.15f},
     "Water Green %d",
     set_sea_colour<1>,
     sea_colour_slider<1>},
    {{-0.8f, -0.35f, -0.25f, -0.25f},
     "Water Blue",
     {-0.8f, -0.45f, -0.25f, -0.35f},
     "Water Blue %d",
     set_sea_colour<2>,
     sea_colour_slider<2>},
};

// The boxes a click copies into the settings; "Maximal Waves" goes through the sea, which
// rebuilds its mesh when the grid switches.
struct water_box {
  const char* text;
  float y;
  std::uint8_t d3d_app::*setting;
};
constexpr water_box water_boxes[] = {
    {"Show Waves", 0.5f, &d3d_app::use_waves},
    {"Maximal Waves", 0.4f, &d3d_app::use_tiles},
    {"Show Caustics", 0.3f, &d3d_app::use_caustics},
    {"Objects in Refs", 0.2f, &d3d_app::use_best_ref},
};
constexpr int box_count = static_cast<int>(std::size(water_boxes));
constexpr int maximal_waves_box = 1;

// The surface modes: which of reflection and refraction each draws.
struct surface_mode {
  const char* text;
  bool reflect, refract;
};
constexpr surface_mode surface_modes[] = {
    {"Shaded", false, false},
    {"Refract", false, true},
    {"Reflect", true, false},
    {"Ref+Ref", true, true},
};

enum slot : int {
  first_row_slot,  // the rows, each slider followed by its label
  surface_slot = first_row_slot + 2 * row_count,
  first_box_slot,
  swatch_slot = first_box_slot + box_count,
  first_tab_slot,
};

gui_rect* slot_rect(gui_window* w, int s) {
  return static_cast<gui_rect*>(w->handler_slots[s]);
}
gui_window* row_slider(gui_window* w, int r) {
  return static_cast<gui_window*>(w->handler_slots[first_row_slot + 2 * r]);
}

void send_weather() {
  proxie.send_scene_message(net_message_kind::weather, all_players);
}

void build(gui_window* w) {
  sea_level_base = finite_or_zero(proxie.tide_alt);
  create_options_window(w, "Water Settings");
  add_control(w, -0.8f, 0.71f, -0.25f, 0.81f, rect_caption, "Water Surface");
  gui_window* surface = add_child(w, -0.8f, 0.63f, -0.25f, 0.71f, window_drop_down);
  w->handler_slots[surface_slot] = surface;
  for (const surface_mode& m : surface_modes) surface->last_child()->list_add(m.text);
  for (const surface_mode& m : surface_modes)
    if (m.reflect == (app.use_refmap != 0) && m.refract == (app.use_refrac != 0))
      dropdown_show_text(surface, m.text);
  for (int b = 0; b < box_count; ++b) {
    const water_box& o = water_boxes[b];
    gui_rect* box = add_control(w, -0.8f, o.y, -0.25f, o.y + 0.1f, rect_check, o.text);
    box->state = app.*o.setting != 0;
    w->handler_slots[first_box_slot + b] = box;
  }
  add_slider_rows(w, water_rows, first_row_slot);
  gui_rect* swatch = add_control(w, -0.8f, -0.65f, -0.25f, -0.55f, rect_field, "Water Color");
  for (int c = 0; c < 3; ++c) swatch->text_colour[c] = 255;
  show_swatch_colour(swatch);
  w->handler_slots[swatch_slot] = swatch;
  finish_options_window(w, first_tab_slot);
  w->wants_tick = true;
}

// The wave polygons drawn: the regular grid's by the last frame's tiles, else the far mesh's.
void show_polygons(gui_window* w) {
  const sea& s = the_sea();
  const std::uint32_t indices = app.use_tiles ? s.indices_drawn : s.far_index_count;
  char text[48] = {};
  std::snprintf(text, sizeof text, "Wave Polygons %u", indices / 3u);
  slot_rect(w, first_row_slot + 2 * extent_row + 1)->set_text(text);
}

void move(gui_window* w) {
  move_slider_row(w, water_rows, first_row_slot);
  for (int r : {red_row, green_row, blue_row})
    if (is_active_child(w, row_slider(w, r))) show_swatch_colour(slot_rect(w, swatch_slot));
}

void commit(gui_window* w) {
  auto* surface = static_cast<gui_window*>(w->handler_slots[surface_slot]);
  if (is_active_child(w, surface)) {
    for (const surface_mode& m : surface_modes) {
      if (!dropdown_picked_is(surface, m.text)) continue;
      app.use_refmap = m.reflect ? 1 : 0;
      app.use_refrac = m.refract ? 1 : 0;
      return;
    }
  } else if (gui_window* level = row_slider(w, level_row); is_active_child(w, level)) {
    // The drag ends where the sea now is: the next starts from here with the thumb centred,
    // and the shore follows the new level.
    sea_level_base = proxie.tide_alt;
    level->set_slider_value(127.5f);
    proxie.scene_land().terrain.update();
  }
}

void click(gui_window* w) {
  if (click_tab_strip(w, options_tab_strip, first_tab_slot)) {
    send_weather();
    return;
  }
  const gui_rect* r = w->rect(w->clicked_rect);
  if (!r) return;
  // A box the toolkit has just flipped: the settings follow their boxes.
  for (int b = 0; b < box_count; ++b) {
    if (b == maximal_waves_box) continue;
    app.*water_boxes[b].setting = slot_rect(w, first_box_slot + b)->state ? 1 : 0;
  }
  the_sea().set_use_tiles(slot_rect(w, first_box_slot + maximal_waves_box)->state);
}

}  // namespace

void water_settings_handler(gui_window* w, int event) {
  switch (event) {
    case gui_create:
      build(w);
      return;
    case gui_click:
      click(w);
      return;
    case gui_tick:
      show_polygons(w);
      return;
    case gui_close:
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
