// "Video properties": the adapter and the full-screen mode, a graphic-quality preset, the depth
// buffer, rendering inside a window, full-scene anti-aliasing and the three external windows.
// "Accept" writes the settings and asks for as little of the display to be made again as what
// changed needs: nothing, the window sized to the mode, a device reset, the window mode applied,
// or the move to another adapter.
#include <cstdint>
#include <vector>

#include "app/d3d_app.h"
#include "app/graphics.h"
#include "app/gui.h"
#include "scene/scene_proxie.h"
#include "windows/settings_windows.h"
#include "windows/settings_windows_local.h"

video_display_source video_displays;

namespace {

namespace os = platform::os;

constexpr int window_mode_command = 3;
constexpr int adapter_command = 4;
constexpr int size_window_command = 5;
constexpr int set_defaults_preset = 2;

enum slot {
  modes_slot,
  adapters_slot,
  depth_slot,
  inside_slot,
  anti_aliasing_slot,
  map_slot,
  radar_slot,
  horiz_slot,
  cancel_slot,
  accept_slot,
  quality_slot,
  first_tab_slot,
};

// What the window found at its last build, kept from one build to the next: the mode list
// "Accept" takes its entry from (listed again, the indexes could shift), the number of its
// 16-bit and 32-bit entries, the entry of the desktop's mode, the last preset chosen or found,
// and the three switches as they were when the window opened.
struct video_state {
  std::vector<os::mode_entry> modes;
  int modes_16 = 0;
  int modes_32 = 0;
  int desktop_entry = -1;
  int last_preset = set_defaults_preset;
  std::int32_t window_mode = 0;
  std::uint32_t depth = 0;
  std::uint8_t anti_aliasing = 0;
} state;

// ---- quality presets ----

using flag = std::uint8_t d3d_app::*;

constexpr flag best_quality_on[] = {&d3d_app::use_glow,       &d3d_app::use_layered,
                                    &d3d_app::use_dense_txt,  &d3d_app::use_auto_obj,
                                    &d3d_app::use_plants,     &d3d_app::use_vhc_shadow,
                                    &d3d_app::use_obj_shadow, &d3d_app::use_vhc_shaders,
                                    &d3d_app::panels_outside, &d3d_app::see_heat_plume};
constexpr flag best_speed_off[] = {
    &d3d_app::use_waves,     &d3d_app::use_refmap,      &d3d_app::use_refrac,
    &d3d_app::use_layered,   &d3d_app::use_dense_txt,   &d3d_app::use_auto_obj,
    &d3d_app::use_best_ref,  &d3d_app::use_vhc_shadow,  &d3d_app::use_obj_shadow,
    &d3d_app::use_plants,    &d3d_app::use_vhc_shaders, &d3d_app::panels_outside,
    &d3d_app::see_heat_plume};
constexpr flag defaults_on[] = {
    &d3d_app::use_glow,        &d3d_app::use_caustics,    &d3d_app::use_mipmaps,
    &d3d_app::use_bump,        &d3d_app::use_layered,     &d3d_app::use_dense_txt,
    &d3d_app::use_auto_obj,    &d3d_app::use_vhc_shadow,  &d3d_app::use_obj_shadow,
    &d3d_app::use_vhc_shaders, &d3d_app::use_plants,      &d3d_app::use_photos,
    &d3d_app::collision_horn,  &d3d_app::use_dampening,   &d3d_app::check_collision,
    &d3d_app::check_limits,    &d3d_app::round_waypoints, &d3d_app::free_view_hud,
    &d3d_app::see_labels,      &d3d_app::see_waypoints,   &d3d_app::see_tips,
    &d3d_app::see_g_effect,    &d3d_app::see_navaids,     &d3d_app::panels_outside,
    &d3d_app::see_controls,    &d3d_app::prevent_reverse, &d3d_app::see_weapon_smoke,
    &d3d_app::hide_water,      &d3d_app::use_full_color};
constexpr flag defaults_off[] = {
    &d3d_app::use_waves,       &d3d_app::use_refmap,      &d3d_app::use_refrac,
    &d3d_app::use_scn_scan,    &d3d_app::use_best_ref,    &d3d_app::use_offset,
    &d3d_app::dynamic_shadows, &d3d_app::use_buffet,      &d3d_app::use_forecast,
    &d3d_app::use_wind_shadow, &d3d_app::loop_waypoints,  &d3d_app::limited_ammo,
    &d3d_app::see_thermals,    &d3d_app::see_field,       &d3d_app::real_effects,
    &d3d_app::see_heat_plume,  &d3d_app::use_simple_mesh, &d3d_app::hit_to_attach};
// The switches that tell the presets apart: the detailed scenery, and the water's effects.
constexpr flag scenery_detail[] = {&d3d_app::use_dense_txt,   &d3d_app::use_auto_obj,
                                   &d3d_app::use_vhc_shadow,  &d3d_app::use_obj_shadow,
                                   &d3d_app::use_vhc_shaders, &d3d_app::use_plants};
constexpr flag water_effects[] = {&d3d_app::use_waves, &d3d_app::use_refmap, &d3d_app::use_refrac,
                                  &d3d_app::use_best_ref};

template <std::size_t n>
void set_all(const flag (&flags)[n], std::uint8_t value) {
  for (flag f : flags) app.*f = value;
}

template <std::size_t n>
bool all_are(const flag (&flags)[n], bool on) {
  for (flag f : flags)
    if ((app.*f != 0) != on) return false;
  return true;
}

// 0 "Best Quality" while all the scenery's detail is on; 1 "Best Speed" while it and the
// water's effects are all off; else 2 "Set Defaults".
int detected_preset() {
  if (all_are(scenery_detail, true)) return 0;
  if (all_are(scenery_detail, false) && all_are(water_effects, false)) return 1;
  return set_defaults_preset;
}

// Each preset writes its own settings and leaves every other as it is.
void apply_preset(int preset) {
  switch (preset) {
    case 0:
      set_all(best_quality_on, 1);
      app.step_time = 10;
      break;
    case 1:
      set_all(best_speed_off, 0);
      app.step_time = 50;
      break;
    case set_defaults_preset:
      proxie.set_sea_res(2000.0f);
      proxie.objects_max = 5000.0f;
      proxie.objects_step = 1000.0f;
      proxie.objects_complexity = 0.5f;
      proxie.objects_density = 0.5f;
      proxie.shadow_alt = 50.0f;
      proxie.set_land_res(2.8f);
      set_all(defaults_on, 1);
      set_all(defaults_off, 0);
      app.step_time = 10;
      break;
    default:
      return;
  }
  app.sleep_time = 10;
}

// ---- the window ----

template <typename T>
T* at(gui_window* w, int i) {
  return static_cast<T*>(w->handler_slots[i]);
}

gui_rect* add_check(gui_window* w, float x1, float y1, float x2, float y2, const char* text,
                    bool on) {
  gui_rect* box = add_control(w, x1, y1, x2, y2, rect_check, text);
  box->state = on;
  return box;
}

// The modes of the adapter as the list shows them, and the entry of the desktop's mode.
void list_modes(gui_window* list) {
  state.modes = video_displays.list_modes(static_cast<int>(app.adapter));
  os::display_mode desktop;
  const bool has_desktop = video_displays.desktop_mode(static_cast<int>(app.adapter), desktop);
  state.modes_16 = state.modes_32 = 0;
  state.desktop_entry = -1;
  for (std::size_t i = 0; i < state.modes.size(); ++i) {
    const os::display_mode& m = state.modes[i].mode;
    ++(m.format == os::format_r5g6b5 ? state.modes_16 : state.modes_32);
    if (has_desktop && m == desktop) state.desktop_entry = static_cast<int>(i);
    list->list_add(state.modes[i].text.c_str());
  }
  list->list_select(state.desktop_entry);
}

void build(gui_window* w) {
  w->clear();
  w->visible = true;
  w->create(-0.8f, -1.0f, 0.8f, 1.28f, window_framed);
  w->set_title("Video properties");
  add_control(w, -0.5f, 0.6f, 0.5f, 0.68f, rect_label, "Full Screen Modes");
  gui_window* modes = add_child(w, -0.5f, 0.15f, 0.5f, 0.6f, window_list_box);
  add_control(w, -0.5f, 1.05f, 0.5f, 1.13f, rect_label, "Graphic Adapter");
  gui_window* adapters = add_child(w, -0.5f, 0.75f, 0.5f, 1.05f, window_list_box);
  w->handler_slots[modes_slot] = modes;
  w->handler_slots[adapters_slot] = adapters;
  w->handler_slots[depth_slot] =
      add_check(w, -0.2f, -0.45f, 0.5f, -0.35f, "Use 24 bit depth buffer", app.want_stencil != 0);
  w->handler_slots[inside_slot] =
      add_check(w, -0.2f, -0.6f, 0.5f, -0.5f, "Render Inside window", app.window_mode > 0);
  w->handler_slots[anti_aliasing_slot] =
      add_check(w, -0.2f, -0.75f, 0.5f, -0.65f, "Full Scene AntiAliasing", app.use_anti_aliasing);
  w->handler_slots[map_slot] =
      add_check(w, -0.75f, -0.45f, -0.2f, -0.35f, "External Map", app.use_external_map);
  w->handler_slots[radar_slot] =
      add_check(w, -0.75f, -0.6f, -0.2f, -0.5f, "External Radar", app.use_external_radar);
  w->handler_slots[horiz_slot] =
      add_check(w, -0.75f, -0.75f, -0.2f, -0.65f, "External ATTI", app.use_external_horiz);
  w->handler_slots[cancel_slot] = add_control(w, 0.1f, -0.92f, 0.6f, -0.8f, rect_button, "Cancel");
  w->handler_slots[accept_slot] = add_control(w, -0.5f, -0.92f, 0.0f, -0.8f, rect_button, "Accept");
  add_control(w, -0.5f, 0.0f, 0.5f, 0.08f, rect_label, "Graphic Quality");
  gui_window* quality = add_child(w, -0.5f, -0.3f, 0.5f, 0.0f, window_list_box);
  for (const char* text : {"Best Quality", "Best Speed", "Set Defaults"}) quality->list_add(text);
  w->handler_slots[quality_slot] = quality;
  add_tab_strip(w, settings_tabs, -1.1f, -1.0f, first_tab_slot);
  fit_to_screen(w);

  state.last_preset = detected_preset();
  quality->list_select(state.last_preset);
  list_modes(modes);
  const int adapter_count = video_displays.adapter_count();
  for (int a = 0; a < adapter_count; ++a)
    adapters->list_add(video_displays.adapter_name(a).c_str());
  adapters->list_select(static_cast<int>(app.adapter));

  state.window_mode = app.window_mode;
  state.depth = app.want_stencil;
  state.anti_aliasing = app.use_anti_aliasing;
}

bool checked(gui_window* w, int s) {
  return at<gui_rect>(w, s)->state;
}

void accept(gui_window* w) {
  const int preset = at<gui_window>(w, quality_slot)->list_selected();
  const int adapter = at<gui_window>(w, adapters_slot)->list_selected();
  apply_preset(preset);
  // The scenery's objects and arrays follow the new options; the defaults keep them.
  if (!app.start_screen && preset != set_defaults_preset && preset != state.last_preset) {
    proxie.rebuild_land_arrays();
    proxie.run_object_loader();
  }
  w->visible = false;
  state.last_preset = preset;

  // A maximised window that stays a window becomes a plain one, sized to the chosen mode below.
  app.want_stencil = checked(w, depth_slot) ? 1 : 0;
  app.window_mode = checked(w, inside_slot) ? 1 : 0;
  app.windowed = app.window_mode != 0;
  app.use_anti_aliasing = checked(w, anti_aliasing_slot);
  app.use_external_map = checked(w, map_slot);
  app.use_external_radar = checked(w, radar_slot);
  app.use_external_horiz = checked(w, horiz_slot);
  if (user_interface.hooks.update_external_windows)
    user_interface.hooks.update_external_windows(app);

  const int mode = at<gui_window>(w, modes_slot)->list_selected();
  if (mode >= 0 && mode < static_cast<int>(state.modes.size()))
    app.display_mode = state.modes[static_cast<std::size_t>(mode)].mode;

  // Another adapter wins over every other change. An adapter beyond the list, as a settings file
  // may name, selects none: the adapter is kept.
  if (adapter >= 0 && static_cast<std::uint32_t>(adapter) != app.adapter) {
    app.adapter = static_cast<std::uint32_t>(adapter);
    graphics_record.pending_command = adapter_command;
    return;
  }
  const bool depth_changed = app.want_stencil != state.depth;
  const bool anti_aliasing_changed = app.use_anti_aliasing != state.anti_aliasing;
  if (state.window_mode != 0 && app.window_mode != 0 && !depth_changed) {
    // The reset builds the GUI's root again, this window with it: the next frame runs it.
    if (anti_aliasing_changed)
      graphics_record.pending_windowed_reset = 1;
    else
      graphics_record.pending_command = size_window_command;
    return;
  }
  if (app.window_mode != state.window_mode || depth_changed || anti_aliasing_changed ||
      mode != state.desktop_entry)
    graphics_record.pending_command = window_mode_command;
}

void click(gui_window* w) {
  if (click_tab_strip(w, settings_tabs, first_tab_slot)) return;
  const gui_rect* r = w->rect(w->clicked_rect);
  if (!r) return;
  if (r == w->handler_slots[cancel_slot]) {
    w->visible = false;
  } else if (r == w->handler_slots[accept_slot]) {
    accept(w);
  }
}

}  // namespace

void video_properties_handler(gui_window* w, int event) {
  if (event == gui_create) build(w);
  if (event == gui_click) click(w);
}
