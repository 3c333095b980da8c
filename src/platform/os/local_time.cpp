#include "platform/os/local_time.h"

#include <algorithm>
#include <clocale>
#include <cstring>
#include <ctime>
#include <string>

#include <locale.h>

#include "platform/os/text.h"

namespace platform::os {

namespace {

// Made once and kept: newlocale allocates, and the GPS pages show the clock every frame.
locale_t time_locale = nullptr;

locale_t current_time_locale() {
  if (!time_locale) time_locale = newlocale(LC_TIME_MASK, "", static_cast<locale_t>(0));
  if (!time_locale) time_locale = newlocale(LC_TIME_MASK, "C", static_cast<locale_t>(0));
  return time_locale;
}

std::size_t format_with(const char* format, const local_date_time& t, char* out, std::size_t size) {
  if (!out || size == 0) return 0;
  out[0] = '\0';
  std::tm fields{};
  fields.tm_year = t.year - 1900;
  fields.tm_mon = t.month - 1;
  fields.tm_mday = t.day;
  fields.tm_hour = t.hour;
  fields.tm_min = t.minute;
  fields.tm_sec = t.second;
  fields.tm_isdst = -1;
  // Weekday and day of the year for the formats that show them.
  std::tm normal = fields;
  if (timegm(&normal) != -1) {
    fields.tm_wday = normal.tm_wday;
    fields.tm_yday = normal.tm_yday;
  }
  char utf8[120];
  const locale_t l = current_time_locale();
  const std::size_t n = l ? strftime_l(utf8, sizeof utf8, format, &fields, l) : 0;
  const std::string text = utf8_to_cp1252(std::string_view(utf8, n));
  // Windows-1252 is one byte a character: the cut never splits one.
  const std::size_t length = std::min(text.size(), size - 1);
  std::memcpy(out, text.data(), length);
  out[length] = '\0';
  return length;
}

}  // namespace

std::size_t format_local_time(const local_date_time& t, char* out, std::size_t size) {
  return format_with("%X", t, out, size);
}

std::size_t format_local_date(const local_date_time& t, char* out, std::size_t size) {
  return format_with("%x", t, out, size);
}

bool use_time_locale(const char* name) {
  const locale_t l = newlocale(LC_TIME_MASK, name ? name : "", static_cast<locale_t>(0));
  if (!l) return false;
  if (time_locale) freelocale(time_locale);
  time_locale = l;
  return true;
}

}  // namespace platform::os
