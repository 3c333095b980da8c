// Automatic objects: the designers' tile lists, one per terrain texture in tile units, stamped
// onto every texture tile of the grid where the cell under each object carries that texture,
// and written as one geographic list.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "app/d3d_app.h"
#include "platform/os/files.h"
#include "platform/os/numbers.h"
#include "platform/os/replace_file.h"
#include "scene/scene_proxie.h"
#include "scenery/land.h"
#include "scenery/land_local.h"
#include "scenery/scenery_text.h"

namespace {

constexpr std::size_t max_records = 2048;
constexpr std::size_t max_tile_list = 4 * 1024 * 1024;

struct tile_record {
  std::string name;
  float v[7] = {};  // x, z (cells after reading), y, a, b, c, d
  std::int64_t offset = 0;
  bool inside = false;
};

// Which values of a record follow the tile size it was made at: y, a, b, c, d.
struct scale_rule {
  const char* key;
  bool y, a, b, c, d;
};
constexpr scale_rule scale_rules[] = {
    {"[Fire]", false, false, false, false, false},  {"[Smoke]", false, false, false, false, false},
    {"[Light]", false, false, false, false, false},  {"[Thermal]", false, false, false, false, false},
    {"[Path", false, false, true, true, false},       {"[LightArray]", true, true, false, false, false},
    {"[Decal", false, false, false, false, false},   {"[Beam]", false, false, false, false, false},
    {"[Blink]", false, false, false, false, false},  {"array", false, true, false, false, true},
    {"decal", false, false, false, false, false},    {"patch", false, false, true, true, true},
    {"runway", false, false, true, true, true},       {"road", false, false, true, true, false},
    {"track", false, false, true, true, false},       {"group", false, false, true, true, true},
};

void scale_record(tile_record& r, float f) {
  for (const scale_rule& s : scale_rules) {
    if (r.name.find(s.key) == std::string::npos) continue;
    const bool which[5] = {s.y, s.a, s.b, s.c, s.d};
    for (int k = 0; k < 5; ++k) {
      if (which[k]) r.v[2 + k] *= f;
    }
    return;
  }
}

// The records of a tile list and the factor its saved tile size asks for (0: none).
void read_tile_list(std::string_view text, float tile_size, std::vector<tile_record>& out,
                    float& factor) {
  factor = 0.0f;
  std::size_t at = 0;
  while (at < text.size() && text[at] != '\0' && out.size() < max_records) {
    std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(at, end - at);
    at = end + 1;
    if (line.empty() || static_cast<unsigned char>(line[0]) < 'A') {
      const std::size_t key = line.substr(0, 119).find("tile size =");
      float saved = 0.0f;
      if (key != std::string_view::npos &&
          platform::os::read_leading_float(line.substr(key + 11), saved) && saved > 100.0f) {
        factor = tile_size / saved;
        if (std::fabs(factor - 1.0f) < 0.01f) factor = 0.0f;
      }
      continue;
    }
    token_reader tokens(line);
    tile_record r;
    r.name = tokens.next();
    for (float& v : r.v) {
      // A record that ends early ends the list.
      if (!platform::os::read_leading_float(tokens.next(), v)) return;
    }
    out.push_back(std::move(r));
  }
}

}  // namespace

void land::generate_auto_objects(const char* file) {
  if (!file || !texture_map || cols <= 0 || rows <= 0) return;
  constexpr std::int32_t p = terrain::cells_per_tile;
  const std::int64_t cells = static_cast<std::int64_t>(rows) * cols;
  std::string out;
  std::vector<tile_record> records;
  for (std::int32_t t = 0; t < texture_count; ++t) {
    const std::string texture(texture_names[t], strnlen(texture_names[t], name_size));
    const std::size_t dot = texture.find('.');
    if (dot == std::string::npos) continue;
    std::string list = texture.substr(0, dot) + ".txt", path, bytes;
    if (!proxie.find_file(path, list) || !platform::os::read_file(path, bytes, max_tile_list)) {
      continue;
    }
    out += "\n// Automatic objects for " + texture + "\n\n";
    records.clear();
    float factor = 0.0f;
    read_tile_list(bytes, terrain.tile_size, records, factor);
    for (tile_record& r : records) {
      r.v[0] *= static_cast<float>(p);
      r.v[1] *= static_cast<float>(p);
      // A record far outside its tile would name cells of no tile (and overflow the offset).
      r.inside = std::fabs(r.v[0]) < 1e6f && std::fabs(r.v[1]) < 1e6f;
      if (r.inside) {
        r.offset = static_cast<std::int64_t>(r.v[1]) * cols + static_cast<std::int64_t>(r.v[0]);
      }
      if (factor != 0.0f) scale_record(r, factor);
    }
    for (std::int32_t tz = 0; tz < rows - p; tz += p) {
      for (std::int32_t tx = 0; tx < cols - p; tx += p) {
        for (const tile_record& r : records) {
          if (!r.inside) continue;
          const std::int64_t cell = static_cast<std::int64_t>(tz) * cols + tx + r.offset;
          if (cell < 0 || cell >= cells || texture_map[cell] != t) continue;
          double lon = 0.0, lat = 0.0;
          grid_to_geo((static_cast<float>(tx) + r.v[0]) * spacing,
                      (static_cast<float>(tz) + r.v[1]) * spacing, lon, lat);
          out += format_entry(r.name.c_str(), lon, lat, r.v[2], r.v[3], r.v[4], r.v[5], r.v[6]);
        }
      }
    }
  }
  const std::string target = scenery_file(file);
  if (!platform::os::replace_file(target, out)) app.log("Failed to write %s", target.c_str());
}
