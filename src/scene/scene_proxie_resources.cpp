// The service object's resources that need no graphics device: the turbulence field, the
// visibility through the fog layer, the simulation date, and the clipboard.
#include <algorithm>
#include <cmath>

#include "app/d3d_app.h"
#include "platform/os/clipboard.h"
#include "platform/os/random.h"
#include "platform/os/time.h"
#include "scene/scene_proxie.h"

namespace {

// The calendar of the simulation: years of 365 days, 24 date units a year.
constexpr int month_lengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
constexpr int first_year = 2005;

// The nearest whole number within [lo, hi]; lo for a value that is not a number.
int nearest_within(double v, int lo, int hi) {
  if (!(v >= lo)) return lo;
  return v > hi ? hi : static_cast<int>(std::lround(v));
}

// The whole part of a non-negative value, at most hi.
int whole_within(double v, int hi) {
  if (!(v >= 0.0)) return 0;
  return v > hi ? hi : static_cast<int>(v);
}

float unit_draw(int r) {
  return 1.0f - 2.0f * static_cast<float>(r) / platform::os::random_max;
}

}  // namespace

void scene_proxie::fill_buffet_field() {
  for (auto& row : buffet_field) {
    for (auto& entry : row) {
      const int r1 = platform::os::random_int();
      const int r2 = platform::os::random_int();
      const int r3 = platform::os::random_int();
      entry[0] = unit_draw(r3);
      entry[1] = unit_draw(r2);
      entry[2] = unit_draw(r1);
    }
  }
}

float scene_proxie::visibility_at(float altitude, float camera_height) const {
  const bool under_water = app.fog_mode == 2;
  if (!under_water && !app.terrain_pass_flags[0]) return app.visibility;  // no layered fog
  // Above the layer's top the view is clear up to `above`; inside it, `inside_vis`.
  const float top = (under_water ? tide_alt : fog_alt) - origin_offset[1];
  const float above = under_water ? fog_air : fog_max;
  const float inside_vis = under_water ? fog_sea : fog_air;
  const float lo = std::min(altitude, camera_height);
  const float hi = std::max(altitude, camera_height);
  if (lo > top) return above;
  if (top > hi) return inside_vis;
  // The path crosses the top: its length over the part of it inside the layer stretches the
  // layer's visibility.
  const float d = hi - lo;
  const float inside = std::min(d, top - lo);
  return std::min(above, d * inside_vis / std::max(1.0f, inside));
}

float scene_proxie::visibility_at(float altitude) const {
  const platform::math::matrix* eye = current_camera.world;
  return visibility_at(altitude, eye ? eye->m[3][1] : 0.0f);
}

void scene_proxie::get_sim_date(sim_date& date) {
  date = {};
  if (!date_cached_ || day != date_cached_day_) {
    const float f = std::fmod(day + 240.0f, 24.0f);
    const int years = nearest_within((day - f) / 24.0f, -first_year, 65535 - first_year);
    int n = nearest_within(f * 365.0f / 24.0f, 1, 365);  // the day of the year, at least 1
    int month = 0;
    while (month < 11 && n > month_lengths[month]) n -= month_lengths[month++];
    date_cached_ymd_[0] = static_cast<std::uint16_t>(first_year + years);
    date_cached_ymd_[1] = static_cast<std::uint16_t>(month + 1);
    date_cached_ymd_[2] = static_cast<std::uint16_t>(n);
    date_cached_day_ = day;
    date_cached_ = true;
  }
  date.year = date_cached_ymd_[0];
  date.month = date_cached_ymd_[1];
  date.day = date_cached_ymd_[2];

  const double t = std::fabs(static_cast<double>(hour));
  const int h = whole_within(t, 65535);
  const double part = t - std::floor(t);
  const int minute = whole_within(part * 60.0, 59);
  date.hour = static_cast<std::uint16_t>(h);
  date.minute = static_cast<std::uint16_t>(minute);
  date.second = static_cast<std::uint16_t>(whole_within(part * 3600.0 - minute * 60.0, 59));
}

void scene_proxie::set_date_from(const sim_date& local, bool set_day, bool set_time) {
  if (set_time) hour = static_cast<float>(local.hour) + static_cast<float>(local.minute) / 60.0f;
  if (set_day) {
    // An impossible date (month 0 or 13, day 0) is taken into the month table.
    int day_of_year = std::clamp<int>(local.day, 1, 31);
    for (int m = 0; m + 1 < std::clamp<int>(local.month, 1, 12); ++m) {
      day_of_year += month_lengths[m];
    }
    day = static_cast<float>(day_of_year) * 24.0f / 365.0f +
          static_cast<float>((local.year - first_year) * 24);
  }
}

void scene_proxie::set_date_from_clock(bool set_day, bool set_time) {
  const platform::os::local_date_time now = platform::os::local_time();
  sim_date local;
  local.year = static_cast<std::uint16_t>(std::clamp(now.year, 0, 65535));
  local.month = static_cast<std::uint16_t>(std::clamp(now.month, 1, 12));
  local.day = static_cast<std::uint16_t>(std::clamp(now.day, 1, 31));
  local.hour = static_cast<std::uint16_t>(std::clamp(now.hour, 0, 23));
  local.minute = static_cast<std::uint16_t>(std::clamp(now.minute, 0, 59));
  set_date_from(local, set_day, set_time);
}

bool scene_proxie::copy_to_clipboard(const char* text) const {
  return text && platform::os::set_clipboard_text(text);
}
