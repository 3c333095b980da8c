// The vehicle catalogue of the service object: every vehicle folder under "vehicles" with its
// type, size and features, built once at start-up; and the merge of the legacy "boats" and
// "aircraft" folders into "vehicles" that comes first.
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "app/d3d_app.h"
#include "platform/os/files.h"
#include "platform/os/move_file.h"
#include "platform/os/numbers.h"
#include "scene/scene_proxie.h"

namespace {

namespace os = platform::os;

constexpr int max_entries = scene_proxie::catalogue_capacity - 1;
constexpr std::size_t max_line = 120;  // longer lines are cut, the rest skipped
constexpr int max_empty_lines = 100;

// The words a [type] line is tested for, in this order; the first contained wins. Code i + 1.
constexpr const char* type_words[] = {"hang_glider", "para_glider", "ultra_light", "glider",
                                      "airplane",    "trike",       "paraplane",   "autogyro",
                                      "helicopter",  "auto",        "boat",        "sub",
                                      "balloon",     "quad_rotor"};

enum feature_bits : std::uint32_t { has_sails = 1, amphibian = 2, jet = 4, multi_engine = 8 };

bool contains(std::string_view line, std::string_view word) {
  return line.find(word) != std::string_view::npos;
}

int type_code(std::string_view line) {
  for (int i = 0; i < static_cast<int>(std::size(type_words)); ++i) {
    if (contains(line, type_words[i])) return i + 1;
  }
  return 0;
}

float leading_number(std::string_view line) {
  float value = 0.0f;
  os::read_leading_float(line, value);
  return value;
}

// Reads the next line, at most max_line bytes of it; false at the end of the file.
bool next_line(std::FILE* f, std::string& line) {
  line.clear();
  int c = std::getc(f);
  if (c == EOF) return false;
  for (; c != EOF && c != '\n'; c = std::getc(f)) {
    if (line.size() < max_line) line.push_back(static_cast<char>(c));
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

}  // namespace

void scene_proxie::index_vehicles() {
  move_folder("boats", "vehicles");
  move_folder("aircraft", "vehicles");
  catalogue_count = 0;
  std::string line;
  // The listing holds no "." or "..": every entry is a candidate.
  for (const std::string& name : os::find_entries("vehicles\\*", os::entry_kind::directories)) {
    if (catalogue_count >= max_entries) break;
    if (name.size() >= sizeof catalogue_names[0] || name.find_first_of("\\/") != name.npos) {
      app.log("Vehicle folder name refused %s", name.c_str());
      continue;
    }
    std::FILE* f = os::open_file("vehicles\\" + name + "\\vehicle.cfg", "rb");
    if (!f) {
      app.log("No vehicle.cfg in vehicles\\%s", name.c_str());
      continue;
    }
    const int i = catalogue_count;
    catalogue_sizes[i] = 0.0f;
    catalogue_features[i] = 0;
    int type = 0;
    int empty_run = 0;
    while (empty_run < max_empty_lines && next_line(f, line)) {
      if (line.empty()) {
        ++empty_run;
        continue;
      }
      empty_run = 0;
      if (contains(line, "[type]")) {
        type = type_code(line);
      } else if (contains(line, "[boat_length]") || contains(line, "[wing_span]")) {
        catalogue_sizes[i] = leading_number(line);
      } else if (contains(line, "[has_sails]")) {
        if (leading_number(line) > 0.0f) catalogue_features[i] |= has_sails;
      } else if (contains(line, "[engine_type]")) {
        if (contains(line, "amphib")) catalogue_features[i] |= amphibian;
        if (contains(line, "jet")) catalogue_features[i] |= jet;
      } else if (contains(line, "[num_props]")) {
        if (leading_number(line) > 1.0f) catalogue_features[i] |= multi_engine;
      }
    }
    std::fclose(f);
    catalogue_types[i] = type;
    std::snprintf(catalogue_names[i], sizeof catalogue_names[i], "%s", name.c_str());
    ++catalogue_count;
  }
}

void scene_proxie::move_folder(const char* source, const char* destination) {
  os::create_folder(destination);
  const std::string from = std::string(source) + "\\";
  const std::string to = std::string(destination) + "\\";
  for (const std::string& name : os::find_entries(from + "*")) {
    // A link moves as the link itself; only a real folder is merged entry by entry.
    if (os::entry_type_of(from + name) == os::entry_type::folder) {
      move_folder((from + name).c_str(), (to + name).c_str());
    } else {
      os::rename_no_replace(from + name, to + name);
    }
  }
  os::remove_empty_folder(source);
}
