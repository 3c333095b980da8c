// The service object: the state that every subsystem shares (clock, camera surroundings,
// view flags, weather, status line, GUI edit buffer, message history, loading text) and the
// operations through which they reach the world. One global instance, `proxie`.
//
// Sections: clock; text state; camera surroundings; view and pass state; weather and sea;
// objects and terrain; GUI routing; designer state; hit-test state.
#pragma once

#include <cstdint>
#include <string>

#include "platform/gdi/font.h"
#include "platform/gdi/types.h"
#include "platform/gfx/types.h"
#include "platform/math/types.h"

namespace platform::gdi {
class context;
}
class frame;
class gui_window;
struct hud_input;

class scene_proxie {
 public:
  static constexpr int catalogue_capacity = 1024;
  static constexpr int history_lines = 25;
  static constexpr int history_line_size = 150;
  static constexpr int loading_text_size = 120;

  scene_proxie();
  scene_proxie(const scene_proxie&) = delete;
  scene_proxie& operator=(const scene_proxie&) = delete;

  // Clock of a running scene: frame time, simulation step, sub-steps, time of day.
  void step_clock();
  // Clock of the start screen: the frame time and sub-steps only.
  void step_clock_idle();
  // The two clocks at a given tick count (milliseconds); the routines above pass the system's.
  void step_clock_at(std::uint32_t tick);
  void step_clock_idle_at(std::uint32_t tick);

  // Formats a loading text into loading_text with the system formatter's rules (no
  // floating-point conversions). Safe from loader threads. Outside names go in as "%s".
  void loading_message(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // A consistent copy of loading_text, for the thread that draws it.
  std::string loading_text_copy() const;

  // Head-up display painters, each into the 640 x 480 context of its overlay texture: the
  // full-screen overlay and the remote camera on white with black lines, the attitude
  // indicator over sky and ground with white lines.
  void draw_hud(platform::gdi::context& dc, const hud_input& in) const;
  void draw_remote_camera_hud(platform::gdi::context& dc, const hud_input& in) const;
  void draw_attitude_hud(platform::gdi::context& dc, const hud_input& in) const;
  // The painters' font, pens and brushes: made by load_textures, freed by release.
  void load_overlay_objects();
  void release_overlay_objects();

  // --- clock ---
  float frame_time = 0.1f;      // smoothed real frame time, s
  float sim_frame_time = 0.1f;  // frame_time x sim_rate
  float sim_rate = 1.0f;
  std::int32_t step_count = 1;
  float step_dt = 0.1f;
  std::int32_t fps = 25;
  std::int32_t status_detail = 1;
  std::uint32_t last_tick = 0;
  std::uint32_t clock_ms = 0;
  std::int32_t frame_counter = 0;
  float raw_frame_time = 0.0f;  // this frame's clamped tick delta, s, unsmoothed
  float day = 132.0f;           // 1/24 years since 1 January 2005
  float hour = 12.0f;
  std::uint8_t night = 0;

  // --- text state ---
  char status_line[128] = {};
  char scenery_name[128] = {};
  char load_folder[128] = {};
  char edit_buffer[1024] = {};
  char message_history[history_lines][history_line_size] = {};
  std::uint8_t quiet = 0;  // loader thread running: loading texts are only stored
  char loading_text[loading_text_size] = {};

  // --- radios, panel, vehicle catalogue ---
  std::int32_t tuned_adf = -1;
  std::int32_t tuned_ils = -1;
  std::int32_t tuned_vor = -1;
  float vor_course = 0.0f;
  std::uint8_t surface_panel = 0;
  std::int32_t catalogue_count = 0;
  std::int32_t weapons_vehicle = 0;
  std::int32_t catalogue_types[catalogue_capacity] = {};
  char catalogue_names[catalogue_capacity][40] = {};
  float catalogue_sizes[catalogue_capacity] = {};
  std::uint32_t catalogue_features[catalogue_capacity] = {};

  // --- camera surroundings ---
  std::uint8_t camera_on_deck = 0;
  float camera_ground = 0.0f;
  float camera_water = 0.0f;
  float camera_clearance = 0.0f;
  float camera_alt = 0.0f;
  float camera_object_clearance = 0.0f;
  float origin_offset[3] = {};
  float camera_east = 0.0f;
  float camera_north = 0.0f;
  float geo_origin[2] = {};
  std::uint8_t camera_above_water = 0;
  std::uint8_t origin_shifted = 0;  // the origin moved in this frame
  float origin_shift[3] = {};       // by how much

  // --- view and pass state ---
  float sky_angles[2] = {-2.5f, -1.5f};
  std::int32_t render_pass = 0;  // 0 ordinary, 1 shadow-map depth, 2 shadow receiving
  std::int32_t transparent_pass = 0;  // 0 all subsets, 1 opaque only, 2 translucent only
  float array_split = 5.0f;
  float shadow_distance = 1000.0f;
  float shadow_alt = 50.0f;
  float scan_map_level = 1088.0f;
  platform::math::matrix shadow_matrices[4];
  platform::math::matrix scan_matrices[2] = {};
  std::uint8_t near_view = 1;
  float sky_state[4] = {288.0f, 0.0f, 0.0f, 0.0f};
  float sun_color[3] = {1.0f, 1.0f, 1.0f};
  std::int32_t sky_color_bytes[3] = {225, 255, 255};
  float sky_color_scale[3] = {1.0f, 1.0f, 1.0f};
  std::int32_t sky_color_dark[3] = {0, 64, 96};
  float sky_far = 35000.0f;
  float sky_far2 = 10000.0f;
  float globe_far = 200000.0f;
  float near_view_alt = 25000.0f;
  std::int32_t wave_frame = 0;
  float wave_scale = 0.25f;
  platform::math::matrix caustics_matrix;
  platform::math::matrix identity_world;
  platform::math::matrix screen_projection;
  platform::gfx::material material_plain;
  platform::gfx::material material_overlay;
  platform::gfx::material material_glass;
  std::uint8_t scenery_loaded = 0;
  std::uint8_t scenery_grid_active = 0;
  std::uint8_t show_vehicle_points = 0;

  // --- weather and sea ---
  float sea_color[3] = {0.0f, 0.25f, 0.375f};
  float fog_air = 25000.0f;
  float fog_sea = 100.0f;
  float fog_max = 150000.0f;
  float fog_alt = 1000.0f;
  float cloud_base = 800.0f;
  float cloud_high = 3000.0f;
  float wind_dir = 3.14159265f;
  float wind_speed = 1.0f;
  float wind_x = 0.0f;
  float wind_z = 0.0f;
  float tide_alt = 0.0f;
  float outside_height = -100.0f;
  float current_x = 0.0f;
  float current_z = 0.0f;
  float current_drift[2] = {};
  std::int32_t thermal_num = 0;
  float thermal_rd = 100.0f;
  float thermal_vy = 10.0f;
  float buffet_cell_size = 5.0f;
  float buffet_scale_x = 1.0f;
  float buffet_scale_y = 2.0f;
  float buffet_drift[2] = {};
  float buffet_field[100][100][3] = {};
  float forecast_weather[14] = {};
  float published_weather[14] = {};

  // --- objects and terrain ---
  float objects_max = 5000.0f;
  float objects_step = 1000.0f;
  float objects_complexity = 0.5f;
  float objects_density = 0.5f;
  float terrain_spacing[3] = {30.0f, 1000.0f, 5000.0f};
  float terrain_origin[3] = {};

  // --- GUI routing ---
  std::uint8_t key_focus = 0;
  std::uint8_t edit_focus = 0;
  std::uint8_t network_list_shown = 0;
  std::uint8_t gui_pressed = 0;
  std::uint8_t panel_pressed = 0;
  std::uint8_t control_pressed = 0;
  std::uint8_t list_change_pending = 0;
  std::int32_t list_change_time = 0;
  std::int32_t wheel_until = 0;
  gui_window* focus_window = nullptr;
  gui_window* edit_window = nullptr;

  // --- designer state ---
  std::uint8_t designer_on = 0;
  std::int32_t design_mode = 0;
  frame* design_object = nullptr;
  std::int32_t selection_count = 0;
  frame* selection[8192] = {};
  std::uint8_t altitude_grid = 0;
  float altitude_grid_height = 0.0f;
  std::uint8_t rubber_band_on = 0;
  float rubber_band[4] = {};
  platform::math::matrix rubber_band_transform;

  // --- head-up display drawing objects ---
  platform::gdi::font overlay_font;  // empty until loaded
  platform::gdi::solid_brush white_brush;
  platform::gdi::pen black_pen;
  platform::gdi::pen white_pen;
  platform::gdi::solid_brush brown_brush;  // ground
  platform::gdi::solid_brush blue_brush;   // sky

  // --- hit-test state ---
  float nearest_hit = 1e6f;
  float hit_margin = 2.0f;
  std::int32_t stepping_vehicle = 0;
  std::int32_t deck_vehicle = 0;
  float last_hit_normal[3] = {0.0f, 1.0f, 0.0f};
  float deck_velocity[3] = {};

 private:
  float clock_smoothed_ms_ = 0.0f;
  float idle_smoothed_ms_ = 0.0f;
};

// The one service object.
extern scene_proxie proxie;

// Pushes a line into the on-screen message history (newest first, cut at 149 characters).
// Safe from the network loader threads.
void push_message(const char* text);
// A consistent copy of one history line.
std::string history_line(int index);
