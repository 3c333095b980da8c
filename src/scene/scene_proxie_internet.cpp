// The service object's two web clients: the weather service's current weather made the scene's
// weather, and the news page made plain text for the start screen. Both wait on the main thread
// for one bounded request; what they read stays inside its buffer and terminated.
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "app/d3d_app.h"
#include "platform/net/http.h"
#include "platform/os/launch.h"
#include "platform/os/numbers.h"
#include "platform/os/settings.h"
#include "platform/os/time.h"
#include "scene/scene.h"
#include "scene/scene_proxie.h"

namespace {

constexpr const char* internet_settings_key = "Software\\Kestrune\\Internet";
constexpr const char* web_agent = "InetURL/1.0";
constexpr const char* news_page = "/qzt/news.htm";
constexpr std::size_t weather_answer_size = 8192;
constexpr std::size_t weather_key_length = 32;
constexpr float radians_per_degree_divisor = 57.29578f;
constexpr float pi = 3.14159265f;
constexpr float feet_per_metre = 3.28084f;
constexpr float cloud_height_above_ground = 500.0f;

// Only the form is checked: exactly 32 characters, each a hexadecimal digit of either case. An
// empty key fails on the length. The cast is needed because isxdigit is undefined for a negative
// char.
bool is_weather_key(const std::string& key) {
  if (key.size() != weather_key_length) return false;
  for (const char c : key)
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

// The service's address and key from the settings; false (logged when they are malformed)
// without both.
bool weather_service(std::string& url, std::string& key) {
  // A missing setting ends this silently, while a malformed address or key is logged. The address
  // is looked at first, so with both malformed only the address is reported.
  if (!platform::os::read_setting(internet_settings_key, "weather_url", url) ||
      !platform::os::read_setting(internet_settings_key, "weather_key", key))
    return false;
  if (!platform::os::is_web_address(url)) {
    app.log("Weather address refused [%s]", url.c_str());
    return false;
  }
  if (!is_weather_key(key)) {
    app.log("Weather key refused: it must be 32 hexadecimal digits");
    return false;
  }
  return true;
}

// A value's number: as far as its leading digits go (0 without any); "nan" and "inf" refused.
bool number_of(const char* text, float& value) {
  // Must come before the read, so that a spelled-out non-finite value is refused instead of
  // reaching the weather as a number.
  if (platform::os::names_non_finite(text)) return false;
  if (!platform::os::read_leading_float(text, value)) value = 0.0f;
  return true;
}

// The format takes at most one %s. Formats without one, such as "Rain", ignore the value. A line
// longer than the history line is cut by snprintf.
void report(const char* format, const char* value) {
  char line[scene_proxie::history_line_size];
  std::snprintf(line, sizeof line, format, value);
  push_message(line);
}

// Reports the key's value with the message and hands its number on; false when absent.
template <typename Apply>
bool take_value(const char* text, const char* key, const char* message, Apply apply) {
  // Must be exactly 40 bytes, the array size find_json_value takes by reference, so a value holds
  // at most 39 characters.
  char value[40];
  if (!scene_proxie::find_json_value(key, value, text)) return false;
  report(message, value);
  float number = 0.0f;
  // A refused number skips apply, yet the result is still true: the return value tells that the
  // key was found, not that its number was used.
  if (number_of(value, number)) apply(number);
  return true;
}

// The time-zone offset of a longitude in whole hours, rounded half away from zero.
int time_zone_of(float longitude) {
  // Each 15 degrees make one hour. The two branches mirror each other: 22.5 gives 1.5, floor(2.0)
  // = 2, and -22.5 gives -floor(2.0) = -2.
  const float hours = longitude / 15.0f;
  return hours > 0.0f ? static_cast<int>(std::floor(hours + 0.5f))
                      : -static_cast<int>(std::floor(0.5f - hours));
}

}  // namespace

bool scene_proxie::fetch_url(const char* url, char* buffer, std::size_t& size) {
  // Clears as many bytes as size says on entry, so nothing of an earlier content remains behind a
  // short answer. The terminator is the caller's task: both callers here pass one byte less than
  // their buffer holds.
  std::memset(buffer, 0, size);
  const platform::net::http_result r = platform::net::http_get(url, web_agent, buffer, size);
  if (r == platform::net::http_result::refused) app.log("Web address refused [%s]", url);
  return r == platform::net::http_result::opened;
}

// Plain text search, not a parser: the first occurrence of the key counts, at whatever depth it
// stands. The value runs from right after the key to the nearer of the next comma and closing
// brace, so "all":75},"dt":1, read with the key "all": gives 75. Both characters must follow
// somewhere, otherwise the key counts as absent.
bool scene_proxie::find_json_value(const char* key, char (&value)[40], const char* text) {
  const char* found = std::strstr(text, key);
  if (!found) return false;
  const char* start = found + std::strlen(key);
  const char* comma = std::strchr(start, ',');
  const char* brace = std::strchr(start, '}');
  if (!comma || !brace) return false;
  const std::size_t length = static_cast<std::size_t>((comma < brace ? comma : brace) - start);
  // Leaves room for the terminator. A value of 40 or more characters is reported as absent, not
  // cut, and the caller's array stays untouched.
  if (length >= sizeof value) return false;
  std::memcpy(value, start, length);
  value[length] = '\0';
  return true;
}

void scene_proxie::get_real_weather(float latitude, float longitude) {
  std::string service, key;
  // Without usable settings nothing changes. Past this line the message history is shown and the
  // forecast is off, even if the request then fails.
  if (!weather_service(service, key)) return;
  show_message_history = 1;
  app.use_forecast = 0;

  char request[512];
  std::snprintf(request, sizeof request, "%s/data/2.5/weather?lat=%f&lon=%f&units=metric&APPID=%s",
                service.c_str(), static_cast<double>(latitude), static_cast<double>(longitude),
                key.c_str());
  // make_unique zeroes the array, so the last byte, which the request is never offered, is already
  // the terminator.
  auto answer = std::make_unique<char[]>(weather_answer_size);
  // The answer stays terminated.
  std::size_t size = weather_answer_size - 1;
  if (!fetch_url(request, answer.get(), size)) return;
  const char* text = answer.get();
  char line[history_line_size];
  if (size > 0) {
    push_message("");
    std::snprintf(line, sizeof line, "Real Weather For %4.2f East %4.2f North %d Bytes Read",
                  static_cast<double>(longitude), static_cast<double>(latitude),
                  static_cast<int>(size));
    push_message(line);
  }

  sky& s = world.sky;
  const auto clouds_over_ground = [this] {
    cloud_base = fog_alt = camera_ground + origin_offset[1] + cloud_height_above_ground;
  };
  // The temperature is only reported; its empty function changes nothing in the scene.
  take_value(text, "\"temp\":", "Temp = %s c", [](float) {});
  take_value(text, "\"visibility\":", "Visibility = %s m", [this](float v) {
    // Holds only until the cloud or mist entries below, which set the cloud base and the fog
    // height together from the ground under the camera.
    fog_alt = cloud_base;
    // Fog divides by the visibility.
    if (v > 0.0f) fog_air = v;
  });
  // Speed, direction and gust are taken in this order because the later ones read wind_speed: the
  // direction passes it back to set_wind and the gust subtracts it.
  take_value(text, "\"speed\":", "Wind Speed = %s m/sec", [this](float v) { set_wind(v, wind_dir); });
  // The service gives the direction the wind comes from; adding pi turns it to where it blows.
  // From 90 degrees: 1.571 + 3.142 = 4.712 radians, which is 270 degrees.
  take_value(text, "\"deg\":", "Wind From = %s deg",
             [this](float v) { set_wind(wind_speed, v / radians_per_degree_divisor + pi); });
  const bool gust = take_value(text, "\"gust\":", "Wind Gust = %s m/sec", [this](float v) {
    app.use_buffet = 1;
    // Only the excess over the steady wind shakes the aircraft: wind 6 and gust 10 give 4. A gust
    // below the wind gives 0, never a negative scale.
    buffet_scale_x = std::fmax(0.0f, v - wind_speed);
  });
  // An answer without a gust must switch buffeting off, or it would carry on from earlier weather.
  if (!gust) app.use_buffet = 0;
  // The percentage becomes a fraction: 75 gives a coverage of 0.75.
  take_value(text, "\"all\":", "Clouds = %s %%", [&](float v) {
    s.clouds.set_coverage(v * 0.01f);
    s.cloud_layer.set_overcast(0.0f);
    clouds_over_ground();
  });
  // The bare word is a presence test, case-sensitive and matched anywhere in the answer; the text
  // behind it is not used. When the word is absent the density is set to 0, which ends rain left
  // from before.
  s.drops.set_density(take_value(text, "rain", "Rain", [](float) {}) ? 1.0f : 0.0f);
  s.snow.set_density(take_value(text, "snow", "Snow", [](float) {}) ? 1.0f : 0.0f);
  take_value(text, "mist", "Mist", [&](float) { clouds_over_ground(); });
  s.storm = take_value(text, "thunderstorm", "Thunderstorm", [](float) {});

  // The local time from the longitude's time zone, one hour on, not wrapped into the day.
  const platform::os::utc_time_of_day utc = platform::os::utc_clock();
  // At 10:30 UTC and longitude 30 this is 10 + 2 + 1 = 13, and hour becomes 13.5.
  const int hours = utc.hour + time_zone_of(longitude) + 1;
  hour = static_cast<float>(hours) + static_cast<float>(utc.minute) / 60.0f;
  std::snprintf(line, sizeof line, "Local Time = %02d:%02d:%02d", hours, utc.minute, utc.second);
  push_message(line);

  // Grows with the square of the wind speed: 10 m/sec gives 100 * 0.01 = 1.0 metre, reported as
  // 3.3 ft.
  const float wave_height = wind_speed * wind_speed * 0.01f;
  world.sea.set_wave_height(wave_height);
  world.sea.reset_waves();
  std::snprintf(line, sizeof line, "Wave Height = %3.1f ft",
                static_cast<double>(wave_height * feet_per_metre));
  push_message(line);
}

// Works in place: text outside tags is kept, newlines become spaces, and tags vanish except those
// with a single character inside. So <p> becomes a blank line, while </p> with two characters
// leaves nothing. A '>' outside a tag is kept as text.
void scene_proxie::strip_page_tags(char* text, int paragraph_limit) {
  std::string plain;
  plain.reserve(std::strlen(text));
  bool in_tag = false;
  int inside = 0, breaks = 0;
  for (const char* c = text; *c; ++c) {
    if (*c == '<') {
      in_tag = true;
      inside = 0;
    } else if (*c == '>' && in_tag) {
      in_tag = false;
      if (inside != 1) continue;
      plain += "\n\n";
      // The counter is compared before it grows, so the text ends right after break number
      // paragraph_limit + 2: with a limit of 2, after the fourth.
      if (breaks++ > paragraph_limit) break;
    } else if (*c == '\n') {
      plain += ' ';
      if (in_tag) ++inside;
    } else if (in_tag) {
      ++inside;
    } else {
      plain += *c;
    }
  }
  // Fits because the result is never longer than the input: a three-character <p> yields two
  // newlines and every other kept character yields one. The extra byte copies the terminator.
  std::memcpy(text, plain.c_str(), plain.size() + 1);
}

bool scene_proxie::fetch_page_text(const char* url, char* buffer, std::size_t size,
                                   int paragraph_limit) {
  // Keeps size - 1 below from wrapping round to a huge value.
  if (size == 0) return false;
  // The text stays terminated.
  std::size_t read = size - 1;
  buffer[read] = '\0';
  if (!fetch_url(url, buffer, read)) return false;
  // A page that declares a document type is not taken as news: the buffer is cleared and the
  // caller gets false, as for a failed request.
  if (std::strstr(buffer, "<!DOCTYPE")) {
    std::memset(buffer, 0, read);
    return false;
  }
  strip_page_tags(buffer, paragraph_limit);
  return true;
}

// An empty result means that no news host is set. The path is appended to the setting as it
// stands.
std::string scene_proxie::news_page_address() {
  std::string host;
  if (!platform::os::read_setting(internet_settings_key, "news_host", host) || host.empty())
    return "";
  return host + news_page;
}
