// The land record: construction, set-up and teardown, clearing and reset, and the small
// operations on the object table and the top frames.
#include "scenery/land.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/gfx/resources.h"
#include "scene/scene_proxie.h"
#include "scene_graph/camera.h"
#include "scene_graph/frame.h"
#include "scene_graph/mesh.h"

namespace {

// As a remembered position it lies so far off that the first distance check counts as a move; as a
// root frame's radius it keeps the frame from being culled as a whole.
constexpr float far_away = 1e6f;

// Assigns a freshly built table, so the count and all records return to their defaults. The
// temporary can take real stack: lights has 8191 records of 12 bytes, about 98 KB.
template <class table>
void empty(table& t) {
  t = table{};
}

}  // namespace

land::land() {
  for (float* p : {switch_check_position, visible_objects_position, arrays_position}) {
    p[0] = p[1] = p[2] = far_away;
  }
  proxie.scan_centre[0] = proxie.scan_centre[1] = far_away;
}

land::~land() {
  release();
}

void land::init() {
  // The first root doubles as the mark that set-up has run, so a second call changes nothing.
  if (objects_frame) return;
  // Zeroed memory is the state of a free entry: empty name, null frames. clear_objects relies on
  // this when it wipes only the entries below object_count.
  objects = static_cast<object_entry*>(std::calloc(object_capacity, sizeof(object_entry)));
  frame** roots[] = {&objects_frame, &transps_frame, &visuals_frame, &effects_frame,
                     &managed_frame};
  const char* names[] = {"objects_frame", "transps_frame", "visuals_frame", "effects_frame",
                         "managed_frame"};
  for (int i = 0; i < 5; ++i) {
    if (create_frame(nullptr, roots[i], names[i])) (*roots[i])->radius = far_away;
  }
  attach_grid_to_terrain();
  terrain.init();
  proxie.scenery_loaded = 0;
  proxie.scenery_grid_active = 0;
  load_cargo();
}

void land::release() {
  // Must come first: it empties the roots and walks the object table, both of which go below.
  clear(true);
  for (frame** root :
       {&objects_frame, &transps_frame, &visuals_frame, &effects_frame, &managed_frame}) {
    release_frame(root);
  }
  std::free(objects);
  objects = nullptr;
  terrain.release_shaders();
  // Nothing is loaded any more: a later start finds the catalogue's scenery again.
  std::memset(proxie.scenery_name, 0, sizeof proxie.scenery_name);
  proxie.scenery_loaded = 0;
  proxie.scenery_grid_active = 0;
}

// Leaves cols, rows, spacing and the bounds as they were; reset sets those itself. The frames go
// before the table is wiped, because their release walks object_count entries.
void land::clear(bool with_textures) {
  release_object_frames();
  clear_objects();
  delete[] heights;
  heights = nullptr;
  delete[] texture_map;
  texture_map = nullptr;
  if (with_textures) {
    for (platform::gfx::volume_texture*& v : volume_textures) {
      if (v) v->release();
      v = nullptr;
    }
    release_arrays();
  }
  // The terrain still holds the addresses freed above, so it drops them before its own release.
  // Volume textures kept by the caller's choice are detached too, until attach_grid_to_terrain
  // hands them back.
  detach_grid_from_terrain();
  terrain.release();
  empty(titles);
  empty(locations);
  empty(cargo);
  empty(manifest);
  proxie.navaid_count = 0;  // the next scenery reads its own
}

void land::reset() {
  clear(true);
  std::memset(proxie.scenery_name, 0, sizeof proxie.scenery_name);
  cols = rows = 0;
  grid_west = grid_east = grid_north = grid_south = 0.0f;
  spacing = no_grid_spacing;
  // Copies values, so it has to follow the zeroing of the grid's size and spacing above.
  attach_grid_to_terrain();
  terrain.init();
  proxie.scenery_loaded = 0;
  proxie.scenery_grid_active = 0;
  proxie.origin_offset[0] = proxie.origin_offset[2] = 0.0f;
  load_cargo();
}

void land::clear_objects() {
  if (objects) {
    std::memset(static_cast<void*>(objects), 0,
                static_cast<std::size_t>(object_count) * sizeof(object_entry));
  }
  object_count = 0;
  empty(runways);
  empty(lights);
}

// Entries keep their names, so their objects can be built again; the effects and managed roots are
// untouched.
void land::release_object_frames() {
  if (!objects_frame) return;
  objects_frame->clear();
  transps_frame->clear();
  visuals_frame->clear();
  if (!objects) return;
  for (std::int32_t i = 0; i < object_count; ++i) objects[i].frame = objects[i].companion = nullptr;
}

void land::forget_object(frame* f) {
  if (!f || !objects) return;
  for (std::int32_t i = 0; i < object_count; ++i) {
    if (objects[i].frame != f) continue;
    objects[i].frame = nullptr;
    // Without a name the entry counts as free and create_objects does not build it again.
    objects[i].name[0] = '\0';
  }
}

void land::load_object_mesh(std::int32_t i) {
  if (!objects || !objects_frame || i < 0 || i >= object_count) return;
  object_entry& e = objects[i];
  if (e.frame) return;
  // The length is bounded by the field, so a name filling all 40 bytes needs no terminator.
  std::string name(e.name, strnlen(e.name, sizeof e.name));
  std::string path;
  if (!proxie.find_file(path, name)) return;
  mesh* m = nullptr;
  if (platform::os::failed(create_mesh(objects_frame, &m))) return;
  m->load(path.c_str());
  m->scale_by(e.p2, e.p3, e.p4);
  e.frame = m;
}

// Lends pointers and copies sizes; the land stays the owner. Call it again after any of them
// changes.
void land::attach_grid_to_terrain() {
  terrain.spacing = spacing;
  terrain.cols = cols;
  terrain.rows = rows;
  terrain.heights = heights;
  terrain.texture_map = texture_map;
  for (int i = 0; i < dense_slot; ++i) terrain.level_textures[i] = volume_textures[i];
  terrain.dense = volume_textures[dense_slot];
  terrain.volume_depth = texture_slices;
  proxie.terrain_spacing[0] = spacing;
  terrain.tile_size = static_cast<float>(terrain::cells_per_tile) * spacing;
  proxie.terrain_spacing[1] = terrain.tile_size;
  // Half the smaller of the view distance and the tile span less two tiles: a view of 40000 m
  // against a span of 51200 m gives 20000 m.
  terrain.look_ahead =
      0.5f * std::min(camera::far_distance(),
                      static_cast<float>(terrain::tiles_per_side - 2) * terrain.tile_size);
}

void land::detach_grid_from_terrain() {
  terrain.cols = terrain.rows = 0;
  terrain.heights = nullptr;
  terrain.texture_map = nullptr;
  for (platform::gfx::volume_texture*& v : terrain.level_textures) v = nullptr;
  terrain.dense = nullptr;
}

// Object entries need no change, since they hold absolute grid metres; roots not yet made are
// skipped.
void land::move_objects_by(float dx, float dy, float dz) {
  for (frame* root : {objects_frame, transps_frame, visuals_frame, effects_frame, managed_frame}) {
    if (root) root->move_children_by(dx, dy, dz);
  }
}
