// The scenery catalogue, made at start-up from the folders under "scenery" with the bounds
// their headers give, and the automatic switch to the smallest catalogued scenery holding the
// camera as it moves.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/d3d_app.h"
#include "app/gui.h"
#include "platform/os/files.h"
#include "platform/os/text.h"
#include "scene/scene_proxie.h"
#include "scenery/land.h"
#include "scenery/scenery_text.h"

namespace {

namespace os = platform::os;

// The header's lines are read as the run-time library's line reader does with a 120-byte
// buffer: at most 119 characters a line, a longer line reading as several.
constexpr std::size_t header_line_chars = 119;
constexpr int header_lines = 7;

// The names matching the pattern, in the order of a case-blind folder listing.
std::vector<std::string> listed(const std::string& pattern, os::entry_kind kind) {
  std::vector<std::string> names = os::find_entries(pattern, kind);
  std::stable_sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    return os::less_no_case(a, b);
  });
  return names;
}

// West, south, east and north: the numbers after the first "=" of the header's lines 4 to 7
// (0 where a line has none, or the file does not open).
void header_bounds(const std::string& path, float bounds[4]) {
  std::fill(bounds, bounds + 4, 0.0f);
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(os::open_file(path, "rb"), std::fclose);
  if (!f) return;
  char text[header_lines * (header_line_chars + 1)] = {};
  const std::size_t size = std::fread(text, 1, sizeof text, f.get());
  std::string_view rest(text, size);
  for (int line = 1; line <= header_lines && !rest.empty(); ++line) {
    std::size_t end = std::min(rest.find('\n'), header_line_chars - 1);
    end = std::min(end + 1, rest.size());
    const std::string_view this_line = rest.substr(0, end);
    rest.remove_prefix(end);
    const std::size_t equals = this_line.find('=');
    if (line < 4 || equals == std::string_view::npos) continue;
    token_reader tokens(this_line.substr(equals + 1));
    bounds[line - 4] = leading_float(tokens.next());
  }
}

float span(const land& l, std::int32_t i) {
  return l.catalogue_east[i] - l.catalogue_west[i];
}

void swap_entries(land& l, std::int32_t a, std::int32_t b) {
  std::swap(l.catalogue_names[a], l.catalogue_names[b]);
  std::swap(l.catalogue_west[a], l.catalogue_west[b]);
  std::swap(l.catalogue_south[a], l.catalogue_south[b]);
  std::swap(l.catalogue_east[a], l.catalogue_east[b]);
  std::swap(l.catalogue_north[a], l.catalogue_north[b]);
}

}  // namespace

void land::scan_sceneries() {
  catalogue_count = 0;
  std::memset(catalogue_names, 0, sizeof catalogue_names);
  for (float* bound : {catalogue_west, catalogue_south, catalogue_east, catalogue_north}) {
    std::fill(bound, bound + catalogue_capacity, 0.0f);
  }
  for (const std::string& folder : listed("scenery\\*", os::entry_kind::directories)) {
    if (catalogue_count == catalogue_capacity) break;
    if (folder.size() >= static_cast<std::size_t>(name_size)) {
      app.log("Scenery folder name too long %s", folder.c_str());
      continue;
    }
    const std::string base = "scenery\\" + folder + "\\";
    const std::vector<std::string> headers = listed(base + "*.hdr", os::entry_kind::files);
    if (headers.empty() || listed(base + "*.bin", os::entry_kind::files).empty()) continue;
    float bounds[4];
    header_bounds(base + headers.front(), bounds);
    const std::int32_t i = catalogue_count++;
    folder.copy(catalogue_names[i], folder.size());
    catalogue_west[i] = bounds[0];
    catalogue_south[i] = bounds[1];
    catalogue_east[i] = bounds[2];
    catalogue_north[i] = bounds[3];
  }
  // Largest span first; entries of equal span keep their order.
  for (bool swapped = true; swapped;) {
    swapped = false;
    for (std::int32_t i = 1; i < catalogue_count; ++i) {
      if (span(*this, i) > span(*this, i - 1)) {
        swap_entries(*this, i, i - 1);
        swapped = true;
      }
    }
  }
}

void land::auto_switch_scenery() {
  const double lon = proxie.camera_east, lat = proxie.camera_north;
  // Still inside the loaded scenery: without the scan for smaller ones there is nothing to do.
  if (!app.use_scn_scan && proxie.scenery_loaded && grid_west < lon && lon < grid_east &&
      grid_south < lat && lat < grid_north) {
    return;
  }
  std::int32_t best = -1;
  float best_span = 360.0f;
  for (std::int32_t i = 0; i < catalogue_count; ++i) {
    if (catalogue_west[i] < lon && lon < catalogue_east[i] && catalogue_south[i] < lat &&
        lat < catalogue_north[i] && span(*this, i) < best_span) {
      best = i;
      best_span = span(*this, i);
    }
  }
  if (best < 0) {
    if (proxie.scenery_loaded) reset();
    return;
  }
  if (std::strncmp(catalogue_names[best], proxie.scenery_name, name_size) == 0) return;

  proxie.run_scenery_loader(catalogue_names[best]);
  // A failed load leaves no grid to seat the origin in: it stays where it was.
  if (!proxie.scenery_loaded) return;

  // The origin moves so that the camera keeps its geographic position in the new grid.
  const platform::math::matrix* eye = proxie.current_camera.world;
  const double cx = eye ? eye->m[3][0] : 0.0, cz = eye ? eye->m[3][2] : 0.0;
  double x = 0.0, z = 0.0;
  grid_from_geo(lon, lat, x, z);
  proxie.origin_offset[0] = static_cast<float>(x - cx);
  proxie.origin_offset[2] = static_cast<float>(z - cz);
  terrain.reset_origin();
}
