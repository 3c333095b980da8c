// The handheld GPS: its fix (world and geographic), speed, course and trip, the track it records,
// the goto target among the shared route's waypoints, the map view and the state of its seven
// pages. Files: gps.cpp (the record, the fix update, the ENTER actions and the display formats),
// gps_pages.cpp (the pages), gps_window.cpp (the "GPS MAP" window).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "app/overlay_vertices.h"

class graphics;
namespace platform::gfx {
class device;
}

// What one fix update reads of the world: the current vehicle, or else the scene camera.
struct gps_source {
  bool has_vehicle = false;
  float heading = 0.0f;  // radians
  float x = 0.0f, y = 0.0f, z = 0.0f;
  int next_waypoint = 0;  // the vehicle's, 1-based
  std::uint32_t clock_ms = 0;
  float frame_step = 0.0f;      // the frame's simulated time, s
  float origin_cell = 1000.0f;  // the main camera's floating-origin cell, m
};

class gps {
 public:
  static constexpr int scratch_size = 256;
  static constexpr int track_capacity = 1024;
  static constexpr int track_limit = 924;  // a track end beyond it drops the oldest points
  static constexpr int track_drop = 100;
  static constexpr int menu_rows = 7;

  enum page_number {
    position_page,
    compass_page,
    map_page,
    time_page,
    goto_page,
    mark_page,
    menu_page
  };
  enum colour_index {
    band_colour,
    highlight_colour,
    ink_colour,
    track_colour,
    route_colour,
    goto_line_colour
  };

  gps();

  // The fix update from the current vehicle or the scene camera.
  void update();
  // The same from a given source (the world's answers: geographic conversions, route, sounds).
  void update_from(const gps_source& s);
  // ENTER on the Goto, Mark and Menu pages.
  void enter_goto();
  void enter_mark();
  void enter_menu();

  // The current page drawn on the device in the units of its world transform.
  void draw_page(platform::gfx::device& d, graphics& g);
  void draw_position_page(platform::gfx::device& d, graphics& g);
  void draw_compass_page(platform::gfx::device& d, graphics& g);
  void draw_map_page(platform::gfx::device& d, graphics& g);
  void draw_time_page(platform::gfx::device& d, graphics& g);
  void draw_goto_page(platform::gfx::device& d, graphics& g);
  void draw_mark_page(platform::gfx::device& d, graphics& g);
  void draw_menu_page(platform::gfx::device& d, graphics& g);
  void draw_compass_rose(platform::gfx::device& d, graphics& g);
  void draw_chart(platform::gfx::device& d, graphics& g);

  // The top of Goto row `row` (0 "MOB"): the list scrolls so that the cursor row stays inside
  // the display.
  float goto_row_top(int row) const;

  std::array<coloured_vertex, scratch_size> scratch{};
  std::uint32_t colours[6] = {0xFF0064D7u, 0xFF7F7F7Fu, 0xFF000000u,
                              0xFF00FF00u, 0xFF0000BFu, 0xFFFF0000u};
  float zoom = 1024.0f;
  float pan_longitude = 0.0f, pan_latitude = 0.0f;  // degrees, the map centre from the fix
  std::int32_t goto_waypoint = 0;                   // 1-based in the shared route, 0 none
  std::int32_t previous_goto = 0;
  float left = -0.69f, right = 0.3f, bottom = -0.65f, top = 0.57f;
  float centre_x = -0.195f, centre_y = -0.04f;
  std::int32_t page = position_page;
  std::int32_t cursor = 0;
  std::int32_t return_page = position_page;
  float speed = 0.0f;  // m/s, smoothed
  float trip = 0.0f;   // m
  float heading = 0.0f;
  float course = 0.0f;  // radians clockwise from north (+z)
  float goto_distance = 0.0f;
  float goto_bearing = 0.0f;
  float leg_time = 0.0f;  // s
  float longitude = 0.0f, latitude = 0.0f;
  float x = 0.0f, y = 0.0f, z = 0.0f;
  std::uint32_t last_update = 0;
  std::int32_t track_end = 0;
  std::array<coloured_vertex, track_capacity> track{};

  // Shared by every record: metres since the newest completed track point, and the goto
  // distance of the previous update (the arrival test).
  static float track_accumulator;
  static float last_goto_distance;

 private:
  void draw_header(platform::gfx::device& d, graphics& g, const char* title);
  void clamp_cursor(int highest);
};

// The one record of the GPS windows under the GUI root; a panel's window owns its own.
extern gps global_gps;

// --- the display's formats (the angle and coordinate ones in chart_symbols.h) ---
// "ELEV %d ft" of a world height, with the world's vertical origin offset.
void format_elevation(float y, char* out, std::size_t size);
// "hh:mm:ss" of a duration in hours.
void format_hours(float hours, char* out, std::size_t size);
// Time to go in hours at the smoothed speed.
float time_to_go(float distance, float speed);
// The hour of day of the arrival, 0 up to 24.
float arrival_hour(float time_to_go_hours, float hour_of_day);
// The simulated clock time and date in the user's formats.
void format_clock(char* out, std::size_t size);
void format_date(char* out, std::size_t size);
