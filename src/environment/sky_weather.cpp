// The sky's weather: the published snapshot and its weather number, the random forecast and the
// drift toward it, the thunderstorm's flashes, bolt and delayed claps, and the weather pass.
#include <algorithm>
#include <bit>
#include <cmath>

#include "app/d3d_app.h"
#include "environment/sea.h"
#include "environment/sky.h"
#include "platform/gfx/device.h"
#include "platform/math/math.h"
#include "platform/os/random.h"
#include "scene/scene_proxie.h"
#include "scene_graph/frame.h"

namespace gfx = platform::gfx;
namespace math = platform::math;
namespace value = gfx::value;

namespace {

// Moves the sky's weather between two snapshots and draws the result. randomize_weather fills a
// forecast and publishes the live values as the starting point, and drift_weather then
// interpolates from one to the other as the hour advances. One weather number carries
// precipitation and storm together: weather_number derives it from the live state and
// apply_weather_number turns an interpolated one back into densities and the storm flag.
// update_thunder chooses where and when lightning strikes and leaves the place, puff and colour
// for render_bolt, which render_weather calls while the flash lasts.
constexpr float drift_step_hours = 0.0833f;
constexpr float longest_forecast_hours = 12.0f;
// Must stay below longest_forecast_hours, or drift_weather would reject each new forecast at once
// and draw another.
constexpr float forecast_ahead_hours = 6.0f;
constexpr float storm_band = 0.1f;
constexpr int flash_candidates = 26;
constexpr float nearest_flash = 100.0f, farthest_flash = 5000.0f;  // metres
constexpr float sound_metres_per_ms = 0.34f;
constexpr float flash_length = 0.75f;  // seconds
constexpr float longest_flash_pause = 10.0f;

float draw() {
  return static_cast<float>(platform::os::random_int()) / platform::os::random_max;
}

std::uint32_t float_bits(float f) {
  return std::bit_cast<std::uint32_t>(f);
}

bool near_storm(float w, float centre) {
  return std::fabs(w - centre) < storm_band;
}

}  // namespace

// Stores the live values, the hour included, so the snapshot's time_of_day marks where
// drift_weather starts to interpolate. Without a sea the wave height is stored as 0.
void sky::publish_weather() {
  float* w = proxie.published_weather;
  w[weather::wind_beta] = proxie.wind_dir;
  w[weather::wind_speed] = proxie.wind_speed;
  w[weather::wave_height] = water ? water->wave_height : 0.0f;
  w[weather::fog_air] = proxie.fog_air;
  w[weather::low_clouds] = clouds.coverage();
  w[weather::high_clouds] = cloud_layer.overcast();
  w[weather::time_of_day] = proxie.hour;
  w[weather::cloud_base] = proxie.cloud_base;
  w[weather::cloud_high] = proxie.cloud_high;
  w[weather::fog_alt] = proxie.fog_alt;
  w[weather::fog_max] = proxie.fog_max;
  w[weather::cloud_size] = clouds.cloud_size;
  w[weather::tide_alt] = proxie.tide_alt;
  w[weather::weather_number] = weather_number();
}

// Returns the middle of a unit-wide band, which apply_weather_number reads back to the same
// precipitation and storm. Precipitation is tested first, so a storm with rain gives 5.5 and not
// the dry storm's 3.5.
float sky::weather_number() const {
  if (snow.density() != 0.0f) return 8.5f;
  if (hail.density() != 0.0f) return storm ? 7.5f : 6.5f;
  if (drops.density() != 0.0f) return storm ? 5.5f : 4.5f;
  if (clouds.coverage() == 0.0f && cloud_layer.overcast() == 0.0f) return 0.5f;
  if (storm) return 3.5f;
  return proxie.fog_air < 15000.0f ? 2.5f : 1.5f;
}

// Publishing comes last, and the forecast hour is taken from the same proxie.hour, so both ends of
// the drift start from one moment.
void sky::randomize_weather() {
  platform::os::seed_random(proxie.clock_ms);
  float* f = proxie.forecast_weather;
  f[weather::wind_beta] = (1.0f - 2.0f * draw()) * 3.1415927f;
  f[weather::wind_speed] = draw() * 20.0f;
  // Waves grow with the square of the wind: a speed of 10 gives 1, and the top speed of 20 gives
  // 4.
  f[weather::wave_height] = f[weather::wind_speed] * f[weather::wind_speed] * 0.01f;
  f[weather::fog_air] = draw() * 25000.0f;
  f[weather::low_clouds] = draw();
  f[weather::high_clouds] = draw();
  f[weather::cloud_base] = draw() * 2000.0f;
  f[weather::cloud_high] = draw() * 6000.0f;
  f[weather::fog_alt] = draw() * 2000.0f;
  f[weather::fog_max] = draw() * 150000.0f;
  f[weather::cloud_size] = draw() * 2000.0f;
  f[weather::tide_alt] = (1.0f - 2.0f * draw()) * 5.0f;
  const float r1 = draw();
  const float r2 = draw();
  // The product of two draws leans toward low numbers, so snow, which needs a product above 0.8,
  // is rare. Two draws of 0.5 give 2.5.
  f[weather::weather_number] = r1 * r2 * 10.0f;
  // The hour wraps at 24: a forecast made at 20 is due at 2.
  f[weather::time_of_day] = std::fmod(proxie.hour + forecast_ahead_hours, 24.0f);
  publish_weather();
}

// Splits the number into exclusive bands: above 4 rain, above 6 hail, above 8 snow, with each
// upper bound belonging to the lower band. A storm needs a number within 0.1 of 3.5, 5.5 or 7.5,
// so 5.45 is rain with thunder and 5.7 is rain alone.
void sky::apply_weather_number(float w) {
  const bool is_snow = w > 8.0f;
  const bool is_hail = w > 6.0f && w <= 8.0f;
  const bool is_rain = w > 4.0f && w <= 6.0f;
  snow.set_density(is_snow ? 1.0f : 0.0f);
  hail.set_density(is_hail ? 1.0f : 0.0f);
  drops.set_density(is_rain ? 1.0f : 0.0f);
  storm = (w > 7.0f && w <= 8.0f && near_storm(w, 7.5f)) ||
          (w > 5.0f && w <= 6.0f && near_storm(w, 5.5f)) ||
          (w > 3.0f && w <= 4.0f && near_storm(w, 3.5f));
}

void sky::drift_weather() {
  // Steps about every five minutes of sky time. The absolute difference lets a jump backward, as
  // at midnight, count as a step too.
  if (!(std::fabs(proxie.hour - proxie.last_drift_hour) > drift_step_hours)) return;
  proxie.last_drift_hour = proxie.hour;
  const float* from = proxie.published_weather;
  const float* to = proxie.forecast_weather;
  float span = to[weather::time_of_day] - from[weather::time_of_day];
  float elapsed = proxie.hour - from[weather::time_of_day];
  // Both differences may cross midnight. From 20 to 2 the span is -18 + 24 = 6, and at hour 1 the
  // elapsed time is -19 + 24 = 5, so f becomes 5/6.
  if (span < 0.0f) span += 24.0f;
  if (elapsed < 0.0f) elapsed += 24.0f;
  // Reached (a span of 0 counts as reached) or too far ahead: a new forecast from here.
  if (elapsed > span || span > longest_forecast_hours || !(span > 0.0f)) {
    randomize_weather();
    return;
  }
  // The starting snapshot is not rewritten here, so each step blends from the same start instead
  // of compounding on the last result.
  const float f = elapsed / span;
  // The direction too moves linearly in radians, without wrapping.
  const auto at = [&](int i) { return (1.0f - f) * from[i] + f * to[i]; };
  proxie.set_wind(at(weather::wind_speed), at(weather::wind_beta));
  if (water) {
    water->set_wave_height(at(weather::wave_height));
    water->reset_waves();
  }
  proxie.fog_air = at(weather::fog_air);
  clouds.set_coverage(at(weather::low_clouds));
  cloud_layer.set_overcast(at(weather::high_clouds));
  proxie.cloud_base = at(weather::cloud_base);
  proxie.cloud_high = at(weather::cloud_high);
  clouds.set_size(at(weather::cloud_size));
  proxie.fog_alt = at(weather::fog_alt);
  proxie.fog_max = at(weather::fog_max);
  proxie.tide_alt = at(weather::tide_alt);
  apply_weather_number(at(weather::weather_number));
}

// flash_timer runs the whole cycle: above zero it counts down the pause, the first frame below
// zero places the flash, and later frames light the fog until -0.75, when a new pause of up to 10
// seconds is drawn. A frame long enough to jump from the pause past -0.75 skips that flash.
void sky::update_thunder() {
  flash_timer -= proxie.frame_time;
  if (flash_timer < -flash_length) {
    flash = false;
    flash_timer = draw() * longest_flash_pause;
  } else if (flash_timer < 0.0f && !flash) {
    // The flash at a puff ahead of the camera, within 45 degrees to either side.
    const math::matrix* view = proxie.current_camera.view;
    const math::matrix to_view = view ? *view : math::matrix_identity();
    float depth = 0.0f;
    // Tries random puffs until one passes the distance and angle test; after the last attempt the
    // puff tried last is kept.
    for (int attempt = 0; attempt < flash_candidates; ++attempt) {
      const int n = clouds.puff_count;
      // The min covers a draw of exactly 1, which would otherwise index one past the last puff.
      flash_puff = n > 0 ? std::min(n - 1, static_cast<int>(static_cast<float>(n) * draw())) : 0;
      const math::vector3 p = clouds.puff_position(flash_puff);
      flash_x = p.x, flash_z = p.z;
      const math::vector3 seen = math::vec3_transform_coord({flash_x, 0.0f, flash_z}, to_view);
      depth = seen.z;
      if (depth > nearest_flash && depth < farthest_flash && std::fabs(seen.x / depth) < 1.0f) {
        break;
      }
    }
    // A zero time marks a free slot. A flash 1700 m away is heard 1700 / 0.34 = 5000 ms later at
    // volume -170, and when all four slots are taken it gets no clap.
    for (int s = 0; s < 4; ++s) {
      if (thunder_time[s] != 0) continue;
      thunder_time[s] = static_cast<std::int32_t>(proxie.clock_ms) +
                        static_cast<std::int32_t>(depth / sound_metres_per_ms);
      thunder_volume[s] = static_cast<std::int32_t>(-0.1f * depth);
      break;
    }
    // The colour before the flash is kept as the floor of the fade. Once k drops below 1, in the
    // last part of the flash, the max below holds the fog at this colour or brighter.
    for (int c = 0; c < 3; ++c) flash_fog[c] = static_cast<float>(proxie.sky_color_bytes[c]);
    flash = true;
  } else if (flash_timer < 0.0f) {
    // The fog lit by the flash, fading from three times to 0.75 times its colour.
    const float k = (flash_timer + 1.0f) * 3.0f;
    for (int c = 0; c < 3; ++c) {
      const float lit =
          std::max(flash_fog[c], std::min(255.0f, static_cast<float>(fog_rgba[c]) * k));
      proxie.sky_color_bytes[c] = static_cast<std::int32_t>(lit);
      proxie.sky_color_scale[c] = lit / 255.0f;
    }
    // Doubling the range before the cut makes about half the draws full white and the rest a
    // random grey, so the bolt flickers from frame to frame.
    const auto grey = static_cast<std::uint32_t>(std::min(255.0f, draw() * 512.0f));
    bolt_color = 0xFF000000u | grey << 16 | grey << 8 | grey;
  }
  // At most one clap a frame, the first that is due.
  const auto now = static_cast<std::int32_t>(proxie.clock_ms);
  for (int s = 0; s < 4; ++s) {
    if (thunder_time[s] == 0 || thunder_time[s] >= now) continue;
    proxie.set_sound_volume(scene_proxie::thunder_sound, thunder_volume[s]);
    proxie.play_sound(scene_proxie::thunder_sound);
    thunder_time[s] = 0;
    break;
  }
}

// Draws one upright strip from the ground to the cloud base at the flash's place. Its width is
// half the cloud base, so a base of 1000 gives a bolt 500 wide.
void sky::render_bolt() {
  if (!app.device) return;
  gfx::device& d = *app.device;
  struct bolt_vertex {
    float x, y, z;
    std::uint32_t color;
    float u, v;
  };
  float ground = 0.0f;
  proxie.get_ground_height(flash_x, flash_z, ground);
  const float half = proxie.cloud_base / 4.0f;
  const float top = proxie.cloud_base - proxie.origin_offset[1];
  const bolt_vertex strip[4] = {{half, ground, 0.0f, bolt_color, 1.0f, 1.0f},
                                {-half, ground, 0.0f, bolt_color, 0.0f, 1.0f},
                                {half, top, 0.0f, bolt_color, 1.0f, 0.0f},
                                {-half, top, 0.0f, bolt_color, 0.0f, 0.0f}};
  const math::matrix* turn = proxie.current_camera.world_rotation;
  math::matrix world_matrix = turn ? *turn : math::matrix_identity();
  // The vertices already hold their heights, so the translation moves the strip in x and z alone.
  world_matrix.m[3][0] = flash_x, world_matrix.m[3][1] = 0.0f, world_matrix.m[3][2] = flash_z;
  d.set_transform(gfx::transform::world, world_matrix);
  d.set_render_state(gfx::rs::dest_blend, value::blend_one);
  d.set_render_state(gfx::rs::fog_enable, 0);
  d.set_render_state(gfx::rs::lighting, 0);
  d.set_render_state(gfx::rs::zwrite_enable, 0);
  // The double remainder keeps the index within 0 to 3 even for a negative puff number. The
  // texture hangs on the puff, so the bolt keeps its shape through a flash.
  d.set_texture(0, bolt_textures[((flash_puff % 4) + 4) % 4]);
  d.set_fvf(gfx::fvf::xyz | gfx::fvf::diffuse | gfx::fvf::tex1);
  d.draw_primitive_up(gfx::primitive::triangle_strip, 2, strip, sizeof(bolt_vertex));
  // These go back to fixed values and not to what was set on entry.
  d.set_render_state(gfx::rs::dest_blend, value::blend_inv_src_alpha);
  d.set_render_state(gfx::rs::fog_enable, app.fog_on);
  d.set_render_state(gfx::rs::lighting, 1);
  d.set_render_state(gfx::rs::zwrite_enable, 1);
}

void sky::render_weather() {
  if (!app.fog_on) {
    if (app.caustics_on) water_particles.render();
    return;
  }
  const float h = proxie.camera_alt;
  const float base = proxie.cloud_base, high = proxie.cloud_high;
  if (app.device) app.device->set_sampler_state(0, gfx::sampler_state::mip_lod_bias, 0);
  // The layer first when it lies beyond the puffs as the camera sees them.
  if ((high > base && high > h) || (base > high && h > high)) {
    cloud_layer.render();
    clouds.render();
  } else {
    clouds.render();
    cloud_layer.render();
  }
  // The clouds were drawn with a bias of zero. The sampler state takes the float's bit pattern,
  // not its value converted to an integer.
  if (app.device) {
    app.device->set_sampler_state(0, gfx::sampler_state::mip_lod_bias,
                                  float_bits(app.mip_lod_bias));
  }
  render_sun_glow(true);
  // Rain, hail, snow and the bolt show only to a camera below the cloud base and above the water.
  if (h < base && proxie.camera_above_water) {
    drops.render();
    hail.render();
    snow.render();
    if (flash) render_bolt();
  }
  if (app.see_field) wind_field.render();
}

// Everything held in scene coordinates moves by the opposite of the origin's shift, so it stays
// where it was in the world.
void sky::shift_origin(float dx, float dy, float dz) {
  const math::vector3 back{-dx, -dy, -dz};
  matrix_add_translation(clouds.field_matrix, back);
  matrix_add_translation(cloud_layer.layer_matrix, back);
  for (rain* r : {&drops, &hail, &snow, &wind_field, &water_particles}) r->shift(back);
}
