// Reading the scenery's object lists into the object table: one entry a line, a name and seven
// numbers, with includes of other lists placed, turned and scaled by their include line, and the
// runways, places and lights the map and the GPS show recorded on the way.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/d3d_app.h"
#include "platform/os/files.h"
#include "platform/os/library.h"
#include "platform/os/numbers.h"
#include "platform/os/paths.h"
#include "scene/scene_proxie.h"
#include "scenery/blinker.h"
#include "scenery/land.h"
#include "scenery/scenery_text.h"

namespace {

constexpr std::int32_t max_include_depth = 6;
// "abs_" includes restart the depth count; this bounds the reads in progress instead.
constexpr std::int32_t max_nested_lists = 16;
constexpr std::size_t max_line_length = 255;
constexpr float quarter_turn = 1.5707964f;
constexpr double same_place_degrees = 0.0001;

struct file_closer {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

// The lines of a list file, read in chunks. A line ends at its newline or at the end of the
// file; a zero byte where a line starts, or a line longer than max_line_length, ends the file.
class list_lines {
 public:
  explicit list_lines(std::FILE* f) : file_(f) {}

  bool next(std::string& line) {
    line.clear();
    if (!fill() || buffer_[at_] == '\0') return false;
    for (;;) {
      const char* start = buffer_ + at_;
      const char* newline = static_cast<const char*>(std::memchr(start, '\n', size_ - at_));
      const std::size_t take = newline ? static_cast<std::size_t>(newline - start) : size_ - at_;
      line.append(start, take);
      at_ += take;
      if (line.size() > max_line_length) return false;
      if (newline) {
        ++at_;
        break;
      }
      if (!fill()) break;  // a last line without its newline
    }
    // A zero byte inside a line ends it, as it ends a C string.
    line.resize(std::strlen(line.c_str()));
    return true;
  }

 private:
  bool fill() {
    if (at_ < size_) return true;
    at_ = 0;
    size_ = std::fread(buffer_, 1, sizeof buffer_, file_);
    return size_ > 0;
  }
  std::FILE* file_;
  char buffer_[65536];
  std::size_t at_ = 0, size_ = 0;
};

bool contains(std::string_view s, std::string_view part) {
  return s.find(part) != std::string_view::npos;
}

// How an entry of a relative list follows its include line: the heading turned with the
// include's (+1), against it (-1) or kept (0); which of b, c, d take the include's scales; and
// whether y is scaled once more by the horizontal scale. The first row whose key the name holds
// applies; names matching none take the last row.
struct include_rule {
  const char* key;
  std::int8_t heading;
  bool scale_b, scale_c, scale_d, lift_by_b;
};
constexpr include_rule include_rules[] = {
    {"[Fire]", 0, false, false, false, false},   {"[Smoke]", 0, false, false, false, false},
    {"[Thermal]", 0, false, false, false, false}, {"[Light]", 0, false, false, false, false},
    {"[Path", 1, true, true, true, false},        {"[LightArray]", 0, false, false, false, true},
    {"[Decal", 0, false, false, false, false},   {"[Blink]", 0, false, false, false, false},
    {"[Beam]", 0, false, false, false, false},   {"array", 0, true, true, true, false},
    {"decal", 0, false, true, true, false},       {"patch", -1, true, true, true, false},
    {"runway", -1, true, true, true, false},      {"road", 1, true, true, false, false},
    {"track", 1, true, true, false, false},       {"group", -1, true, true, true, false},
    {"anim", -1, true, false, false, false},      {"", -1, true, true, true, false},
};

const include_rule& rule_for(std::string_view name) {
  for (const include_rule& r : include_rules) {
    if (contains(name, r.key)) return r;
  }
  return include_rules[std::size(include_rules) - 1];
}

// The low byte of a colour channel written as a number.
std::uint32_t channel(float v) {
  if (!(std::fabs(v) < 2147483647.0f)) return 0;
  return static_cast<std::uint32_t>(static_cast<std::int32_t>(v)) & 255u;
}

constexpr std::uint32_t decal_red = 0x7FFF0000u, decal_green = 0x7F00FF00u;
constexpr std::uint32_t beam_colour = 0x80FFFFFFu;

}  // namespace

bool land::load_object_list(const char* list, std::int32_t depth, float density) {
  if (depth > max_include_depth || !list || !objects) return false;
  if (list_nesting >= max_nested_lists) {
    app.log("Object list %s nested too deep, ignored", list);
    return false;
  }
  const std::uint8_t auto_list = contains(list, "auto") ? 1 : 0;
  list_is_auto = auto_list;
  // The include line just read lies in the slot at the current count.
  object_entry include{};
  if (depth == 0) {
    imported_scenery = 0;
  } else {
    include = objects[object_count];
  }
  if (!platform::os::is_content_reference(list) || proxie.scenery_name[0] == '\0') return false;
  const std::string path = std::string("scenery\\") + proxie.scenery_name + "\\" + list;
  const std::unique_ptr<std::FILE, file_closer> file(platform::os::open_file(path, "rb"));
  if (!file) return false;

  ++list_nesting;
  const bool long_name_was_logged = long_name_logged;
  long_name_logged = false;
  // The scenery's own automatic list numbers its entry lines, for its rewrite.
  const bool numbered = list_nesting == 1 && entry_prefix.empty() &&
                        std::strcmp(list, "auto_objects.txt") == 0;
  std::int32_t entry_line = 0;
  bool effect_refused = false;  // logged once for the list
  const float cos_a = std::cos(include.p1), sin_a = std::sin(include.p1);
  list_lines lines(file.get());
  std::string line;
  while (object_count < object_capacity && lines.next(line)) {
    if (static_cast<unsigned char>(line.c_str()[0]) < 'A') {
      if (contains(line, "Imported Scenery")) imported_scenery = 1;
      continue;
    }
    ++entry_line;
    token_reader tokens(line);
    std::string name(tokens.next());
    float v[7];
    bool out_of_range = false;  // a number no float holds, read as 0
    for (float& f : v) {
      const std::string_view token = tokens.next();
      out_of_range = out_of_range || platform::os::names_non_finite(token);
      f = leading_float(token);
    }
    if (name.find_first_of("[]") == std::string::npos) {
      for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    const bool is_file = name.find('.') != std::string::npos;
    const std::string_view prefix = is_file ? std::string_view(entry_prefix) : std::string_view();
    if (prefix.size() + name.size() >= sizeof object_entry::name) {
      if (!long_name_logged) app.log("Object names over 39 characters refused in %s", list);
      long_name_logged = true;
      continue;
    }

    object_entry& e = objects[object_count];
    e = object_entry{};
    prefix.copy(e.name, prefix.size());
    name.copy(e.name + prefix.size(), name.size());
    e.x = v[0];
    e.z = v[1];
    e.y = v[2];
    e.p1 = v[3];
    e.p2 = v[4];
    e.p3 = v[5];
    e.p4 = v[6];
    e.automatic = list_is_auto;
    if (numbered) e.list_line = entry_line;
    if (depth == 0) {
      e.longitude = e.x;
      e.latitude = e.z;
      geo_to_grid(e.longitude, e.latitude, e.x, e.z);
      if (imported_scenery) {
        float ground = 0.0f;
        height_at(e.x - proxie.origin_offset[0], e.z - proxie.origin_offset[2], ground);
        e.y -= std::min(ground + proxie.origin_offset[1], 0.0f);
      }
    } else {
      const float x = v[0], z = v[1];
      e.x = include.x + include.p2 * (x * cos_a - z * sin_a);
      e.z = include.z + include.p2 * (x * sin_a + z * cos_a);
      e.y = include.y + include.p3 * e.y;
      const include_rule& r = rule_for(name);
      e.p1 += static_cast<float>(r.heading) * include.p1;
      if (r.scale_b) e.p2 *= include.p2;
      if (r.scale_c) e.p3 *= include.p3;
      if (r.scale_d) e.p4 *= include.p4;
      if (r.lift_by_b) e.y *= include.p2;
    }

    // A fire, smoke column or thermal placed, sized or coloured by numbers no float holds is not
    // made.
    if ((name == "[Fire]" || name == "[Smoke]" || name == "[Thermal]") && out_of_range) {
      if (!effect_refused) {
        app.log("Fire, smoke and thermal values out of range refused in %s", list);
      }
      effect_refused = true;
      e = object_entry{};
      continue;
    }

    if (contains(name, ".txt")) {
      if (!platform::os::is_single_component(name)) {
        app.log("Object list include %s refused", name.c_str());
        continue;
      }
      load_object_list(name.c_str(), contains(name, "abs_") ? 0 : depth + 1, density);
      list_is_auto = auto_list;
      continue;
    }

    double longitude = e.longitude, latitude = e.latitude;
    const bool runway = contains(name, "runway");
    const bool blink = contains(name, "[Blink]"), decal = contains(name, "[Decal]");
    const bool beam = contains(name, "[Beam]"), definition = contains(name, ".def");
    if (runway || blink || decal || beam || definition) grid_to_geo(e.x, e.z, longitude, latitude);
    if (runway && runways.count < 1024) {
      runways.records[runways.count++] = {static_cast<float>(longitude),
                                          static_cast<float>(latitude), e.p1, 100.0f * e.p2};
      bool known = false;
      for (std::int32_t i = 0; i < locations.count && !known; ++i) {
        known = std::fabs(locations.records[i].longitude - longitude) < same_place_degrees &&
                std::fabs(locations.records[i].latitude - latitude) < same_place_degrees;
      }
      if (!known && locations.count < 1024) {
        locations.records[locations.count++] = {static_cast<float>(longitude),
                                                static_cast<float>(latitude),
                                                e.p1 + quarter_turn};
      }
    }
    if ((blink || decal || beam || definition) && lights.count < 8191) {
      std::uint32_t colour =
          0x7F000000u + (channel(e.p2) << 16) + (channel(e.p3) << 8) + channel(e.p4);
      if (beam) {
        colour = beam_colour;
      } else if (definition && !blink && !decal) {
        blinker::read_light_color(name.c_str(), colour);
      }
      if (!decal || colour == decal_red || colour == decal_green) {
        lights.records[lights.count++] = {static_cast<float>(longitude),
                                          static_cast<float>(latitude), colour};
      }
    }

    if (list_is_auto) {
      density += proxie.objects_density;
      if (density <= 0.0f) continue;  // thinned: the slot is reused
      density -= 1.0f;
    }
    ++object_count;
  }
  long_name_logged = long_name_was_logged;
  --list_nesting;
  return true;
}

void land::load_object_lists() {
  load_locations();
  if (app.use_auto_obj && proxie.scenery_loaded) {
    constexpr const char* automatic = "auto_objects.txt";
    if (!load_object_list(automatic, 0, 0.0f)) {
      generate_auto_objects(automatic);
      load_object_list(automatic, 0, 0.0f);
    }
    load_object_lists_in_folders(automatic);
  }
  load_object_list("objects.txt", 0, 0.0f);
  load_object_lists_in_folders("objects.txt");
  clear_objects_near_runways();
}

void land::load_object_lists_in_folders(const char* list) {
  const std::string scenery = proxie.scenery_name;
  if (!platform::os::is_single_component(scenery)) return;
  const std::vector<std::string> folders = platform::os::find_entries(
      std::string("scenery\\") + scenery + "\\*", platform::os::entry_kind::directories);
  for (const std::string& folder : folders) {
    if (folder == "." || folder == ".." || !contains(folder, "_")) continue;
    const std::string inner = scenery + "\\" + folder;
    if (inner.size() >= sizeof proxie.scenery_name) {
      app.log("Scenery folder %s skipped: name too long", folder.c_str());
      continue;
    }
    std::snprintf(proxie.scenery_name, sizeof proxie.scenery_name, "%s", inner.c_str());
    entry_prefix = folder + "\\";
    load_object_list(list, 0, 0.0f);
    entry_prefix.clear();
  }
  std::snprintf(proxie.scenery_name, sizeof proxie.scenery_name, "%s", scenery.c_str());
}
