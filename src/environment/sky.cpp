// The sky's start-up, shutdown and per-frame update: the textures, domes, sun light, stars,
// moon disc and colour tables it is made of, the choice between the near and the globe view's
// update, and the time shift between local and universal time on a switch.
#include "environment/sky.h"

#include <cstdio>

#include "app/d3d_app.h"
#include "scene/scene_proxie.h"

namespace {

constexpr const char* sun_file = "graphics\\sun.dds";
constexpr const char* moon_file = "graphics\\moon.dds";
constexpr const char* color_map_file = "graphics\\color_map.txt";
constexpr std::uint32_t lighting_interval_ms = 100;
constexpr float degrees_per_hour = 15.0f;

// A particle system's fall speed (m/s), cube half-size and particle size (m).
void set_up_rain(rain& r, float fall_speed, float radius, float size) {
  r.fall_speed = fall_speed;
  r.radius = radius;
  r.size = size;
}

// A texture through the cache, stored as it is; a missing one is drawn untextured.
void load_sky_texture(const char* name, platform::gfx::texture** out) {
  if (!app.load_texture(name, out, 0, true)) app.log("Failed to load %s", name);
}

}  // namespace

sky::sky() {
  sun_light.d3d_light.type = platform::gfx::light_type::directional;
}

sky::~sky() {
  release();
}

void sky::init() {
  load_sky_texture(sun_file, &sun_texture);
  load_sky_texture(moon_file, &moon_texture);
  for (int i = 0; i < 4; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "graphics\\thund%d.dds", i);
    load_sky_texture(name, &bolt_textures[i]);
  }

  const float dome_radius = proxie.sky_radius - 5000.0f;
  dome.create(dome_radius, 6000.0f, dome_radius);
  dome.set_color(0.25f, 0.5f, 1.0f, 1.0f);
  glow.glow_mode = true;
  glow.create(1000.0f, 1000.0f, 1000.0f);
  glow.set_color(0.25f, 0.25f, 0.25f, 1.0f);

  sun_light.set_rotation(proxie.sky_state[1], proxie.sky_state[0], 0.0f);
  sun_light.set_range(proxie.sky_radius);
  proxie.sun_light = &sun_light.d3d_light;

  stars.load();
  build_moon_disc();
  if (!read_color_map(color_map_file)) default_color_map();

  clouds.init();
  cloud_layer.init();
  cloud_layer.set_overcast(cloud_layer.overcast());  // a new device: the level's picture again
  set_up_rain(snow, 2.5f, 5.0f, 0.1f);
  snow.init("graphics\\snow.dds");
  set_up_rain(hail, 10.0f, 5.0f, 0.05f);
  hail.init("graphics\\hail.dds");
  set_up_rain(drops, 10.0f, 3.0f, 0.03f);
  drops.init("graphics\\drop.dds");
  set_up_rain(water_particles, 0.0f, 3.0f, 0.03f);
  water_particles.set_density(1.0f);
  water_particles.init("graphics\\hail.dds");
  wind_field.line_mode = true;
  wind_field.radius = 255.0f;
  wind_field.set_density(1.0f);
  wind_field.init(nullptr);
}

void sky::release() {
  app.release_texture(&sun_texture);
  app.release_texture(&moon_texture);
  dome.release();
  glow.release();
  stars.release();
  for (platform::gfx::texture*& t : bolt_textures) app.release_texture(&t);
  clouds.release();
  cloud_layer.release();
  for (rain* r : {&drops, &hail, &snow, &wind_field, &water_particles}) r->release();
}

void sky::update() {
  const std::uint8_t was_near = proxie.near_view;
  if (proxie.near_view) {
    update_near();
  } else {
    update_globe();
  }
  // The near view keeps local solar time, the globe view universal time.
  if (proxie.near_view != was_near && !skip_time_shift_) {
    const float shift = proxie.camera_east / degrees_per_hour;
    proxie.hour += proxie.near_view ? shift : -shift;
  }
  skip_time_shift_ = false;
}

void sky::update_near() {
  // The lighting waits while a flash shows, so the flashed fog stays until it ends.
  const bool due = !lit_ || proxie.clock_ms - lit_at_ms_ > lighting_interval_ms ||
                   proxie.camera_above_water != lit_above_water_;
  if (due && !flash) {
    update_lighting();
    lit_ = true;
    lit_at_ms_ = proxie.clock_ms;
    lit_above_water_ = proxie.camera_above_water;
  }

  clouds.update();
  cloud_layer.update();
  if (proxie.camera_alt < proxie.cloud_base && proxie.camera_above_water) {
    drops.update();
    hail.update();
    snow.update();
    // Played every frame: a play of a playing sound goes on with it. Snow is silent.
    if (drops.count > 0 || hail.count > 0) {
      proxie.play_sound(scene_proxie::rain_sound);
    } else {
      proxie.stop_sound(scene_proxie::rain_sound);
    }
    if (!app.paused) {
      if (storm) {
        update_thunder();
      } else {
        flash = false;
      }
    }
  } else {
    if (!app.paused) flash = false;
    proxie.stop_sound(scene_proxie::rain_sound);
  }
  if (app.caustics_on) water_particles.update();
  if (app.see_field) wind_field.update();
  if (app.use_buffet) {
    proxie.buffet_drift[0] += proxie.wind_x * proxie.frame_time;
    proxie.buffet_drift[1] += proxie.wind_z * proxie.frame_time;
  }
  if (app.use_forecast) drift_weather();
}
