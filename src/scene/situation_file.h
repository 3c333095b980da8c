// The situation file as plain data: the record of what a situation holds, its writer (the
// file's exact bytes) and its positional reader. The scene fills the record from the live world
// and applies a read record back (scene_proxie_situations.cpp); the reader writes only what it
// reads, so every value it cannot read keeps what the record held before.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "scene/route.h"

// One vehicle block: its name, its second line (mission script or replay file) and the thirty
// value/tag pairs in file order.
struct situation_vehicle {
  static constexpr int pair_count = 30;
  static constexpr int name_size = 40;
  static constexpr int line_size = 80;

  char name[name_size] = {};
  char second_line[line_size] = {};
  std::int32_t type = 14;  // decides the three type lines the writer puts
  double east = 0.0, north = 0.0;
  float alt = 0.0f;
  float gama = 0.0f, beta = 0.0f, phi = 0.0f;
  float velocity = 0.0f, omega = 0.0f, rpm_act = 0.0f, fuel_left = 0.0f;
  float ballast = 0.0f, temp = 0.0f, volume = 0.0f, sailb_reef = 0.0f, sails_reef = 0.0f;
  std::int32_t docked = 0;
  float control_rpm = 0.0f, control_pitch = 0.0f, control_mixture = 0.0f, trim_angle = 0.0f;
  float auto_alt = 0.0f, auto_beta = 0.0f;
  std::int32_t pilot_flags = 0;
  std::int32_t brakes_on = 0, engine_on = 0, gear_down = 0, pilot_on = 0, light_on = 0;
  std::int32_t flaps_stage = 0, abrakes_stage = 0, next_waypoint = 0, current_weapon = 0;
  std::int32_t replay_pos = 0;
  ::route route;  // its own route, written as private waypoints when not empty

  // Reading: the vehicle was added to the scene, and how many of its pairs were read before the
  // file ended or failed.
  bool loaded = false;
  int pairs_read = 0;
};

struct situation {
  static constexpr int max_vehicles = 63;
  static constexpr int max_animals = 63;
  static constexpr int animal_name_size = 64;
  static constexpr int name_size = 128;
  static constexpr int forecast_count = 14;

  char scenery[name_size] = "[NULL]";
  double camera_east = 0.0, camera_north = 0.0;
  float camera_alt = 0.0f;
  float hour = 12.0f, day = 0.0f;
  // Reading: the tag after the day was "[time_offset]"; without it the file is a short one.
  bool full = false;

  float wind_dir = 0.0f, wind_speed = 0.0f;
  float fog_air = 0.0f, fog_sea = 0.0f, fog_max = 0.0f;
  float low_clouds = 0.0f, high_clouds = 0.0f, cloud_size = 1000.0f;
  float fog_alt = 0.0f, cloud_base = 0.0f, cloud_high = 0.0f;
  float rain = 0.0f, hail = 0.0f, snow = 0.0f;
  std::int32_t thunder = 0;
  std::int32_t volumetric = 0;
  float cloud_suck = 0.0f;
  float thermal_rd = 0.0f, thermal_vy = 0.0f;
  std::int32_t thermal_num = 0;
  float buffet_cell_size = 0.0f, buffet_scale_x = 0.0f, buffet_scale_y = 0.0f;
  std::int32_t use_buffet = 0, see_field = 0, see_thermals = 0;
  std::int32_t use_waves = 0, use_refmap = 0, use_refrac = 0;
  float wave_height = 0.0f, k_fresn = 0.0f, size_min = 0.0f, k_bump = 0.0f;
  float sea_r = 0.0f, sea_g = 0.0f, sea_b = 0.0f;
  float tide_alt = 0.0f;
  ::route route;  // the shared route

  std::int32_t animal_count = 0;
  char animals[max_animals][animal_name_size] = {};
  std::int32_t vehicle_count = 0;  // blocks written, or read and loaded
  situation_vehicle vehicles[max_vehicles];

  std::int32_t my_index = 0;  // 1-based among the loaded vehicles, 0 none
  std::int32_t in_cockpit = 0;
  float camera_alfa = 0.0f, camera_beta = 0.0f;

  // Additional data.
  bool has_camera_offset = false;  // with a current vehicle: its view frame's position
  float camera_offset[3] = {};
  bool has_remote_view = false;  // written only while the camera looks at its target
  std::int32_t remote_view = 0;
  bool forecast = false;
  float forecast_weather[forecast_count] = {};  // in the service object's weather order
  bool has_current = false;  // reading: a "[current_from]" line was found
  std::int32_t current_from = 180;  // degrees the water current comes from
  float current_speed = 0.0f;       // knots

  std::string description;
};

// Asks the scene to add the vehicle of a block (name and second line read) as the next entry of
// its table, filling the block's values from the new vehicle so that pairs the reader cannot read
// keep them. False when it cannot be loaded: the block's pairs are then read and dropped.
using situation_vehicle_loader = bool (*)(void* context, situation_vehicle& block);

// The file's bytes: "value\ttag\n" lines in their groups, the additional data, "@" and the
// description with no newline added. Numbers in the "C" locale.
std::string format_situation(const situation& s);

// Reads a file's text into the record, positionally (values, then their tag as one word), with
// the stream rules: once a value cannot be read every later read fails and leaves its target,
// except the cloud size (1000) and the precipitation (0). At most 63 vehicles are added and 63
// animal names kept (empty lines before each are skipped). The additional-data scan stops at the
// line "@".
void parse_situation(std::string_view text, situation& s, situation_vehicle_loader load,
                     void* context);

// Whether a name from a file may become one component of a path the program builds: not
// empty, at most `capacity - 1` bytes, no separator, drive colon or control character, not "."
// or "..".
bool is_single_component(std::string_view name, std::size_t capacity);
