// Writing the scene's live objects back into object lists, for the scenery designer: each
// object mapped back to the line that would make it again, and the lists in geographic,
// camera-relative or tile units. Also the rewrite of the automatic list without the entries
// removed since it was read. Every file is written whole beside its target and renamed over it.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "app/d3d_app.h"
#include "platform/math/math.h"
#include "platform/os/files.h"
#include "platform/os/library.h"
#include "platform/os/paths.h"
#include "platform/os/replace_file.h"
#include "scene/scene_proxie.h"
#include "scene_graph/light.h"
#include "scene_graph/shierarchy.h"
#include "scene_graph/visual.h"
#include "scenery/array.h"
#include "scenery/decal.h"
#include "scenery/land.h"
#include "scenery/land_local.h"

namespace {

namespace math = platform::math;

// Every line here is blank or starts with "/", both below 'A', so load_object_list skips them as
// comments.
constexpr const char* geographic_header = "\n// User objects saved in geographic coordinates\n\n";
constexpr std::size_t max_line_length = 255;

// In these row-vector matrices, the length of one of the first three rows is the scale along that
// axis, whatever the rotation.
float row_length(const math::matrix& m, int row) {
  return math::length(matrix_row(m, row));
}

// The search resumes behind the inserted text, so a replacement that contains the searched text
// cannot loop forever. A match formed by the replacement itself stays: "_n." to "." turns
// "a_n_n.x" into "a_n.x".
void replace_all(std::string& s, const char* from, const char* to) {
  for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at)) {
    s.replace(at, std::strlen(from), to);
    at += std::strlen(to);
  }
}

// The list name of a light-mode billboard's colour (0..1 channels).
const char* decal_light_name(const platform::gfx::color_value& c) {
  if (c.r > 0.9f && c.g > 0.9f && c.b > 0.9f) return "[DecalWhite]";
  if (c.r > 0.9f && c.g < 0.1f && c.b < 0.1f) return "[DecalRed]";
  if (c.r < 0.1f && c.g > 0.9f && c.b < 0.1f) return "[DecalGreen]";
  if (c.r < 0.1f && c.g < 0.1f && c.b > 0.9f) return "[DecalBlue]";
  // A colour between the thresholds keeps the general name; its channels are in the line's numbers
  // anyway.
  return "[Decal]";
}

// The flags win over the colour, and white is tested before the single channels because it would
// pass as red. Yellow (1, 1, 0) becomes "[PathRed]". Null means no list name fits and the frame's
// own name stays.
const char* path_light_name(const array& a) {
  const platform::gfx::color_value& c = a.material.diffuse;
  if (a.glide_slope) return "[PathVASI]";
  if (a.strobe) return "[PathStrobe]";
  if (c.r > 0.9f && c.g > 0.9f && c.b > 0.9f) return "[PathWhite]";
  if (c.r > 0.9f) return "[PathRed]";
  if (c.g > 0.9f) return "[PathGreen]";
  if (c.b > 0.9f) return "[PathBlue]";
  return nullptr;
}

// The live objects the writers save: the direct children of the three roots in order, less
// those of automatic lists and those the program made itself.
template <class visit>
void for_each_live_object(const land& l, visit&& f) {
  for (frame* root : {l.objects_frame, l.transps_frame, l.visuals_frame}) {
    if (!root) continue;
    for (std::int32_t i = 0; i < root->child_count; ++i) {
      frame* o = root->children[i];
      if (!o->from_auto_list && !o->generated) f(o);
    }
  }
}

// With a selection only the selected objects, without one all.
bool chosen(const frame* f) {
  // This relies on selection_count agreeing with the selected flags: at a count of 0 the right
  // side is false, so the unselected objects pass.
  return (f->selected != 0) == (proxie.selection_count > 0);
}

// The path a writer's file name makes: "scenery\<scenery>\<prefix><name>", or the name as given
// when it holds a folder, which must then be one folder inside the scenery's. Empty when refused.
std::string writer_path(const char* prefix, const char* file) {
  if (!file || !platform::os::is_content_reference(file)) return {};
  const std::string name = file;
  const std::size_t slash = name.find('\\');
  if (slash == std::string::npos) {
    if (!platform::os::is_single_component(name)) return {};
    return scenery_file(prefix + name);
  }
  // One folder is the limit, so a second backslash or a forward slash is refused. A name with a
  // folder also gets no prefix.
  if (name.find('\\', slash + 1) != std::string::npos || name.find('/') != std::string::npos) {
    return {};
  }
  const std::string path = scenery_file(name);
  // The folder, once links are followed, must lie right inside the scenery's.
  namespace fs = std::filesystem;
  // With an error code a file system failure refuses the name instead of throwing.
  std::error_code error;
  const fs::path scenery = fs::weakly_canonical(
      fs::absolute(platform::os::native_path(std::string("scenery\\") + proxie.scenery_name),
                   error),
      error);
  if (error) return {};
  // weakly_canonical also accepts a folder that does not exist yet. For "..\x.txt" the folder
  // resolves to the scenery's parent, whose own parent is not the scenery, so it is refused.
  const fs::path folder = fs::weakly_canonical(
      fs::absolute(platform::os::native_path(scenery_file(name.substr(0, slash))), error), error);
  if (error || folder.parent_path() != scenery) return {};
  return path;
}

bool write_list(const std::string& path, const std::string& text) {
  if (path.empty()) return false;
  if (platform::os::replace_file(path, text)) return true;
  app.log("Failed to write %s", path.c_str());
  return false;
}

// The writers call this first, since their positions go through the land's geographic conversion;
// load() sets the grid flag only once the elevations and terrain are in place.
bool georeferenced(const char* what) {
  if (proxie.scenery_grid_active && proxie.scenery_name[0]) return true;
  app.log("%s not written: no georeferenced scenery", what);
  return false;
}

}  // namespace

// The order is x, z, y, as load_object_list reads it. x and z are doubles because they may be
// degrees: six decimals of a degree are about 0.11 m at the equator, finer than a float holds at
// large longitudes.
std::string format_entry(const char* name, double x, double z, float y, float a, float b, float c,
                         float d) {
  char line[max_line_length + 256];
  std::snprintf(line, sizeof line, "%s\t%f\t%f\t%f\t%f\t%f\t%f\t%f\n", name, x, z,
                static_cast<double>(y), static_cast<double>(a), static_cast<double>(b),
                static_cast<double>(c), static_cast<double>(d));
  return line;
}

// The scenery name is taken at the time of the call, and the file name is not checked here;
// writer_path checks names given by a caller first.
std::string scenery_file(const std::string& name) {
  return std::string("scenery\\") + proxie.scenery_name + "\\" + name;
}

// The reverse of load_object_list: fills the position in all three units, so each writer picks its
// pair, then the five numbers in the meaning the object's kind gives them. A null frame leaves the
// line cleared.
void land::frame_to_entry(frame* f, object_line& out) const {
  out = object_line{};
  if (!f) return;
  std::string name = f->name;
  const std::size_t slash = name.rfind('\\');
  if (slash != std::string::npos) name.erase(0, slash + 1);
  // The list holds the plain name: "house_n.x" is written as "house.x".
  replace_all(name, "_n.", ".");
  if (f->kind == kind_mesh) replace_all(name, "_b.", ".");

  const math::vector3 p = f->world_position();
  out.x = p.x;
  out.z = p.z;
  local_to_geo(p.x, p.z, out.longitude, out.latitude);
  // Row 3 of the matrix is the camera's position; without a camera the offsets are taken from the
  // local origin.
  const platform::math::matrix* eye = proxie.current_camera.world;
  out.relative_x = p.x - (eye ? eye->m[3][0] : 0.0f);
  out.relative_z = p.z - (eye ? eye->m[3][2] : 0.0f);
  const float tile = terrain.tile_size;
  // The position within its tile, as a fraction. With a tile of 1000 and an origin of 2300, v =
  // 450 gives (450 - 300) / 1000 = 0.15. std::fmod keeps the sign of its dividend, so 25 whole
  // tiles are added first: v = -450 gives -0.75 + 25 = 24.25, thus 0.25.
  const auto tile_units = [tile](float v, float origin) {
    if (!(tile > 0.0f)) return 0.0f;
    return std::fmod((v - std::fmod(origin, tile)) / tile + 25.0f, 1.0f);
  };
  out.tile_x = tile_units(p.x, proxie.terrain_origin[0]);
  out.tile_z = tile_units(p.z, proxie.terrain_origin[2]);
  float ground = 0.0f;
  height_at(p.x, p.z, ground);
  const float above = p.y - ground;
  // The heading comes from the object's z axis in the world: 0 along +z, a quarter turn along +x.
  // The scales below come from the local matrix instead.
  const float heading = std::atan2(f->world.m[2][0], f->world.m[2][2]);
  const float sx = row_length(f->local, 0), sy = row_length(f->local, 1),
              sz = row_length(f->local, 2);
  const auto set = [&out](float y, float a, float b, float c, float d) {
    out.y = y;
    out.a = a;
    out.b = b;
    out.c = c;
    out.d = d;
  };

  switch (f->kind) {
    case kind_array: {
      const array& a = *static_cast<const array*>(f);
      const platform::gfx::color_value& c = a.material.diffuse;
      // A light array that is no line stores its radius where others store the height, which is
      // why the reader's "[LightArray]" rule scales y by the include's horizontal scale.
      if (a.line) {
        set(above, a.line_params[0], a.line_params[1], a.line_params[2], a.quad_width);
        if (a.lights) {
          if (const char* n = path_light_name(a)) name = n;
        }
      } else if (a.lights) {
        set(a.array_radius, static_cast<float>(a.count), c.r * 255.0f, c.g * 255.0f,
            c.b * 255.0f);
        name = "[LightArray]";
      } else {
        set(above, static_cast<float>(a.count), a.quad_width, a.quad_height, a.array_radius);
      }
      break;
    }
    case kind_decal: {
      const decal& d = *static_cast<const decal*>(f);
      const platform::gfx::color_value& c = d.material.diffuse;
      // Channels of 0..1 are written as 0..255, the range the reader packs into a light's colour.
      if (d.light) {
        set(above, d.quad_width, c.r * 255.0f, c.g * 255.0f, c.b * 255.0f);
        name = d.blink ? "[Blink]" : decal_light_name(c);
      } else {
        set(above, 0.0f, d.quad_width, d.quad_height, 1.0f);
      }
      break;
    }
    case kind_visual: {
      const visual& v = *static_cast<const visual*>(f);
      const float* k = v.builder_params;
      // Laid visuals get back the numbers they were built from, not a heading and scales measured
      // from the matrix; kind 3 brings its own y as well.
      if (v.laid == 3) {
        set(k[4], k[0], k[1], k[2], k[3]);
      } else if (v.laid == 2) {
        set(above, k[0], k[1], k[2], k[3]);
      } else {
        set(above, heading, sx, sy, sz);
      }
      break;
    }
    case kind_shierarchy: {
      // One scale only: the last two numbers are a rate and a distance, and the reader's "anim"
      // rule likewise scales just the first.
      const SHierarchy& s = *static_cast<const SHierarchy*>(f);
      set(above, heading, sx, s.anim_rate, s.trigger_distance);
      break;
    }
    case kind_light: {
      const light& l = *static_cast<const light*>(f);
      // Undoes the factor applied to the colour: 100 at a factor of 0.5 is written as 200. A zero
      // factor writes black instead of dividing by zero.
      const float k = l.diffuse_factor != 0.0f ? 1.0f / l.diffuse_factor : 0.0f;
      set(above, l.d3d_light.range, l.d3d_light.diffuse.r * k, l.d3d_light.diffuse.g * k,
          l.d3d_light.diffuse.b * k);
      name = "[Light]";
      break;
    }
    case kind_floater: {
      // A floater's height counts from the water, not the ground; the tide is brought into local
      // coordinates first. Its scales are on the model, its first child.
      const float water = proxie.tide_alt - proxie.origin_offset[1];
      const frame* model = f->child_count > 0 ? f->children[0] : f;
      set(p.y - water, heading, row_length(model->local, 0), row_length(model->local, 1),
          row_length(model->local, 2));
      break;
    }
    default:
      set(above, heading, sx, sy, sz);
      if (name.find("beam.x") != std::string::npos) name = "[Beam]";
      break;
  }
  std::snprintf(out.name, sizeof out.name, "%s", name.c_str());
}

// Two passes make the list: table entries without a frame, then the live objects. Included lists
// come back as the separate entries they made, not as their include line.
bool land::save_objects() {
  if (!georeferenced("objects.txt") || !objects) return false;
  std::string text = object_count > 0 ? geographic_header : "";
  for (std::int32_t i = 0; i < object_count; ++i) {
    const object_entry& e = objects[i];
    // An entry with a frame is left to the second pass, which would otherwise write it twice; an
    // empty name marks a removed entry.
    if (e.name[0] == '\0' || e.frame || e.automatic) continue;
    double lon = 0.0, lat = 0.0;
    grid_to_geo(e.x, e.z, lon, lat);
    text += format_entry(e.name, lon, lat, e.y, e.p1, e.p2, e.p3, e.p4);
  }
  for_each_live_object(*this, [&](frame* o) {
    object_line l;
    frame_to_entry(o, l);
    text += format_entry(l.name, l.longitude, l.latitude, l.y, l.a, l.b, l.c, l.d);
  });
  return write_list(scenery_file("objects.txt"), text);
}

// The "abs_" prefix matters on reading: an include with it in its name restarts at depth 0, where
// the first two numbers are longitude and latitude.
bool land::save_objects_geo(const char* file) {
  if (!georeferenced("abs_ list")) return false;
  const std::string path = writer_path("abs_", file);
  if (path.empty()) {
    app.log("Object list name refused %s", file ? file : "");
    return false;
  }
  std::string text = geographic_header;
  for_each_live_object(*this, [&](frame* o) {
    if (!chosen(o)) return;
    object_line l;
    frame_to_entry(o, l);
    text += format_entry(l.name, l.longitude, l.latitude, l.y, l.a, l.b, l.c, l.d);
  });
  return write_list(path, text);
}

// Read back as an include, these offsets are turned, scaled and moved by the include line. One at
// the recorded camera position with y and heading 0 and scales 1 leaves them as written.
bool land::save_objects_relative(const char* file) {
  if (!georeferenced("rel_ list")) return false;
  const std::string path = writer_path("rel_", file);
  if (path.empty()) {
    app.log("Object list name refused %s", file ? file : "");
    return false;
  }
  const platform::math::matrix* eye = proxie.current_camera.world;
  double lon = 0.0, lat = 0.0;
  local_to_geo(eye ? eye->m[3][0] : 0.0f, eye ? eye->m[3][2] : 0.0f, lon, lat);
  char origin[128];
  std::snprintf(origin, sizeof origin, "// Original position = %f\t%f\n", lon, lat);
  std::string text = std::string("\n// User objects saved in meters relative to camera\n") +
                     origin + "\n";
  for_each_live_object(*this, [&](frame* o) {
    if (!chosen(o)) return;
    object_line l;
    frame_to_entry(o, l);
    text += format_entry(l.name, l.relative_x, l.relative_z, l.y, l.a, l.b, l.c, l.d);
  });
  return write_list(path, text);
}

bool land::save_objects_tile() {
  if (!georeferenced("tile list")) return false;
  std::string list;
  current_tile_list(list);
  if (list.empty()) return false;
  // Drops the list's four-character extension, leaving the texture name to look for.
  const std::string texture = list.substr(0, list.size() - 4);
  std::string full_texture;
  for (std::int32_t t = 0; t < texture_count; ++t) {
    const std::string n(texture_names[t], strnlen(texture_names[t], name_size));
    // Names compare up to their first dot, so "grass" finds "grass.bmp"; of several matches the
    // last one stays.
    if (n.substr(0, n.find('.')) == texture) full_texture = n;
  }
  char size[64];
  std::snprintf(size, sizeof size, "%g", static_cast<double>(terrain.tile_size));
  std::string text = "\n// User objects saved in tile units at " + full_texture +
                     "\n// Original tile size = " + size + "\n\n";
  // The selection is ignored here, and objects on different tiles fold onto one, as only the
  // fraction within a tile is kept.
  for_each_live_object(*this, [&](frame* o) {
    object_line l;
    frame_to_entry(o, l);
    text += format_entry(l.name, l.tile_x, l.tile_z, l.y, l.a, l.b, l.c, l.d);
  });
  return write_list(scenery_file(list), text);
}

// Copies the old text line by line instead of formatting entries anew, so comments and untouched
// lines stay as they were. Its count of entry lines must follow the one in load_object_list, or
// the wrong lines go.
bool land::save_auto_objects() {
  const std::string path = scenery_file("auto_objects.txt");
  std::string old;
  if (!objects || !platform::os::read_file(path, old, static_cast<std::size_t>(1) << 31)) {
    return false;
  }
  // What became of each entry line: made no entry (kept), still named (kept) or removed.
  std::vector<std::uint8_t> removed;
  for (std::int32_t i = 0; i < object_count; ++i) {
    const object_entry& e = objects[i];
    // Line numbers start at 1; 0 marks entries from other lists. Lines beyond the vector or
    // without an entry count as kept.
    if (e.list_line <= 0) continue;
    const std::size_t k = static_cast<std::size_t>(e.list_line - 1);
    if (removed.size() <= k) removed.resize(k + 1, 0);
    removed[k] = e.name[0] == '\0';
  }
  std::string text;
  text.reserve(old.size());
  std::size_t at = 0, entry_line = 0;
  // As in the reader, a zero byte at the start of a line ends the list.
  while (at < old.size() && old[at] != '\0') {
    const std::size_t end = old.find('\n', at);
    const std::size_t next = end == std::string::npos ? old.size() : end + 1;
    const std::string_view line(old.data() + at, next - at);
    if (line.size() > max_line_length + 2) break;
    if (static_cast<unsigned char>(line[0]) < 'A') {
      text += line;
    } else {
      if (entry_line >= static_cast<std::size_t>(object_capacity)) break;
      if (entry_line >= removed.size() || !removed[entry_line]) text += line;
      ++entry_line;
    }
    at = next;
  }
  return write_list(path, text);
}
