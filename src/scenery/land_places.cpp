// The scenery's small lists beside the object table: the start locations and the map's titles
// ("locations.txt", "titles.txt"), the cargo items the user placed ("abs_cargo.txt") and the
// cargo manifest ("common\manifest.txt", then the scenery's "manifest.txt").
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "app/d3d_app.h"
#include "platform/os/files.h"
#include "platform/os/library.h"
#include "platform/os/numbers.h"
#include "platform/os/replace_file.h"
#include "scene/scene_proxie.h"
#include "scene_graph/mesh.h"
#include "scenery/land.h"
#include "scenery/land_local.h"

namespace {

// Shared limit of the location, title and cargo lists: reading stops at it and additions beyond it
// are not stored.
constexpr std::int32_t max_places = 1024;
constexpr std::int32_t max_manifest = 256;
// About 11 metres of latitude. The records are floats, whose rounding error near 180 degrees is
// below 0.00001, so a place still matches its own stored copy.
constexpr double same_place_degrees = 0.0001;
// Place and manifest files are small; more than this is not read.
constexpr std::size_t max_place_file = 4 * 1024 * 1024;
constexpr const char* geographic_header = "\n// User objects saved in geographic coordinates\n\n";

// A text read as the C library's stream scans read it: words and numbers skipping white space,
// and the rest of a line.
class text_cursor {
 public:
  // Holds a view and no copy: the text must outlive the cursor and the words taken from it, and
  // must not be changed meanwhile.
  explicit text_cursor(std::string_view text) : text_(text) {}

  // Moves past white space, line ends included, so blank lines between records are skipped. A zero
  // byte also counts as the end.
  bool at_end() {
    skip_blanks();
    return at_ >= text_.size() || text_[at_] == '\0';
  }
  std::string_view word() {
    skip_blanks();
    const std::size_t start = at_;
    while (at_ < text_.size() && !blank(text_[at_]) && text_[at_] != '\0') ++at_;
    return text_.substr(start, at_ - start);
  }
  // False at the end or before a token that starts with no finite number.
  bool number(float& out) {
    // The token is consumed even when it is not a number, so a caller cannot read it again as
    // text.
    const std::string_view token = word();
    return !token.empty() && platform::os::read_leading_float(token, out);
  }
  // The rest of the current line, at most `limit` characters, without its line end; a longer
  // line leaves its remainder to be read next, as a line reader of that size does.
  std::string_view rest_of_line(std::size_t limit) {
    // Does not skip leading blanks: after a number it returns what is left of that same line,
    // possibly nothing.
    const std::size_t start = at_;
    while (at_ < text_.size() && at_ - start < limit && text_[at_] != '\n') ++at_;
    std::string_view line = text_.substr(start, at_ - start);
    if (at_ < text_.size() && text_[at_] == '\n') ++at_;
    while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
  }

 private:
  static bool blank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
  void skip_blanks() {
    while (at_ < text_.size() && blank(text_[at_])) ++at_;
  }
  std::string_view text_;
  std::size_t at_ = 0;
};

// Copies at most 39 characters and the terminator into a 40-character field.
template <std::size_t n>
void copy_field(std::string_view text, char (&field)[n]) {
  const std::size_t length = std::min(text.size(), n - 1);
  text.copy(field, length);
  field[length] = '\0';
}

bool near_place(double a_lon, double a_lat, double b_lon, double b_lat) {
  return std::fabs(a_lon - b_lon) < same_place_degrees &&
         std::fabs(a_lat - b_lat) < same_place_degrees;
}

bool append_line(const char* file, const std::string& line) {
  std::FILE* f = platform::os::open_file(scenery_file(file), "ab");
  if (!f) return false;
  const bool written = std::fputs(line.c_str(), f) >= 0;
  // Buffered text may fail to reach the disk only at the close, so both results count. The close
  // is evaluated first so that the file is closed after a failed write too.
  return std::fclose(f) == 0 && written;
}

std::string format_line(const char* format, double a, double b, double c) {
  char line[128];
  std::snprintf(line, sizeof line, format, a, b, c);
  return line;
}

}  // namespace

void land::load_locations() {
  // Without a file a rewrite loses nothing.
  locations_read_whole = true;
  if (proxie.scenery_name[0] == '\0') return;
  std::string text;
  if (platform::os::read_file(scenery_file("locations.txt"), text, max_place_file)) {
    text_cursor in(text);
    bool whole = true;
    while (locations.count < max_places) {
      if (in.at_end()) break;
      float lon = 0.0f, lat = 0.0f, heading = 0.0f;
      // An incomplete or unreadable record ends the reading, and the flag then tells that the list
      // holds less than the file.
      if (!in.number(lon) || !in.number(lat) || !in.number(heading)) {
        whole = false;
        break;
      }
      // A position of exactly 0, 0 is not accepted as a place; it ends the reading like a bad
      // record.
      if (lon == 0.0f && lat == 0.0f) {
        whole = false;
        break;
      }
      locations.records[locations.count++] = {lon, lat, heading};
    }
    // The at_end test catches the other way to stop early: a full list with text still left in the
    // file.
    locations_read_whole = whole && in.at_end();
  }

  // Reuses the same string, which is possible because the cursor over the locations went out of
  // scope with its block.
  if (!platform::os::read_file(scenery_file("titles.txt"), text, max_place_file)) return;
  text_cursor in(text);
  while (titles.count < max_places && !in.at_end()) {
    float lon = 0.0f, lat = 0.0f;
    if (!in.number(lon) || !in.number(lat)) break;
    std::string_view rest = in.rest_of_line(79);
    // Blanks, control characters and bytes beyond ASCII before the text are skipped.
    std::size_t skip = 0;
    while (skip < rest.size() && skip < 80) {
      const unsigned char c = static_cast<unsigned char>(rest[skip]);
      if (c > 32 && c < 128) break;
      ++skip;
    }
    rest.remove_prefix(skip);
    titles.positions[titles.count][0] = lon;
    titles.positions[titles.count][1] = lat;
    copy_field(rest, titles.texts[titles.count]);
    ++titles.count;
  }
}

bool land::add_location(double longitude, double latitude, float heading) {
  // False means one thing, that a place already exists here. True also covers an inactive grid, a
  // full list and a failed write, so it does not prove that the place was stored.
  if (!proxie.scenery_grid_active || locations.count >= max_places) return true;
  for (std::int32_t i = 0; i < locations.count; ++i) {
    const location_record& r = locations.records[i];
    if (near_place(r.longitude, r.latitude, longitude, latitude)) return false;
  }
  // The record joins the list before the file is written, so after a failed write it still exists
  // for this session.
  locations.records[locations.count++] = {static_cast<float>(longitude),
                                          static_cast<float>(latitude), heading};
  if (!append_line("locations.txt", format_line("%8.6f   %8.6f   %5.3f\n", longitude, latitude,
                                                heading))) {
    app.log("Failed to write %s", scenery_file("locations.txt").c_str());
  }
  return true;
}

bool land::add_title(double longitude, double latitude, const char* text) {
  if (!text || !proxie.scenery_grid_active || titles.count >= max_places) return true;
  for (std::int32_t i = 0; i < titles.count; ++i) {
    if (near_place(titles.positions[i][0], titles.positions[i][1], longitude, latitude)) {
      return false;
    }
  }
  titles.positions[titles.count][0] = static_cast<float>(longitude);
  titles.positions[titles.count][1] = static_cast<float>(latitude);
  copy_field(text, titles.texts[titles.count]);
  char line[128];
  // Writes the shortened copy and not the caller's text, so the file and the list agree. The count
  // is raised only afterwards because this line still indexes the new slot.
  std::snprintf(line, sizeof line, "%8.6f   %8.6f   %s\n", longitude, latitude,
                titles.texts[titles.count]);
  ++titles.count;
  if (!append_line("titles.txt", line)) {
    app.log("Failed to write %s", scenery_file("titles.txt").c_str());
  }
  return true;
}

// Rewrites the whole file from the list, so the coordinates come out at float precision, while
// add_location appends the doubles it was given. An empty list gives an empty file.
void land::save_locations() {
  std::string text;
  for (std::int32_t i = 0; i < locations.count; ++i) {
    const location_record& r = locations.records[i];
    text += format_line("%8.6f   %8.6f   %5.3f\n", r.longitude, r.latitude, r.heading);
  }
  const std::string path = scenery_file("locations.txt");
  if (!platform::os::replace_file(path, text)) app.log("Failed to write %s", path.c_str());
}

// --- cargo and manifest ---

void land::load_cargo() {
  // Cargo entries are those the list adds behind this index. The cargo list stores table indices
  // and copies of the names; the scene objects are left to create_objects.
  const std::int32_t first = object_count;
  load_object_list("abs_cargo.txt", 0, 0.0f);
  for (std::int32_t i = first; i < object_count && cargo.count < max_places; ++i) {
    cargo.objects[cargo.count] = i;
    copy_field(objects[i].name, cargo.names[cargo.count]);
    ++cargo.count;
  }
  load_manifest();
}

bool land::save_cargo() {
  const std::string path = scenery_file("abs_cargo.txt");
  if (!proxie.scenery_grid_active || !objects) {
    app.log("%s not written: no georeferenced scenery", path.c_str());
    return false;
  }
  std::string text = object_count > 0 ? geographic_header : "";
  for (std::int32_t i = 0; i < cargo.count; ++i) {
    const object_entry& e = objects[cargo.objects[i]];
    double lon = 0.0, lat = 0.0;
    // The entry's absolute grid position becomes degrees, which is why an active scenery grid is
    // required above.
    grid_to_geo(e.x, e.z, lon, lat);
    // An entry emptied elsewhere is written with the name the cargo list keeps.
    const char* name = e.name[0] ? e.name : cargo.names[i];
    text += format_entry(name, lon, lat, e.y, e.p1, e.p2, e.p3, e.p4);
  }
  if (platform::os::replace_file(path, text)) return true;
  app.log("Failed to write %s", path.c_str());
  return false;
}

void land::add_cargo(const char* model) {
  if (!model || !std::strstr(model, ".x") || !objects || !objects_frame) return;
  if (cargo.count >= max_places || object_count >= object_capacity) return;
  std::string name = model, path;
  // The name has to fit with its terminator; a longer one is refused, since a shortened name would
  // no longer find the file.
  if (name.size() >= sizeof object_entry::name || !proxie.find_file(path, name)) return;
  const platform::math::matrix* eye = proxie.current_camera.world;
  const float x = eye ? eye->m[3][0] : 0.0f, y = eye ? eye->m[3][1] : 0.0f;
  const float z = eye ? eye->m[3][2] : 0.0f;
  float ground = 0.0f;
  height_at(x, z, ground);

  object_entry& e = objects[object_count];
  e = object_entry{};
  copy_field(model, e.name);
  // The table holds absolute positions while the mesh below is placed at the origin-relative ones,
  // so the offset goes into the entry only.
  e.x = x + proxie.origin_offset[0];
  e.z = z + proxie.origin_offset[2];
  // Entries hold the height above the ground, as the lists and the factory read it.
  e.y = y - ground;
  // The heading stays 0 from the reset, but the scales must be 1: build_object applies them when
  // the entry comes back into range.
  e.p2 = e.p3 = e.p4 = 1.0f;
  mesh* m = nullptr;
  if (!platform::os::failed(create_mesh(objects_frame, &m))) {
    m->load(path.c_str());
    m->set_position(x, y, z);
    // If the mesh could not be made, the frame stays null and create_objects builds the entry on a
    // later pass.
    e.frame = m;
  }
  cargo.objects[cargo.count] = object_count;
  copy_field(model, cargo.names[cargo.count]);
  ++cargo.count;
  ++object_count;
}

void land::remove_cargo(std::int32_t i) {
  if (i < 0 || i >= cargo.count) return;
  if (objects) {
    object_entry& e = objects[cargo.objects[i]];
    release_frame(&e.frame);
    // The table entry is emptied and not taken out, because the other cargo items refer to entries
    // by index.
    e.name[0] = '\0';
  }
  // Closes the gap while keeping the order: removing item 1 from the indices 40, 41, 42 leaves 40,
  // 42, and the freed last slot is cleared.
  for (std::int32_t k = i; k + 1 < cargo.count; ++k) {
    cargo.objects[k] = cargo.objects[k + 1];
    std::memcpy(cargo.names[k], cargo.names[k + 1], sizeof cargo.names[k]);
  }
  --cargo.count;
  cargo.objects[cargo.count] = 0;
  std::memset(cargo.names[cargo.count], 0, sizeof cargo.names[cargo.count]);
}

// Starts from an empty table and appends both files, the common one first. A name present in both
// is therefore found with the common weight and description.
void land::load_manifest() {
  manifest = manifest_table{};
  const std::string files[] = {"common\\manifest.txt", scenery_file("manifest.txt")};
  for (const std::string& file : files) {
    if (&file != &files[0] && proxie.scenery_name[0] == '\0') break;
    std::string text;
    if (!platform::os::read_file(file, text, max_place_file)) continue;
    text_cursor in(text);
    while (manifest.count < max_manifest && !in.at_end()) {
      const std::string_view name = in.word();
      float weight = 0.0f;
      // Ends this file only; the scenery's manifest is still read after a bad record in the common
      // one.
      if (!in.number(weight)) break;
      // A record takes two lines: name and weight, then the description. This call discards the
      // rest of the first line, without which the description would come out as that remainder.
      in.rest_of_line(119);
      const std::string_view description = in.rest_of_line(119);
      copy_field(name, manifest.names[manifest.count]);
      copy_field(description, manifest.descriptions[manifest.count]);
      manifest.weights[manifest.count] = weight;
      ++manifest.count;
    }
  }
}

// The result counts from 1 so that 0 can mean not found: a match in the first record gives 1. The
// comparison is exact, including case.
std::int32_t land::find_manifest_name(const char* name) const {
  if (!name) return 0;
  for (std::int32_t i = 0; i < manifest.count; ++i) {
    if (std::strcmp(manifest.names[i], name) == 0) return i + 1;
  }
  return 0;
}

std::int32_t land::cargo_manifest_index(std::int32_t i) const {
  if (i < 0 || i >= cargo.count) return 0;
  // Uses the name the cargo list keeps, so the lookup still works when the table entry has been
  // emptied.
  return find_manifest_name(cargo.names[i]);
}
