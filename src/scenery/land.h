// The land: the one record of the current scenery, a member of the scene. It holds the scenery
// catalogue, the elevation grid with its geographic bounds, the terrain texture rules and the
// per-cell texture map, the six volume textures of the terrain, the terrain arrays' settings,
// the object table and the five top frames every scenery object lives under, and the small
// tables of places and cargo. Other subsystems reach it through the service object.
//
// Coordinates: the grid's sample (r, c) stands at absolute x = c x spacing (east), z = r x
// spacing (north); row 0 is the south edge, column 0 the west edge. Queries take and give world
// positions (absolute minus the service object's origin offset); object entries hold absolute
// grid metres.
//
// Files: land.cpp (record, set-up, clearing, object table), land_grid.cpp (the grid's files),
// land_queries.cpp (heights, normals, geographic conversions, proximity), land_load.cpp (loading a
// scenery, its rules and texture map), land_textures.cpp (volume textures and their shading),
// land_catalogue.cpp (the catalogue and automatic switching), land_update.cpp (the per-frame
// update and the terrain's draw hooks), land_arrays.cpp (terrain arrays, draped geometry, the
// object draw hooks and the route markers), land_object_lists.cpp (reading the object lists).
#pragma once

#include <cstdint>
#include <string>

#include "platform/math/types.h"
#include "scenery/terrain.h"
#include "scenery/texture_map.h"

class frame;
class array;
class visual;
namespace platform::gfx {
class volume_texture;
}

// One entry of the object table, filled from the scenery's object lists.
struct object_entry {
  char name[40];  // model file or keyword name; empty (first character 0): free or forgotten
  float x, z, y;  // absolute grid metres from the south-west corner; y the height
  // Parameters by object kind; plain models: p1 the heading (radians), p2..p4 the scale on x,
  // y, z; runways: p2 the length in units of 100 m.
  float p1, p2, p3, p4;
  float longitude, latitude;  // as read from a geographic list, degrees
  ::frame* frame;             // the live scene object, null while there is none
  // The light row a lit runway or road made beside its object, released with it.
  ::frame* companion;
  // The entry's line among the entry lines of the scenery's "auto_objects.txt" (1-based), so
  // that its rewrite drops the lines of removed entries; 0 for the other lists.
  std::int32_t list_line;
  std::uint8_t automatic;  // from an automatic object list
};

// The list line that would make a live object again, in every coordinate form.
struct object_line {
  float x = 0.0f, z = 0.0f;                    // world position
  float tile_x = 0.0f, tile_z = 0.0f;          // fractions of the terrain texture tile
  float relative_x = 0.0f, relative_z = 0.0f;  // metres from the camera
  float y = 0.0f, a = 0.0f, b = 0.0f, c = 0.0f, d = 0.0f;  // the line's values for its kind
  double longitude = 0.0, latitude = 0.0;
  char name[40] = {};
};

// One terrain array: billboards laid on the cells of some terrain textures around the camera.
struct terrain_array_params {
  float width = 0.0f, height = 0.0f;
  float radius = 0.0f;  // written "array_size" in scenery.txt
  float count = 0.0f;   // written "elements"
};

struct location_record {
  float longitude, latitude, heading;  // degrees, degrees, radians
};

struct runway_record {
  float longitude, latitude, heading, cross_extent;
};

struct light_marker {
  float longitude, latitude;
  std::uint32_t color;  // ARGB
};

class land {
 public:
  static constexpr std::int32_t catalogue_capacity = 1024;
  static constexpr std::int32_t name_size = 40;  // catalogue, texture and array names
  static constexpr std::int32_t object_capacity = 1048576;
  static constexpr std::int32_t max_arrays = 64;
  static constexpr std::int32_t volume_count = 6;  // slots 0-4 the mip sizes, 5 the detail
  static constexpr std::int32_t dense_slot = 5;
  static constexpr std::int32_t texture_slices_per_volume = 16;
  static constexpr std::int32_t footprint_size = 512;  // cells of 2 m a side, row 0 north
  static constexpr float no_grid_spacing = 200.0f;
  static constexpr std::int32_t cells_per_tile = 32;

  // Empty tables and no frames; spacing 200; motion memory and the scan centre far away.
  land();
  ~land();
  land(const land&) = delete;
  land& operator=(const land&) = delete;

  // --- record (land.cpp) ---
  // Once, at start-up after the settings: the object table and the five top frames.
  void init();
  // Shutdown: the scenery, the frames and the table go.
  void release();
  // Empties the current scenery: objects, grid, texture map, places; the volume textures only
  // with `with_textures`.
  void clear(bool with_textures);
  // Back to no scenery: cleared with textures, no name, no grid, spacing 200, the horizontal
  // origin offset 0.
  void reset();
  // The object table emptied (count 0), with the runways and the light markers. Entries are
  // appended at object_count, so only those below it are zeroed: the rest never held data.
  void clear_objects();
  // The frames of the objects, transparent objects and visuals roots go; entries lose them.
  void release_object_frames();
  // Entries holding the frame lose it and their name (the count stays).
  void forget_object(frame* f);
  // Gives entry i (0 <= i < object_count) its mesh when it has none and its model is found.
  void load_object_mesh(std::int32_t i);
  // Hands the grid, its textures and sizes to the terrain and the service object's shared
  // spacing and tile size; the terrain's look-ahead follows the view distance.
  void attach_grid_to_terrain();
  // The terrain forgets the grid, the texture map and the textures.
  void detach_grid_from_terrain();
  // Moves every child of the five top frames, for an origin shift.
  void move_objects_by(float dx, float dy, float dz);

  // --- object lists (land_object_lists.cpp) ---
  // Appends the entries of "scenery\<scenery>\<list>" to the object table and fills the
  // runway, location and light tables. `depth` counts relative includes (0 at top level: the
  // list holds geographic positions); `density` is the thinning accumulator of automatic lists.
  // False when the depth is above 6 or the file does not open.
  bool load_object_list(const char* list, std::int32_t depth, float density);
  // Reads the list in every subfolder of the scenery whose name holds "_", with the folder
  // prefixed to the file names of its entries.
  void load_object_lists_in_folders(const char* list);
  // The scenery's places and object lists as a load reads them: the locations and titles, the
  // automatic lists (made first when missing, only with [use_auto_obj]), "objects.txt" of the
  // scenery and its subfolders, then the automatic objects on runways and patches cleared.
  void load_object_lists();

  // --- the object-list writers (land_object_writers.cpp); false when nothing was written ---
  // "objects.txt": the entries without an object that no automatic list made, then every live
  // object, geographic.
  bool save_objects();
  // "abs_<file>" (geographic) and "rel_<file>" (metres from the camera), or the file as named
  // when it holds one folder inside the scenery's: the selected live objects, or all without a
  // selection.
  bool save_objects_geo(const char* file);
  bool save_objects_relative(const char* file);
  // The tile list of the texture under the camera, in tile units: every live object.
  bool save_objects_tile();
  // "auto_objects.txt" again without the lines of the entries removed since it was read.
  bool save_auto_objects();
  // The list line of a live object.
  void frame_to_entry(frame* f, object_line& out) const;
  // Writes "scenery\<scenery>\<file>": the tile list of every terrain texture stamped onto each
  // texture tile of the grid whose cells carry that texture, as one geographic list.
  void generate_auto_objects(const char* file);

  // --- places and cargo (land_places.cpp) ---
  // Appends "locations.txt" (up to a (0, 0) line) and "titles.txt" to their tables.
  void load_locations();
  // On a georeferenced scenery with room: false for a place already held, else appended to the
  // table and its file. True and nothing otherwise.
  bool add_location(double longitude, double latitude, float heading);
  bool add_title(double longitude, double latitude, const char* text);
  // "locations.txt" rewritten from the table.
  void save_locations();
  // "abs_cargo.txt" read as cargo items, then the manifest.
  void load_cargo();
  bool save_cargo();
  // A cargo model at the camera: its entry, its item and its mesh; nothing for a name without
  // ".x", a model not found or a full table.
  void add_cargo(const char* model);
  void remove_cargo(std::int32_t i);
  void load_manifest();
  // 1-based index of the manifest record of exactly that name; 0 when none.
  std::int32_t find_manifest_name(const char* name) const;
  std::int32_t cargo_manifest_index(std::int32_t i) const;

  // --- the object factory (land_objects.cpp) ---
  // Builds the object of every named entry strictly inside the square of [objects_max] around
  // the camera that has none, releases the objects of those outside, then places the automatic
  // thermals and the route markers.
  void create_objects();
  // The scene object of one entry by the keys of its name; nothing when its file is not found
  // (the next run tries again) or its kind is not made at this time of day.
  void build_object(object_entry& e);
  // Entries of automatic lists standing on a runway or patch of the other lists lose their name.
  void clear_objects_near_runways();
  // A robot as an owned child of the model, running the model's script; false for a null model.
  bool attach_robot(frame* model);
  // The generated thermals kept within [objects_max] of the camera, the surplus released, the
  // missing ones made where the ground stands above the sea.
  void update_auto_thermals();

  // --- elevation grid (land_grid.cpp) ---
  // Reads the first "*.hdr" and "*.bin" that the file search finds and stretches the rows.
  bool read_elevation_grid();
  // A sea floor where the grid carries no depths.
  void apply_water_depth();

  // --- queries (land_queries.cpp); world positions, heights less the origin's y offset ---
  // Height at x, z; the default depth outside the grid.
  void height_at(float x, float z, float& height) const;
  // The height only where the cell's texture index is in the mask (bits 0-15) and the footprint
  // map, when locked, is clear there; else -1e6.
  void height_on_textures(float x, float z, std::uint32_t mask, float& height) const;
  // Height and a smooth unit normal; (0, 1, 0) and the default depth outside.
  void height_normal_at(float x, float z, float& height, platform::math::vector3& normal) const;
  // The unit normal of the cell's triangle; (0, 1, 0) outside the grid.
  void normal_at(float x, float z, platform::math::vector3& normal) const;
  // World x, z and geographic degrees: through the grid while it is georeferenced (the service
  // object's scenery_grid_active), else over a flat earth about the origin's position.
  void local_to_geo(float x, float z, double& longitude, double& latitude) const;
  void geo_to_local(double longitude, double latitude, float& x, float& z) const;
  // The same on absolute grid metres (object entries). Without a georeferenced grid,
  // grid_to_geo leaves its outputs and geo_to_grid uses an absolute flat earth.
  void grid_to_geo(float x, float z, double& longitude, double& latitude) const;
  void geo_to_grid(double longitude, double latitude, float& x, float& z) const;
  // Around the camera: a sample below sea level (or the grid's edge) within the radius; a cell
  // with a texture index in the mask within the radius (never near the edge).
  bool water_near(float radius) const;
  bool texture_near(std::uint32_t mask, float radius) const;
  // Geographic positions and absolute grid metres through the grid's bounds, in full precision.
  void geo_from_grid(double x, double z, double& longitude, double& latitude) const;
  void grid_from_geo(double longitude, double latitude, double& x, double& z) const;
  // "<texture>.txt", the tile object list of the texture under the camera; empty outside the
  // grid or the rules.
  void current_tile_list(std::string& name) const;

  // --- loading (land_load.cpp) ---
  // Makes the named scenery folder the current scenery; any failure resets the land (no grid,
  // no name). Runs on the main thread or a loader thread with a device context.
  void load(const char* name);
  // "scenery.txt" through the file search; false when missing.
  bool load_scenery_txt();
  // The same from the file's text (`file` names it in the log).
  void read_scenery_txt(std::string_view text, const char* file);
  // "scenery\<name>\txt.bmp"; false when missing or not such a bitmap.
  bool load_texture_map();
  // The texture map from the rules and the program's random generator.
  void generate_texture_map();

  // --- terrain textures (land_textures.cpp) ---
  // Slots 0-4: mip level L of every rule's texture as slice i; false only when a volume cannot
  // be made. Missing or unreadable files give white slices, each logged unless `log_faults` is
  // false: the shading's refresh calls again without, the load having logged them once.
  bool create_volume_textures(bool log_faults = true);
  // Slot 5: each rule's "dense_" texture, else "dense.jpg", else white.
  bool create_dense_textures(bool log_faults = true);
  // Shades the texels from their colour gradients and the sun's direction.
  void apply_bump();
  // The edge of a full-size slice the device allows: a power of two, 16..1024.
  static std::int32_t terrain_texture_edge();

  // --- terrain arrays, draped geometry and the object hooks (land_arrays.cpp) ---
  // Every array line of the rules as a texture-bound array under the managed root, then laid.
  void load_terrain_arrays();
  // Array i alone (the vegetation designer after adding one), laid on the textures.
  void load_terrain_array(std::int32_t i);
  // Array i takes its changed parameters (not its texture).
  void refresh_array(std::int32_t i);
  // The footprint map drawn again around the look-ahead point, then every array laid again on
  // its allowed ground outside the objects' footprint; nothing without [use_plants].
  void rebuild_arrays();
  // Every terrain array released; no array lines.
  void release_arrays();
  // Lights along a line or arc from the array's position (heading h along (cos h, sin h)).
  void lay_line(array& a, float heading, float spacing, float base, float length, float turn);
  // Runway edge lights in rows across the line: two a row, three when the spacing exceeds 20.
  void lay_runway_lights(array& a, float heading, float spacing, float base, float length,
                         float turn);
  // A textured strip draped on the ground (a road when the texture name holds "road").
  void lay_strip(visual& v, const char* texture, float heading, float width, float length,
                 float turn);
  // A raised track bed: inner points `bed` above the centre ground, edges never above it.
  void lay_track(visual& v, const char* texture, float heading, float width, float length,
                 float turn, float bed);
  // The plants' part of the land's frame update: the arrays active while the camera is low
  // enough, re-laid ahead of the camera after a move, and updated.
  void update_plants();
  // Every terrain array's update, against the footprint map while it can be locked.
  void update_arrays();
  // The draw hooks of the render passes.
  void draw_objects();
  void draw_overhead();
  void draw_shadow_casters();
  // The generated blinkers under the transparent root placed on the shared route's waypoints,
  // shown only over water; markers beyond the route stay, inactive.
  void create_blink_waypoints();
  // The ray against the terrain arrays taller than array_split; the first hit (nearest in
  // nearest-hit mode).
  bool hit_arrays(const platform::math::vector3& direction, const platform::math::vector3& origin,
                  float& distance);
  // --- per frame and drawing (land_update.cpp) ---
  // The terrain follows the camera; after a move the catalogue is checked, the bump shading
  // follows the time of day and the objects are switched by the camera's height and rebuilt
  // after a move or a change of night.
  void update();
  // The ground of the near view: from above the water the main pass, from below the water's.
  void draw_terrain();
  // The ground seen through the water surface, or from below it the plain ground.
  void draw_terrain_special();
  // After a device reset, with [dynamic_shadows] on for the call: the footprint map while the
  // arrays are active, the shadow map while object shadows are on, the height scan while
  // [check_interface] is on and the camera is less than 100 m above the surface.
  void refresh_offscreen_maps();

  // --- catalogue (land_catalogue.cpp) ---
  // Catalogues every scenery folder with its bounds, ordered by decreasing longitude span.
  void scan_sceneries();
  // Loads the smallest catalogued scenery holding the camera, or resets when none does.
  void auto_switch_scenery();

  // The renderer of the ground, made first.
  ::terrain terrain;

  // --- catalogue ---
  std::int32_t catalogue_count = 0;
  char catalogue_names[catalogue_capacity][name_size] = {};
  float catalogue_west[catalogue_capacity] = {};
  float catalogue_south[catalogue_capacity] = {};
  float catalogue_east[catalogue_capacity] = {};
  float catalogue_north[catalogue_capacity] = {};

  // --- loading state ---
  std::uint8_t list_is_auto = 0;   // an automatic object list is being read
  // Positions of the list being read are lifted out of negative ground (set by a comment).
  std::uint8_t imported_scenery = 0;
  std::uint8_t objects_night = 0;  // the night state the visible objects were built for
  std::int32_t visible_count = 0;  // entries in the object range at the last build

  // --- object table: one zeroed allocation of object_capacity entries, made by init ---
  std::int32_t object_count = 0;
  object_entry* objects = nullptr;

  // --- top frames (radius 1e6: never culled as a whole) ---
  frame* objects_frame = nullptr;  // solid scenery models
  frame* transps_frame = nullptr;  // transparent and light objects
  frame* visuals_frame = nullptr;  // draped surfaces: patches, runways, roads
  frame* effects_frame = nullptr;  // effects started at run time
  frame* managed_frame = nullptr;  // terrain arrays and frames other subsystems attach

  // --- terrain textures ---
  std::int32_t texture_count = 0;  // rules in use, at most max_texture_rules
  std::int32_t texture_size = 0;   // edge of a full-size slice
  std::int32_t texture_slices = 0;
  texture_rule texture_rules[max_texture_rules] = {};
  char texture_names[max_texture_rules][name_size] = {};
  platform::gfx::volume_texture* volume_textures[volume_count] = {};
  float bump_hour = 0.0f;  // the hour of day of the last shading

  // --- terrain arrays ---
  std::int32_t array_count = 0;
  std::uint8_t arrays_active = 0;
  terrain_array_params array_params[max_arrays] = {};
  char array_names[max_arrays][name_size] = {};
  std::uint32_t array_bits[max_arrays] = {};  // terrain texture indices the array lies on
  ::array* arrays[max_arrays] = {};
  // The footprint map while it is locked: 32-bit pixels (0 clear), footprint_pitch bytes a row.
  const std::uint8_t* footprint_bits = nullptr;
  std::int32_t footprint_pitch = 0;
  float footprint_centre_x = 0.0f, footprint_centre_z = 0.0f;  // world position it was made at
  float array_radius_max = 0.0f;

  // --- elevation grid ---
  float spacing = no_grid_spacing;  // metres between samples
  float elev_max = 0.0f, elev_min = 0.0f;
  std::int32_t cols = 0, rows = 0;
  std::int16_t* heights = nullptr;      // rows x cols, row-major, metres
  std::uint8_t* texture_map = nullptr;  // rows x cols terrain texture indices
  std::uint8_t has_depth = 0;           // the grid carries sea-floor depths
  std::int32_t missing_value = 0;
  float grid_west = 0.0f, grid_east = 0.0f, grid_north = 0.0f, grid_south = 0.0f;

  // --- places ---
  struct location_table {
    std::int32_t count = 0;
    location_record records[1024] = {};
  } locations;
  struct runway_table {
    std::int32_t count = 0;
    runway_record records[1024] = {};
  } runways;
  struct title_table {
    std::int32_t count = 0;
    float positions[1024][2] = {};  // longitude, latitude
    char texts[1024][name_size] = {};
  } titles;
  struct light_table {
    std::int32_t count = 0;
    light_marker records[8191] = {};
  } lights;

  // --- cargo ---
  struct cargo_table {
    std::int32_t count = 0;
    std::int32_t objects[1024] = {};  // object-table index of each item
    char names[1024][name_size] = {};
  } cargo;
  struct manifest_table {
    std::int32_t count = 0;
    char names[256][name_size] = {};
    char descriptions[256][128] = {};
    float weights[256] = {};  // kilograms
  } manifest;

  // --- motion memory: absolute camera positions of the last checks ---
  float switch_check_position[3] = {};
  float visible_objects_position[3] = {};
  float arrays_position[3] = {};

 private:
  // No texture rules and no arrays.
  void clear_rules();
  // The objects' part of the frame update at the camera's absolute position p: the roots
  // switched by the camera's height, the objects rebuilt after a move or a change of night.
  void update_objects(const float (&p)[3]);
  // Terrain array i made, loaded and put under the managed root, not yet laid.
  bool make_terrain_array(std::int32_t i);
  // The object list reader's own state: reads in progress (includes of geographic lists
  // restart the depth, so cycles are stopped by this), the folder prefix of file names (with
  // its backslash) and whether an over-long name was logged for the list being read.
  std::int32_t list_nesting = 0;
  // The last reading of "locations.txt" reached its end (a rewrite keeps all it held).
  bool locations_read_whole = false;
  std::string entry_prefix;
  bool long_name_logged = false;
};
