// The terrain renderer: the ground of the current scenery around the camera, drawn from the
// land's elevation grid. A near grid of 16 x 16 tiles of 32 cells each follows the camera in
// whole tiles, with a ring of 5 x 5 coarse far tiles (16 near tiles a side each) around it whose
// centre is never built. Each tile owns a vertex buffer and two triangle lists: the triangles
// with a vertex above sea level and those with a vertex at or below it. A near tile's sampling
// step follows its distance from the camera; edges between steps are stitched against cracks.
// Aerial photos from the scenery's "photos.txt" may replace the class textures on near tiles.
//
// Files: terrain.cpp (tiles, placement, level of detail, filling), terrain_draw.cpp (the drawing
// passes and the shaders), terrain_photos.cpp (the photo list and its streaming).
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "platform/gfx/types.h"
#include "platform/math/types.h"

namespace platform::gfx {
class vertex_buffer;
class index_buffer;
class volume_texture;
class base_texture;
class texture;
class vertex_shader;
class pixel_shader;
}  // namespace platform::gfx

// One vertex of a tile: position, normal and a three-component texture coordinate whose w picks
// the texture class's slice of the level texture.
struct terrain_vertex {
  float x, y, z;
  float nx, ny, nz;
  float u, v, w;
};
static_assert(sizeof(terrain_vertex) == 36);

class terrain_tile {
 public:
  terrain_tile() = default;
  ~terrain_tile();
  terrain_tile(const terrain_tile&) = delete;
  terrain_tile& operator=(const terrain_tile&) = delete;

  // The three buffers go and are nulled.
  void release();
  // Creates the buffers for `cells` grid cells at `initial_step` and lays out the vertices;
  // false at the first buffer that cannot be made.
  bool create(std::int32_t cells, float cell_size, std::int32_t initial_step);
  // Whether all three buffers exist: a tile without them is never locked or drawn.
  bool usable() const { return vertices && above && below; }
  // Re-lays the vertex grid at a new step: flat, facing up, the class-texture mapping.
  void set_step(std::int32_t new_step);
  // Heights, normals and slices from the grid from (first_column, first_row) on, then both
  // triangle lists, then the edges whose codes `stitches` holds by bit (as stitch_edge), all in
  // one lock. Samples without their east and north neighbours take the outside height.
  void fill_heights(const std::int16_t* grid, const std::uint8_t* classes,
                    std::int32_t volume_depth, std::int32_t columns, std::int32_t grid_rows,
                    std::int32_t first_column, std::int32_t first_row, std::uint8_t stitches = 0);
  // Both lists from the current heights against the sea level.
  void build_index_lists();
  // Edge codes 0-3 halve an edge against a neighbour of twice the step (west, east, north,
  // south); 4-7 make an edge straight between its corners (north, south, west, east).
  void stitch_edge(int code);
  // Whether the tile can show through `to_clip` (its world x view x projection): false when the
  // eight corners of its box all lie beyond one side of the clip volume. Most tiles of the near
  // grid lie behind or beside the camera; the device would transform all their vertices only to
  // clip them away.
  bool in_view(const platform::math::matrix& to_clip) const;
  // u, v of every vertex: (1, 1, 0, 0) is the class-texture mapping, otherwise the tile's
  // window of a photo.
  void set_texture_coords(float du, float dv, float u_first, float v_first);

  platform::gfx::vertex_buffer* vertices = nullptr;
  platform::gfx::index_buffer* above = nullptr;  // triangles with a vertex above sea level
  platform::gfx::index_buffer* below = nullptr;  // triangles with a vertex at or below it
  std::uint32_t vertex_count = 0;
  std::uint32_t above_count = 0;  // indices
  std::uint32_t below_count = 0;
  std::int32_t cells = 32;
  std::int32_t creation_step = 1;  // 1 near, 32 far: decides the texture repeat
  float cell_size = 1.0f;
  std::int32_t quads = 32;  // per side
  std::int32_t step = 1;
  std::int32_t level = 0;  // the level texture drawn: smallest k with step <= 2^k, at most 4
  float quad_size = 30.0f;
  float x = 0.0f, z = 0.0f;              // south-west corner relative to the terrain origin
  float highest = 0.0f;                  // of the last fill, never below 0
  float bottom = 0.0f, top = 0.0f;       // the vertices' heights span, for the view test
  platform::math::matrix world;          // drawing scratch
  platform::math::matrix shader_matrix;  // drawing scratch

 private:
  // The vertices of the grid at the current step: (quads + 1)^2.
  std::uint32_t grid_vertices() const;
  // The class-texture repeat of one vertex step.
  float texture_repeat() const;
  // Both lists from the given vertices (the tile's own, locked).
  void build_lists(const terrain_vertex* v);
  // One edge code on the given vertices (the tile's own, locked).
  void stitch(terrain_vertex* v, int code);
};

class terrain {
 public:
  static constexpr std::int32_t cells_per_tile = 32;
  static constexpr std::int32_t tiles_per_side = 16;
  static constexpr std::int32_t far_per_side = 5;
  static constexpr std::int32_t near_count = tiles_per_side * tiles_per_side;
  static constexpr std::int32_t far_count = far_per_side * far_per_side;
  static constexpr std::int32_t far_centre = far_count / 2;
  static constexpr std::int32_t max_photos = 64;
  static constexpr std::int32_t photo_name_size = 40;
  static constexpr float default_lod_factor = 2.8f;

  terrain();
  ~terrain();
  terrain(const terrain&) = delete;
  terrain& operator=(const terrain&) = delete;

  // --- tiles and placement (terrain.cpp) ---
  // Rebuilds everything for the grid the land has just handed over: photos, tiles, shaders,
  // origin; the next follow_camera rebuilds.
  void init();
  void create_tiles();
  // The origin on the tile lattice of the world frame.
  void reset_origin();
  // Keeps the terrain in place when the world origin moves.
  void shift_origin(float dx, float dy, float dz);
  // Per frame: moves the origin by whole tiles after the camera and rebuilds when needed.
  void follow_camera();
  // Steps, heights, stitching and photos of every tile.
  void update();
  // Triangles of both lists of every tile (a triangle at the sea level counts twice).
  std::int32_t count_triangles() const;
  // Back to the constructed state, the settings and shaders kept.
  void release();
  // The level-of-detail factor in use: "[land_res]" when it is a positive number.
  float lod() const;

  // --- drawing (terrain_draw.cpp) ---
  // The shaders of the terrain's resources, each made only while null.
  void load_shaders();
  void release_shaders();
  // flag 1: far ring and every near tile; flag 0: the near tiles of step 1; above lists.
  void render(int flag);
  void render_underwater();
  void render_refraction();
  void render_caustics();
  void render_far_ring();
  void render_far_water(bool above_water);
  void render_water_cover(bool above_water);
  void begin_shader_pass();
  void end_shader_pass();

  // --- photos (terrain_photos.cpp) ---
  // "photos.txt" of the current scenery; false when it does not open (no photos).
  bool load_photos();
  // The photo list from the file's text, bounds converted to grid cells.
  void read_photos(std::string_view text);
  void mark_photo_cells();
  // Photos given to tiles again without loading textures.
  void rebuild_tiles();
  // Photos given to tiles after a move; the photos in use are loaded, the others released.
  void stream_photos();
  void release_photos();

  platform::gfx::material material;
  platform::gfx::vertex_shader* shaded_shader = nullptr;   // refraction
  platform::gfx::vertex_shader* layered_shader = nullptr;  // fog layer, detail and shadows
  platform::gfx::pixel_shader* underwater_shader = nullptr;
  platform::gfx::pixel_shader* detail_shader = nullptr;
  platform::gfx::pixel_shader* shadow_shader = nullptr;
  platform::gfx::volume_texture* level_textures[5] = {};  // the land's
  platform::gfx::volume_texture* dense = nullptr;         // the land's

  // Photos.
  std::int32_t photo_count = 0;
  bool clip_photos = false;
  platform::gfx::texture* photos[max_photos] = {};
  char photo_names[max_photos][photo_name_size] = {};
  std::int32_t photo_west[max_photos] = {}, photo_south[max_photos] = {};
  std::int32_t photo_east[max_photos] = {}, photo_north[max_photos] = {};
  std::unique_ptr<std::int32_t[]> tile_photos;  // per near tile: 0 none, i + 1 photo i

  std::unique_ptr<terrain_tile[]> near_tiles;  // row-major, row r north-south, column c
  std::unique_ptr<terrain_tile[]> far_tiles;   // the centre has no buffers
  std::int32_t column_offset = 0;  // near tile column c starts at grid column 32c - this
  std::int32_t row_offset = 0;
  float spacing = 30.0f;
  float lod_factor = default_lod_factor;
  float land_res = 0.0f;  // "[land_res]" as the settings file holds it; 0 is not set
  float tile_size = 960.0f;
  float look_ahead = 7200.0f;
  std::int32_t cols = 0, rows = 0;
  const std::int16_t* heights = nullptr;
  std::uint8_t* texture_map = nullptr;  // class in bits 0-6, bit 7 under a photo
  std::int32_t volume_depth = 0;
  bool rebuild_pending = false;

 private:
  // Gives the photos to the near tiles; `used` (when given) marks the photos that got one.
  void assign_photos(bool* used);
  // The texture a near tile shows in the main pass.
  platform::gfx::base_texture* tile_texture(std::int32_t i) const;
  // Whether near tile i shows a photo.
  bool tile_has_photo(std::int32_t i) const;
};
