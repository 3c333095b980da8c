// The sky: the sun and moon for the date, the time of day and the camera's place; the colours
// of the light, the fog, the water and the dome from the colour tables; the sun light; and the
// drawing of the sky dome, the sun glow, the stars, the sun and the moon. The scene owns the one
// sky; what others need of it (sun direction, night and view flags, colours, visibilities,
// horizon) it publishes in the service object.
#pragma once

#include <cstdint>

#include "environment/clouds.h"
#include "environment/color_map.h"
#include "environment/hemisphere.h"
#include "environment/rain.h"
#include "environment/stars.h"
#include "platform/gfx/types.h"
#include "platform/math/types.h"
#include "scene_graph/light.h"

namespace platform::gfx {
class texture;
}
class sea;

// The fourteen numbers of a weather state, in the order of the service object's
// forecast_weather and published_weather.
namespace weather {
enum index : int {
  wind_beta,  // wind direction, radians
  wind_speed,
  wave_height,
  fog_air,
  low_clouds,   // puff coverage 0..1
  high_clouds,  // overcast 0..1
  time_of_day,
  cloud_base,
  cloud_high,
  fog_alt,
  fog_max,
  cloud_size,
  tide_alt,
  weather_number,  // 0..10: the kind of precipitation and the storm
  count
};
}  // namespace weather

// A vertex of the lit moon disc: position, normal and texture coordinates.
struct moon_vertex {
  float x, y, z;
  float nx, ny, nz;
  float u, v;
};

class sky {
 public:
  static constexpr int moon_capacity = 640;

  sky();
  ~sky();
  sky(const sky&) = delete;
  sky& operator=(const sky&) = delete;

  // ---- start-up and shutdown (sky.cpp) ----
  // Textures, the two domes, the sun light, the stars, the moon disc and the colour tables.
  void init();
  // Every texture and device resource; safe to repeat.
  void release();
  // The tables from the colour map file; false, with the tables as they were, when it cannot be
  // read whole.
  bool read_color_map(const char* file_name);
  void default_color_map();

  // ---- per frame and lighting (sky.cpp, sky_lighting.cpp) ----
  // Once a frame after the camera, paused too: the near or the globe view's update, and on a
  // switch between them the shift of the time of day between local and universal time.
  void update();
  // The lighting at most every 100 ms, and at once when the camera crosses the water surface.
  void update_near();
  // Sun, moon and a plain white light for the globe.
  void update_globe();
  // Sun and moon, visibilities, colours, the light and what the service object publishes of
  // them.
  void update_lighting();

  // ---- weather (sky_weather.cpp) ----
  // The current weather into the service object's published_weather, with its weather number.
  void publish_weather();
  // The weather number of the precipitation, the storm, the clouds and the visibility now.
  float weather_number() const;
  // Seeds the generator with the clock and draws a forecast six hours ahead, then publishes.
  void randomize_weather();
  // With the forecast option: one step from the published weather toward the forecast every
  // 0.0833 hours of simulated time, and a new forecast once it is reached.
  void drift_weather();
  // A weather number applied to the precipitation and the storm.
  void apply_weather_number(float w);
  // One frame of the storm: the flashes, their brightened fog and the delayed claps.
  void update_thunder();
  void render_bolt();
  // After the land and vehicles: the overcast layer and the puffs in the order of the heights,
  // the day glow, precipitation and the bolt below the clouds, the wind field; under water only
  // the water particles while the caustics show.
  void render_weather();
  // The world moved by d: the clouds, the layer and the particle cubes keep their places.
  void shift_origin(float dx, float dy, float dz);

  // ---- drawing (sky_draw.cpp) ----
  void build_moon_disc();
  // The first drawing of every near-view pass: sun light, stars, dome, sun and moon, twilight
  // glow.
  void render_background();
  // The globe view's: sun light, stars, sun and moon.
  void render_globe_background();
  // The glow dome by day (day) or in twilight, with the glow option on.
  void render_sun_glow(bool day);
  void render_sun();
  void render_moon();
  void draw_dome();
  void draw_glow_dome();
  // A square billboard of half-size s in the current world transform.
  void draw_quad(float s, platform::gfx::argb color);
  // The sun light's colours for a pass above the water, and tinted for one below it.
  void apply_light();
  void apply_tinted_light();

  color_tables tables = built_in_color_tables;
  float disc_size = 0.0092914f;  // the sun and moon billboards stand 10 / disc_size ahead
  float moon_elevation = -2.5f;
  float moon_azimuth = -1.5f;
  float moon_disc_size = 0.0092914f;
  float glow_strength = 0.5f;                            // of the sun and moon halos
  float light_level = 1.0f;                              // the overall light, 0..1
  platform::math::vector3 sun_vector{0.0f, 0.0f, 1.0f};  // unit directions, horizon frame
  platform::math::vector3 moon_vector{0.0f, 0.0f, 1.0f};
  platform::gfx::texture* sun_texture = nullptr;
  platform::gfx::texture* moon_texture = nullptr;
  std::int32_t moon_vertex_count = 0;
  moon_vertex moon_vertices[moon_capacity] = {};
  // The first light made, so its device index is 0: the moon's draw lends that index.
  light sun_light;
  hemisphere dome;
  hemisphere glow;
  ::stars stars;
  ::clouds clouds;
  ::cloud_layer cloud_layer;
  rain drops;
  rain hail;
  rain snow;
  rain wind_field;
  rain water_particles;
  bool storm = false;
  bool flash = false;                  // a lightning flash is showing
  std::uint32_t bolt_color = 0xFFFFFFFFu;
  std::int32_t flash_puff = 0;         // the puff the flash comes from
  std::int32_t thunder_time[4] = {};   // clock (ms) of a pending clap; 0 a free slot
  std::int32_t thunder_volume[4] = {};
  float flash_timer = 5.0f;            // seconds to the next flash
  float flash_x = 0.0f, flash_z = 0.0f;
  float flash_fog[3] = {};             // the fog colour when the flash began
  platform::gfx::texture* bolt_textures[4] = {};
  ::sea* water = nullptr;  // the sea whose waves the weather sets; the scene names it
  std::int32_t light_rgba[4] = {};  // the tables' colours at the sun's height
  std::int32_t sky_rgba[4] = {};
  std::int32_t fog_rgba[4] = {};
  float sky_color[3] = {};  // the dome's colour
  float ambient[3] = {};    // the sun light's ambient colour

 private:
  // The horizon, the sun and the moon at a time of day (hours), and the star field's turn.
  void place_sun_and_moon(float hours);

  bool skip_time_shift_ = true;  // the program's first update shifts no time
  bool lit_ = false;
  std::uint32_t lit_at_ms_ = 0;       // the clock at the last lighting update
  std::uint8_t lit_above_water_ = 0;  // the camera's side of the water then
};
