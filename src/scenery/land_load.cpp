// Loading a scenery folder into the land: its elevation grid and sea floor, its texture rules
// ("scenery.txt") and the terrain textures made from them, the texture index of every cell
// ("txt.bmp", else made by the rules) and the overhead map picture. Each step shows its loading
// text; a failure is logged and leaves no scenery.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "app/d3d_app.h"
#include "platform/os/files.h"
#include "platform/os/library.h"
#include "platform/os/random.h"
#include "scene/scene_proxie.h"
#include "scenery/land.h"
#include "scenery/scenery_text.h"

namespace {

// The rules file declares its line counts; no more lines than this are read.
constexpr std::int32_t max_declared_lines = 1024;
// A rules file is a few kilobytes; more than this is not read.
constexpr std::size_t max_rules_bytes = 4 * 1024 * 1024;

struct file_closer {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

// At most `limit` bytes of a file; false when it does not open.
bool read_bytes(const std::string& path, std::size_t limit, std::vector<std::uint8_t>& out) {
  const std::unique_ptr<std::FILE, file_closer> f(platform::os::open_file(path, "rb"));
  if (!f) return false;
  out.clear();
  std::uint8_t chunk[65536];
  while (out.size() < limit) {
    const std::size_t got =
        std::fread(chunk, 1, std::min(sizeof chunk, limit - out.size()), f.get());
    if (got == 0) break;
    out.insert(out.end(), chunk, chunk + got);
  }
  return true;
}

// Copies a name into a 40-character field; a longer one is refused (cut, it would name another
// file) and leaves the field empty.
bool store_name(std::string_view name, char (&field)[land::name_size]) {
  if (name.size() >= sizeof field) return false;
  name.copy(field, name.size());
  field[name.size()] = '\0';
  return true;
}

// Whether "scenery\<name>\scenery.txt" exists: that scenery brings its own texture rules.
bool has_own_rules(const char* name) {
  if (!platform::os::is_single_component(name)) return false;
  std::string path = std::string("scenery\\") + name + "\\scenery.txt";
  return app.file_exists(path);
}

}  // namespace

void land::load(const char* name) {
  for (float* p : {switch_check_position, arrays_position}) p[0] = p[1] = p[2] = 0.0f;
  // Far away, so that the first update builds the objects wherever the camera is.
  for (float& p : visible_objects_position) p = 1e6f;
  // The name becomes a folder of the path: one component that fits the service object's field.
  if (!name || !platform::os::is_single_component(name) ||
      std::strlen(name) >= sizeof proxie.scenery_name) {
    app.log("Scenery name refused %s", name ? name : "");
    reset();
    return;
  }
  const bool rebuild =
      !proxie.scenery_loaded || has_own_rules(proxie.scenery_name) || has_own_rules(name);
  // The volume textures stay even when they are rebuilt: making them again overwrites their
  // texels, which spares the device a new allocation of every slice.
  clear(false);
  if (rebuild) release_arrays();  // the new rules bring their own array lines
  std::snprintf(proxie.scenery_name, sizeof proxie.scenery_name, "%s", name);

  proxie.loading_message("Loading Land Elevations");
  if (!read_elevation_grid()) {
    app.log("Failed to load DEM file");
    reset();
    return;
  }
  proxie.loading_message("Applying Water Depth");
  apply_water_depth();

  if (rebuild) {
    if (!load_scenery_txt()) {
      app.log("Failed to load scenery file");
      reset();
      return;
    }
    proxie.loading_message("Loading Land Textures");
    if (!create_volume_textures()) {
      app.log("Failed to create volume textures");
      reset();
      return;
    }
    proxie.loading_message("Loading Dense Textures");
    if (!create_dense_textures()) {
      app.log("Failed to create dense textures");
      reset();
      return;
    }
    if (app.use_bump) {
      proxie.loading_message("Applying Bump");
      apply_bump();
    }
  }
  if (!load_texture_map()) {
    proxie.loading_message("Creating Texture Mapping");
    generate_texture_map();
  }
  attach_grid_to_terrain();
  terrain.init();
  proxie.scenery_loaded = 1;
  proxie.scenery_grid_active = 1;

  proxie.loading_message("Loading Object List");
  load_object_lists();
  load_cargo();
  if (rebuild) load_terrain_arrays();
  // A reading that stopped early would lose the lines after it.
  if (locations_read_whole) {
    save_locations();
  } else {
    app.log("scenery\\%s\\locations.txt kept: read only up to a bad or (0, 0) line", name);
  }

  proxie.loading_message("Loading Map Texture");
  app.release_texture(&proxie.map_picture);
  std::string map = std::string("scenery\\") + name + "\\map.jpg";
  // A missing map is no error; one that is there and does not load is logged.
  if (app.file_exists(map) && !app.load_texture_uncached(map.c_str(), &proxie.map_picture))
    app.log("Failed to load %s", map.c_str());

  // The scenery's radio stations; a scenery without a navaids.txt has none.
  proxie.read_navaids();
}

bool land::load_scenery_txt() {
  std::string path;
  std::string name = "scenery.txt";
  std::vector<std::uint8_t> bytes;
  if (!proxie.find_file(path, name) || !read_bytes(path, max_rules_bytes, bytes)) {
    clear_rules();
    return false;
  }
  read_scenery_txt({reinterpret_cast<const char*>(bytes.data()), bytes.size()}, path.c_str());
  return true;
}

void land::clear_rules() {
  texture_count = array_count = 0;
  std::fill(std::begin(texture_rules), std::end(texture_rules), texture_rule{});
  std::memset(texture_names, 0, sizeof texture_names);
  std::fill(std::begin(array_params), std::end(array_params), terrain_array_params{});
  std::memset(array_names, 0, sizeof array_names);
  std::fill(std::begin(array_bits), std::end(array_bits), 0u);
}

void land::read_scenery_txt(std::string_view text, const char* file) {
  clear_rules();
  token_reader tokens(text);
  const std::int32_t textures = std::clamp(leading_int(tokens.next()), 0, max_declared_lines);
  proxie.terrain_spacing[2] = leading_float(tokens.next());
  texture_size = terrain_texture_edge();
  texture_slices = texture_slices_per_volume;

  bool refused = false;
  // Every declared line is read, so that the arrays follow; only the first of each kind fit.
  for (std::int32_t i = 0; i < textures; ++i) {
    float v[5] = {};
    for (float& f : v) f = leading_float(tokens.next());
    const std::string_view texture = tokens.next();
    if (i >= max_texture_rules) continue;
    const float low = v[2] * spacing, high = v[3] * spacing;
    texture_rules[i] = {v[0], v[1], low * low, high * high, v[4]};
    refused |= !store_name(texture, texture_names[i]);
  }
  texture_count = std::min(textures, max_texture_rules);

  const std::int32_t arrays = std::clamp(leading_int(tokens.next()), 0, max_declared_lines);
  for (std::int32_t i = 0; i < arrays; ++i) {
    float v[4] = {};
    for (float& f : v) f = leading_float(tokens.next());
    const std::uint32_t bits = leading_hex(tokens.next());
    const std::string_view texture = tokens.next();
    if (i >= max_arrays) continue;
    array_params[i] = {v[0], v[1], v[2], v[3]};
    array_bits[i] = bits;
    refused |= !store_name(texture, array_names[i]);
  }
  array_count = std::min(arrays, max_arrays);
  if (refused) app.log("Names of 40 characters or more left out of %s", file);
}

bool land::load_texture_map() {
  const std::string path = std::string("scenery\\") + proxie.scenery_name + "\\txt.bmp";
  const std::size_t cells = static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols);
  // The header, the palette and the shifted rows of the largest bitmap that fits the grid.
  const std::size_t limit = texture_map_pixels + 1 + static_cast<std::size_t>(rows) * (cols + 3u);
  std::vector<std::uint8_t> bytes;
  if (!heights || !read_bytes(path, limit, bytes)) return false;
  if (!texture_map) texture_map = new (std::nothrow) std::uint8_t[cells];
  return texture_map && decode_texture_map(bytes, rows, cols, texture_map);
}

void land::generate_texture_map() {
  const std::size_t cells = static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols);
  if (!heights) return;
  if (!texture_map) texture_map = new (std::nothrow) std::uint8_t[cells];
  if (!texture_map) return;
  float draws[texture_draws];
  for (float& d : draws) {
    d = static_cast<float>(platform::os::random_int()) /
        static_cast<float>(platform::os::random_max);
  }
  ::generate_texture_map(heights, rows, cols, texture_rules, texture_count, draws, texture_map);
}
