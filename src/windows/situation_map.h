// The world map of Create Situation without its window: the zoom and centre it keeps for the
// run, window units per degree, the conversion between the map control's offsets and
// geographic points, the scenery and location picks, the start's altitude and heading, the
// texts of the marked point, and the readers of a scenery's locations and titles.
#pragma once

#include <cstdint>
#include <string_view>

class land;

struct map_location {
  float longitude = 0.0f, latitude = 0.0f;
  float heading = 0.0f;  // radians
};

struct map_title {
  static constexpr int text_size = 40;
  char text[text_size] = {};
  float longitude = 0.0f, latitude = 0.0f;
};

inline constexpr int map_entries = 1024;

class situation_map {
 public:
  static constexpr float min_zoom = 1.0f;
  static constexpr float max_zoom = 1000000.0f;

  // The map control's centre and half size in window units; the scales follow.
  void place(float centre_x, float centre_y, float half_width, float half_height);
  // The zoom within its limits, and the scales from it.
  void set_zoom(float zoom);
  // The geographic point of a control offset (from its lower-left corner), and the drawn point
  // of a geographic one.
  void geo_of(float offset_x, float offset_y, float& longitude, float& latitude) const;
  void point_of(float longitude, float latitude, float& x, float& y) const;
  // The map centre moved to the marked point, the zoom multiplied (within its limits), and the
  // marked point put back at the map's centre.
  void zoom_at(float& offset_x, float& offset_y, float factor);

  float zoom = 2.0f;
  float centre_longitude = 0.0001f, centre_latitude = 0.0001f;
  float scale_x = 0.0f, scale_y = 0.0f;  // window units per degree
  float centre_x = 0.0f, centre_y = 0.0f, half_width = 0.0f, half_height = 0.0f;
};

// The 1-based catalogue index of the scenery with the smallest longitude span that strictly
// contains the point (spans of 360 or more never count); the selected one counts as span 0
// unless the press is a double click. 0 for none.
int pick_scenery(const land& l, float longitude, float latitude, int selected, bool double_click);
// The 1-based index of the first location within 0.02 window units across and 0.025 up or down
// of the point, at the map's scales; 0 for none.
int find_location(const map_location* locations, int count, float longitude, float latitude,
                  float scale_x, float scale_y);
// The start altitude: on the ground 1 m for a free camera, 0 for a vehicle; else 100 m.
float start_altitude(bool on_ground, bool no_vehicle);
// A location's heading within one turn (the remainder keeps its sign).
float start_heading(float heading);
// "33:30:00S", "151:15:00E": degrees, minutes and whole seconds of |v| and the hemisphere.
void format_latitude(float v, char (&out)[24]);
void format_longitude(float v, char (&out)[24]);

// Whitespace-separated triplets of longitude, latitude and heading, at most 1024; reading ends
// at the end of the text, at a number that cannot be read or is not finite, or at a triplet at
// 0, 0 (not counted). Returns the count.
int read_locations(std::string_view text, map_location* out);
// One title a line: longitude, latitude, then the rest of the line (79 characters at most) with
// its leading blanks removed, cut to 39; at most 1024. A line without its two numbers ends the
// reading. Returns the count.
int read_titles(std::string_view text, map_title* out);
