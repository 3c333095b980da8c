// The map arithmetic and the scenery files of Create Situation.
#include "windows/situation_map.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "scenery/land.h"

namespace {

// Converts between map offsets and degrees, picks sceneries and locations under a point, and
// parses the text files that list them. The conversions divide by scales that are zero until place
// has run, so place comes first; set_zoom then keeps the scales in step with the zoom. Both file
// readers rest on read_number, which consumes the text as it goes, and they stop at the first
// entry it cannot read.
constexpr float two_pi = 6.28318530717958647692f;

bool is_blank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// A finite number at the start of the text after white space, the text moved past it.
bool read_number(std::string_view& text, float& out) {
  std::size_t p = 0;
  while (p < text.size() && is_blank(text[p])) ++p;
  // from_chars does not accept a leading plus, so it is skipped here.
  if (p < text.size() && text[p] == '+') ++p;
  double v = 0.0;
  const auto r = std::from_chars(text.data() + p, text.data() + text.size(), v);
  // from_chars also reads "inf" and "nan", hence the finite test; the 3.0e38 limit keeps the value
  // within a float's range. On failure neither text nor out has changed.
  if (r.ec != std::errc() || !std::isfinite(v) || std::fabs(v) > 3.0e38) return false;
  out = static_cast<float>(v);
  text.remove_prefix(static_cast<std::size_t>(r.ptr - text.data()));
  return true;
}

// Each part is cut, not rounded, and the sign shows only in the letter: -0.5 gives 00:30:00 with
// the negative letter. Zero takes the positive one.
void format_angle(float v, char positive, char negative, char (&out)[24]) {
  const double a = std::fabs(static_cast<double>(v));
  const int degrees = static_cast<int>(a);
  const double f = a - degrees;
  const int minutes = static_cast<int>(f * 60.0);
  const int seconds = static_cast<int>(f * 3600.0 - minutes * 60.0);
  std::snprintf(out, sizeof out, "%02d:%02d:%02d%c", degrees, minutes, seconds,
                v < 0.0f ? negative : positive);
}

}  // namespace

void situation_map::place(float cx, float cy, float hw, float hh) {
  centre_x = cx;
  centre_y = cy;
  half_width = hw;
  half_height = hh;
  // Setting the same zoom again recomputes the scales for the new size.
  set_zoom(zoom);
}

void situation_map::set_zoom(float z) {
  zoom = std::clamp(z, min_zoom, max_zoom);
  // At zoom 1 the world spans three quarters of the map's width and half its height.
  scale_x = zoom * 0.75f * (2.0f * half_width) / 360.0f;
  // With a half height of 0.9 and zoom 1 this is 0.005 units per degree, so 180 degrees of
  // latitude take 0.9 of the 1.8.
  scale_y = zoom * (2.0f * half_height) / 360.0f;
}

void situation_map::geo_of(float ox, float oy, float& longitude, float& latitude) const {
  longitude = centre_longitude + (ox - half_width) / scale_x;
  latitude = centre_latitude + (oy - half_height) / scale_y;
}

void situation_map::point_of(float longitude, float latitude, float& x, float& y) const {
  x = centre_x + (longitude - centre_longitude) * scale_x;
  y = centre_y + (latitude - centre_latitude) * scale_y;
}

void situation_map::zoom_at(float& ox, float& oy, float factor) {
  // The centre must move before set_zoom, while the scales still match the offsets: 0.1 right of
  // the middle at 0.01 units per degree moves it 10 degrees east.
  centre_longitude += (ox - half_width) / scale_x;
  centre_latitude += (oy - half_height) / scale_y;
  set_zoom(zoom * factor);
  ox = half_width;
  oy = half_height;
}

int pick_scenery(const land& l, float longitude, float latitude, int selected, bool double_click) {
  float best = 360.0f;
  int found = 0;
  for (int i = 0; i < l.catalogue_count; ++i) {
    if (!(l.catalogue_west[i] < longitude && longitude < l.catalogue_east[i] &&
          l.catalogue_south[i] < latitude && latitude < l.catalogue_north[i]))
      continue;
    // A span of 0 cannot be beaten by the strict comparison below, so a selected scenery under the
    // point keeps the pick. A double click drops that preference, letting a smaller one inside it
    // win; equal spans go to the earlier entry.
    const float span = i + 1 == selected && !double_click
                           ? 0.0f
                           : std::fabs(l.catalogue_east[i] - l.catalogue_west[i]);
    if (span < best) {
      best = span;
      found = i + 1;
    }
  }
  return found;
}

int find_location(const map_location* locations, int count, float longitude, float latitude,
                  float scale_x, float scale_y) {
  // Dividing by the scale turns window units into degrees: at 0.01 units per degree, 0.02 across
  // is 2 degrees. Zooming in narrows the catch.
  for (int i = 0; i < count; ++i)
    if (std::fabs(locations[i].longitude - longitude) < 0.02f / scale_x &&
        std::fabs(locations[i].latitude - latitude) < 0.025f / scale_y)
      return i + 1;
  return 0;
}

float start_altitude(bool on_ground, bool no_vehicle) {
  if (!on_ground) return 100.0f;
  return no_vehicle ? 1.0f : 0.0f;
}

float start_heading(float heading) {
  // 7.0 becomes about 0.717, and -7.0 about -0.717.
  return std::fmod(heading, two_pi);
}

void format_latitude(float v, char (&out)[24]) {
  format_angle(v, 'N', 'S', out);
}

void format_longitude(float v, char (&out)[24]) {
  format_angle(v, 'E', 'W', out);
}

// out needs room for map_entries items. An entry is stored only once all three numbers are read,
// so an incomplete last triplet is dropped.
int read_locations(std::string_view text, map_location* out) {
  int n = 0;
  map_location l;
  while (n < map_entries && read_number(text, l.longitude) && read_number(text, l.latitude) &&
         read_number(text, l.heading)) {
    if (l.longitude == 0.0f && l.latitude == 0.0f) break;
    out[n++] = l;
  }
  return n;
}

int read_titles(std::string_view text, map_title* out) {
  constexpr std::size_t max_read = 79;
  int n = 0;
  while (n < map_entries && !text.empty()) {
    // Without a newline find returns npos, and the minimum makes the rest of the text the last
    // line.
    const std::size_t end = std::min(text.find('\n'), text.size());
    std::string_view line = text.substr(0, end);
    text.remove_prefix(std::min(end + 1, text.size()));
    if (std::all_of(line.begin(), line.end(), is_blank)) continue;
    map_title t;
    // The numbers are read from this line's view alone, so a short line cannot borrow them from
    // the next.
    if (!read_number(line, t.longitude) || !read_number(line, t.latitude)) break;
    line = line.substr(0, max_read);
    while (!line.empty() && is_blank(line.front())) line.remove_prefix(1);
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
    // At most 39 characters are copied; the zero-filled array supplies the terminator.
    const std::size_t length = std::min(line.size(), sizeof t.text - 1);
    std::memcpy(t.text, line.data(), length);
    out[n++] = t;
  }
  return n;
}
