// The sky's astronomy and lighting: the horizon seen from the camera's height, the sun and moon
// for the date and time, the colour tables at the sun's height, and from them the light, fog,
// dome, glow, water and star colours that the sky publishes.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "environment/sky.h"
#include "platform/math/math.h"
#include "scene/scene_proxie.h"

namespace math = platform::math;

namespace {

constexpr float earth_radius = 6366707.0f;
constexpr float degrees_per_radian = 57.29578f;
constexpr float dip_hours_per_radian = 3.8197186f;  // 12 / pi
constexpr float sidereal_rate = 0.26108214f;        // radians of the sky's turn per hour
constexpr float orbit_rate = 0.2617994f;            // radians of the earth's orbit per date unit
constexpr float sun_tilt = 0.4092797f;
constexpr float moon_rate = 0.009582119f * 365.0f;
constexpr float moon_offset = 2.2f;
constexpr float moon_tilt = 0.4990839f;
constexpr float half_pi = 1.5707964f;
constexpr float night_light_margin = 0.2f;  // below the horizon's dip, the moon takes over

struct sky_body {
  float elevation = 0.0f;
  float azimuth = 0.0f;
  math::vector3 vector;
};

// A body on an orbit of angle a and tilt e, with the sky turned by theta, seen from latitude
// phi: its direction in the horizon frame (x up).
sky_body place_body(float phi, float theta, float a, float e) {
  const float p = -(std::cos(a) * std::cos(e) * std::cos(theta) + std::sin(a) * std::sin(theta));
  const float q = std::cos(a) * std::sin(e);
  const float r = std::sin(a) * std::cos(theta) - std::cos(a) * std::cos(e) * std::sin(theta);
  sky_body b;
  b.vector = {p * std::cos(phi) - q * std::sin(phi), p * std::sin(phi) + q * std::cos(phi), r};
  b.elevation = std::asin(std::clamp(b.vector.x, -1.0f, 1.0f));
  b.azimuth = std::atan2(b.vector.z, b.vector.y);
  return b;
}

// A colour value as an integer; what is not a number counts as 0.
std::int32_t whole(float v) {
  if (!(v == v)) return 0;
  return static_cast<std::int32_t>(std::clamp(v, -1e9f, 1e9f));
}

std::int64_t wrapped_key(std::int64_t k) {
  return ((k % 240) + 240) % 240;
}

// The colour of a table at a key: between the first row whose key is greater and the row
// before it (the last row before the first), across the wrap at 240. False when no row's key
// is greater: the colour stays as it was.
bool interpolate(const color_table& table, std::int32_t key, std::int32_t (&out)[4]) {
  int i = 0;
  while (i < color_rows && table[i][color_key_column] <= key) ++i;
  if (i == color_rows) return false;
  const int j = (i + color_rows - 1) % color_rows;
  const std::int64_t key_j = table[j][color_key_column];
  const std::int64_t span = wrapped_key(table[i][color_key_column] - key_j);
  const std::int64_t offset = wrapped_key(key - key_j);
  for (int c = 0; c < 4; ++c) {
    out[c] = span == 0
                 ? table[i][c]
                 : static_cast<std::int32_t>(
                       (std::int64_t{table[i][c]} - table[j][c]) * offset / span + table[j][c]);
  }
  return true;
}

bool finite_inputs() {
  return std::isfinite(proxie.hour) && std::isfinite(proxie.day) &&
         std::isfinite(proxie.camera_east) && std::isfinite(proxie.camera_north) &&
         std::isfinite(proxie.camera_alt);
}

}  // namespace

void sky::place_sun_and_moon(float hours) {
  // The horizon, in single precision as it always was.
  const float a = std::fabs(proxie.camera_alt);
  proxie.horizon_distance =
      std::sqrt((a + earth_radius) * (a + earth_radius) - earth_radius * earth_radius);
  const float dip = -std::atan(proxie.horizon_distance / earth_radius);
  proxie.sky_state[2] = dip;
  proxie.sky_state[3] = dip * dip_hours_per_radian;

  const float phi = proxie.camera_north / degrees_per_radian;
  const float theta = hours * sidereal_rate + proxie.day * orbit_rate;
  const sky_body sun = place_body(phi, theta, proxie.day * orbit_rate, sun_tilt);
  const sky_body moon = place_body(phi, theta, proxie.day * moon_rate - moon_offset, moon_tilt);
  proxie.sky_state[0] = sun.elevation;
  proxie.sky_state[1] = sun.azimuth;
  sun_vector = sun.vector;
  moon_elevation = moon.elevation;
  moon_azimuth = moon.azimuth;
  moon_vector = moon.vector;

  float& colatitude = proxie.sky_angles[0];
  float& sky_angle = proxie.sky_angles[1];
  sky_angle = theta;
  colatitude = (90.0f - proxie.camera_north) / degrees_per_radian;
  stars.star_matrix = math::matrix_multiply(math::matrix_rotation_y(sky_angle),
                                            math::matrix_rotation_x(colatitude));
}

void sky::update_lighting() {
  // A position or time that is not a number keeps the colours of the last update.
  if (!finite_inputs()) return;
  scene_proxie& p = proxie;
  const float h = p.camera_alt;

  // The low fog layer: how far one sees at this height and how much light comes through.
  const float haze = std::max(0.0f, 1.0f - p.fog_air / 10000.0f);
  const float depth = std::max(0.0f, (p.fog_alt - h) / 1000.0f);
  const float d = (haze * depth) * (haze * depth);
  const float ratio = h / std::max(1.0f, p.fog_alt);
  const float t = std::clamp(ratio, 0.0f, 1.0f);
  p.sky_far2 = std::min(p.fog_max, std::max(1.0f, ratio) * p.fog_air);
  p.sky_far = t * p.fog_max + (1.0f - t) * p.fog_air;
  const float base = std::max(0.5f, 1.0f - d);
  if (p.camera_above_water) {
    light_level = base + (1.0f - base) * t;
  } else {
    light_level = std::max(0.0f, 1.0f - (p.tide_alt - h) * 0.2f / std::max(1.0f, p.fog_sea)) * base;
  }

  place_sun_and_moon(p.hour);
  const float sun_elevation = p.sky_state[0], sun_azimuth = p.sky_state[1];
  const float horizon_dip = p.sky_state[2];
  const float sun_moon = math::dot(sun_vector, moon_vector);

  // Night: the light turns from the sun toward the moon and dims with the moon's phase.
  float yaw = sun_azimuth, pitch = sun_elevation;
  if (sun_elevation < horizon_dip - night_light_margin) {
    const float k = std::clamp(sun_elevation * 20.0f + 5.0f, 0.0f, 1.0f);
    yaw = (1.0f - k) * moon_azimuth + k * sun_azimuth;
    pitch = (1.0f - k) * moon_elevation + k * sun_elevation;
    light_level *= std::max(0.25f, -sun_moon);
  }
  sun_light.set_rotation(yaw, pitch, 0.0f);

  p.night = sun_elevation < horizon_dip;
  p.near_view = h < p.near_view_alt;
  p.scenery_grid_active = p.scenery_loaded && p.near_view;

  const auto key = whole((sun_elevation / half_pi + 1.0f) * 60.0f);
  interpolate(tables.light_table, key, light_rgba);
  interpolate(tables.sky_table, key, sky_rgba);
  interpolate(tables.fog_table, key, fog_rgba);

  // Above the clouds the colours blend toward those of great height.
  const float g = std::clamp((h - p.cloud_base) / std::max(1.0f, p.near_view_alt), 0.0f, 1.0f);
  const float low = 1.0f - g;

  float* light_color = p.sun_color;
  for (int c = 0; c < 3; ++c) {
    light_color[c] = static_cast<float>(light_rgba[c]) * light_level / 255.0f;
    sky_color[c] = static_cast<float>(sky_rgba[c]) * light_level / 255.0f;
    fog_rgba[c] = whole(static_cast<float>(fog_rgba[c]) * light_level * low +
                        static_cast<float>(tables.high_fog[c]) * g);
  }

  // At night the fog darkens with the light, unless the flood light lights it.
  const float n = p.flood_light_on() ? 1.0f : std::max(light_color[0], -sun_moon);
  for (int c = 0; c < 3; ++c) {
    p.sky_color_bytes[c] = whole(static_cast<float>(fog_rgba[c]) * n);
    p.sky_color_scale[c] = static_cast<float>(fog_rgba[c]) * n / 255.0f;
    sky_color[c] = static_cast<float>(tables.high_sky[c]) * g / 255.0f + low * sky_color[c];
  }
  dome.set_color(sky_color[0], sky_color[1], sky_color[2], 1.0f);

  const float s = std::fabs(std::sin(pitch));
  const float f = 1.0f - p.fog_air / std::max(1.0f, p.fog_max);
  for (int c = 0; c < 3; ++c) {
    ambient[c] = s * light_color[c] + (1.0f - s) * sky_color[c] + f * p.sky_color_scale[c];
    p.sky_color_dark[c] = whole(static_cast<float>(light_rgba[1]) * p.sea_color[c] * n);
  }
  sun_light.set_diffuse(light_color[0], light_color[1], light_color[2]);
  sun_light.set_specular(light_color[0], light_color[1], light_color[2]);
  sun_light.set_ambient(ambient[0], ambient[1], ambient[2]);

  glow_strength = static_cast<float>(fog_rgba[3]) * low / 255.0f + g;
  if (p.camera_above_water) {
    const float glow_level = static_cast<float>(sky_rgba[3]) * low / 255.0f;
    glow.set_color(glow_level * light_color[0], glow_level * light_color[1],
                   glow_level * light_color[2], 1.0f);
  } else {
    glow.set_color(light_level, light_level, light_level, 1.0f);
  }

  // Stars fade in with the night and high above the clouds.
  const std::int32_t v = std::max(light_rgba[3], std::min(255, 255 - whole(low * 1275.0f)));
  light_rgba[3] = v;
  const float b =
      std::min(1.0f, p.sky_far / std::max(1.0f, p.fog_max)) * static_cast<float>(v) / 255.0f;
  stars.set_color(b, b, b, 1.0f);
}

void sky::update_globe() {
  if (!finite_inputs()) return;
  scene_proxie& p = proxie;
  place_sun_and_moon(p.hour + p.camera_east / 15.0f);
  sun_light.set_rotation(p.sky_state[1], p.sky_state[0], 0.0f);
  p.night = p.sky_state[0] < p.sky_state[2];
  p.near_view = p.camera_alt < p.near_view_alt;
  p.scenery_grid_active = p.scenery_loaded && p.near_view;
  glow_strength = 0.75f;
  p.sun_color[0] = p.sun_color[1] = p.sun_color[2] = 1.0f;
  sun_light.set_diffuse(1.0f, 1.0f, 1.0f);
  sun_light.set_specular(1.0f, 1.0f, 1.0f);
  sun_light.set_ambient(1.0f, 1.0f, 1.0f);
  stars.set_color(1.0f, 1.0f, 1.0f, 1.0f);
}
