// The sea's wave model: a periodic 64 x 64 height field with choppy horizontal displacement and
// per-sample normals, recomputed every frame by an inverse FFT of a wind-driven spectrum; the
// height and normal queries the rest of the program stands on; the choice each frame whether the
// wave sea is in effect; the drift of the pattern under the floating origin; and the animation
// of the caustics that the terrain and object renderers project. One instance, a member of the
// scene. Its meshes (the far mesh, the tiles and their grid) sample the arrays below, and its
// drawing shades them with one of eight shader pairs (sea_mesh.cpp, sea_draw.cpp).
//
// Coordinates: metres and radians, world x east and z north. The spectrum arrays are indexed
// [i][j] with i along x and j along z; the transform arrays and maps [z][x].
#pragma once

#include <cstdint>
#include <memory>

#include "platform/gfx/types.h"
#include "platform/math/types.h"

namespace platform::gfx {
class texture;
class vertex_buffer;
class index_buffer;
class vertex_shader;
class pixel_shader;
}  // namespace platform::gfx

// One vertex of the sea's meshes: position, normal, colour, set 0 (the wave texture, written in
// (z, x) order) and set 1 (u: the foam amount).
struct sea_vertex {
  float x = 0.0f, y = 0.0f, z = 0.0f;
  float nx = 0.0f, ny = 1.0f, nz = 0.0f;
  std::uint32_t color = 0xFFFFFFFFu;
  float u0 = 0.0f, v0 = 0.0f;
  float u1 = 0.0f, v1 = 0.0f;
};
static_assert(sizeof(sea_vertex) == 44);

class sea {
 public:
  static constexpr std::int32_t grid_size = 64;  // samples per side (N), fixed
  static constexpr std::int32_t spectrum_size = grid_size + 1;
  static constexpr std::int32_t half_size = grid_size / 2;
  // Row length, in doubles, of the in-place transform arrays: N / 2 + 1 complex values.
  static constexpr std::int32_t row_doubles = grid_size + 2;
  static constexpr std::int32_t shaft_count = 12;
  static constexpr float max_range = 4200.0f;  // the farthest range the sea's meshes hold
  static constexpr std::uint32_t vertex_fvf = 0x252;  // position, normal, diffuse, two sets
  static constexpr int far_vertex_limit = 24000;
  static constexpr int far_index_limit = 64000;
  static constexpr int grid_edge = grid_size + 2;  // the grid buffer holds 66 x 66 vertices
  static constexpr int grid_index_limit = grid_size * grid_size * 6;
  static constexpr int lookup_width = 1024;
  static constexpr int level_count_max = 4;

  // Draws the random amplitudes and phases of the spectrum, then the light-shaft positions,
  // from the program's generator seeded with 1, so that every run shows the same sea.
  sea();
  ~sea();
  sea(const sea&) = delete;
  sea& operator=(const sea&) = delete;

  // Start-up once the device exists: textures, lookups, the far-mesh arrays, the four buffers
  // (the first that fails ends it with false and the sea draws nothing), the shaders, the mesh
  // and the first reset, which makes the transform plan.
  bool init();
  // Frees the device objects and the far-mesh arrays; a later init makes them again. The
  // transform plan stays with the wave model until the sea goes.
  void release();
  // Whether init made the buffers the drawing and the refresh need.
  bool ready() const { return ready_; }

  // Cell, patch, amplitude and the spectrum h0 from the sea state and the wind. Callers: the
  // start-up, scenery and situation loading, the weather (network, real weather, its drift and
  // window) and the water settings window.
  void reset_waves();
  // Once per frame of the near view, after the sky: the wave time, the surface current, the
  // state decision, the transform or the flat-sea scaling, and the caustics. Paused, only the
  // caustics follow the camera.
  void update();
  // The spectrum at the wave time and the three transforms (heights, x and z displacement),
  // then the normals and maps.
  void update_fft();
  // Sample normals and the four maps from height_field.
  void compute_normals();
  // The spectrum at wave vector (kx, kz): none against the wind or at k = 0.
  float phillips(float kx, float kz) const;

  // Sea surface height (world y) at world (x, z); the flat level while the wave sea is off and
  // for a point that is not finite.
  void height_at(float x, float z, float* h) const;
  // The height and the interpolated (not renormalised) normal; flat with (0, 1, 0) while the
  // sea's drawing state is flat, which during the foam pass differs from waves_active.
  void height_normal_at(float x, float z, float* h, float* nx, float* ny, float* nz) const;

  // The world moved by (dx, dz): the pattern moves with it, kept within one patch.
  void shift_origin(float dx, float dz);
  // The caustic frame, scale, drift and texture matrix published in the service object.
  void update_caustics();

  // ---- meshes (sea_mesh.cpp) ----
  // Clamps the range and builds the far mesh, or in tiles mode the grid and the patch's
  // index lists.
  void build_mesh();
  void build_grid();
  void build_tile_indices();
  // The far mesh's next vertex, in cells; its index.
  std::uint16_t add_vertex(float x, float y, float z);
  // Longest-edge bisection of the right triangle with hypotenuse a-c and apex b, refined toward
  // the camera, emitting the leaves.
  void subdivide(std::uint16_t a, std::uint16_t b, std::uint16_t c);
  // The far mesh's vertices sampled from the wave arrays around the camera (rebuilt first when
  // the camera's height changed by more than a patch); the tiles' patch.
  void refresh_far_vertices();
  void refresh_patch_vertices();
  // The "Maximal Waves" switch: a change rebuilds the mesh.
  void set_use_tiles(bool on);
  // The level of detail of a tile at D patches from the camera: 1..3.
  static int tile_level(float distance_in_patches);

  // ---- drawing (sea_draw.cpp) ----
  // The resource numbers of the vertex and pixel program of a state, and the one GLSL source
  // that serves a vertex program number.
  struct program_ids {
    int vertex = 0, pixel = 0;
  };
  static program_ids programs_for(bool waves, bool reflect, bool refract);
  static int vertex_source(int id);
  // The vertex and pixel stage of the current waves, reflect and refract state.
  void load_shaders();
  // The Fresnel and glint lookups from k_fresn, above and below the water.
  void build_lookup_textures();
  // The sea for the current pass; the argument is not used.
  void render(int unused = 0);
  void begin_draw();
  void set_shader_constants();
  void draw_far_mesh();
  void draw_tiles();
  void end_draw();
  // The light shafts seen from under water, added over the scene.
  void render_light_shafts();

  // Values that arrive from situations, the network and windows; a value that is not finite
  // keeps the one before. Callers reset the waves afterwards.
  void set_wave_height(float metres);
  void set_size_min(float metres);
  void set_swelling(float value);
  void set_k_bump(float value);

  // How high above the sea level the camera may be for the wave sea: patch x 0.001 x range.
  float wave_reach() const { return patch_size * 0.001f * range; }

  // ---- spectrum ----
  float random_amplitude[spectrum_size][spectrum_size] = {};  // 2r, 0..2
  float random_phase[spectrum_size][spectrum_size] = {};      // 2 pi r
  std::int32_t tile_count = 8;            // patches on each side of the centre in the tiles mode
  std::int32_t row_stride = row_doubles;  // set at reset
  float size_min = 0.0f;                  // added to wave_height for the cell size ([size_min])
  float cell_size = 5.0f;                 // metres between samples, never below 0.2
  float patch_size = 320.0f;              // N x cell_size: the period of the pattern
  float swelling = 0.5f;                  // choppiness; 0 or less switches the displacement off
  float k_bump = 1.0f;                    // bump strength ([k_bump])
  float texture_repeat = 5.0f;
  float amplitude = 1.0f;  // spectrum amplitude A
  float foam_base = 1.0f;  // wind speed / cell_size
  float k_fresn = 0.5f;    // Fresnel exponent of the sea's shaders ([k_fresn])
  // The state for which the sea's shaders and mesh were built.
  std::uint8_t shader_reflect = 0;
  std::uint8_t shader_refract = 0;
  std::uint8_t shader_waves = 0;
  float omega[spectrum_size][spectrum_size] = {};    // deep-water angular frequency
  double h0[spectrum_size][spectrum_size][2] = {};   // initial spectrum, real part first
  double h_t[spectrum_size][spectrum_size][2] = {};  // at wave_time; i < N / 2 used

  // ---- transform arrays, in place: N rows of N / 2 + 1 complex values, or N x N reals ----
  double height_field[grid_size * row_doubles] = {};
  double disp_x[grid_size * row_doubles] = {};
  double disp_z[grid_size * row_doubles] = {};
  void* plan = nullptr;  // the FFTW 2 complex-to-real plan, opaque here
  float sample_normals[grid_size * row_doubles][3] = {};  // unit normal as (x, z, y)

  // ---- sea state and pattern ----
  float wave_height = 0.5f;       // metres ([wave_height])
  float wave_time = 0.0f;         // seconds of unpaused frame time
  float pattern_offset_x = 0.0f;  // world position of sample (0, 0)
  float pattern_offset_z = 0.0f;
  float height_map[grid_size][grid_size] = {};  // [z][x]
  float normal_map_x[grid_size][grid_size] = {};
  float normal_map_y[grid_size][grid_size] = {};
  float normal_map_z[grid_size][grid_size] = {};

  // ---- meshes ----
  float mesh_camera_height = 0.0f;  // above the sea level at the last far-mesh build
  float mesh_camera_cells = 0.0f;   // the same in cells
  std::uint16_t far_vertex_count = 0;
  std::uint16_t far_index_count = 0;
  std::uint16_t grid_vertex_count = 0;
  std::uint16_t grid_index_count = 0;
  std::uint32_t indices_drawn = 0;  // by the tiles in the last frame
  std::uint16_t patch_vertex_count = 0;
  std::uint16_t level_start[level_count_max] = {};
  std::uint16_t level_count[level_count_max] = {};
  std::unique_ptr<std::int32_t[]> far_cell_x;  // cell position of each far vertex
  std::unique_ptr<std::int32_t[]> far_cell_z;
  std::unique_ptr<float[]> far_weight;  // refinement weight of each far vertex
  float range = 2000.0f;  // [sea_res]: the reach of the wave sea and the far mesh's extent
  float detail = 5.0f;
  float look_ahead = 40.0f;  // cells the mesh centre moves along the view

  // ---- drawing ----
  platform::gfx::texture* foam_texture = nullptr;
  platform::gfx::texture* lookup_above = nullptr;
  platform::gfx::texture* lookup_below = nullptr;
  platform::gfx::texture* bump_texture = nullptr;
  platform::gfx::vertex_buffer* far_vb = nullptr;
  platform::gfx::index_buffer* far_ib = nullptr;
  platform::gfx::vertex_buffer* grid_vb = nullptr;
  platform::gfx::index_buffer* grid_ib = nullptr;
  platform::gfx::vertex_shader* vertex_shader = nullptr;  // the current pair; null: undrawn
  platform::gfx::pixel_shader* pixel_shader = nullptr;
  float light_vector[3] = {0.0f, 1.0f, 0.0f};  // toward the light that lights the world
  platform::math::matrix world;
  float shaft_x[shaft_count] = {};  // light shafts under water, -10..10
  float shaft_z[shaft_count] = {};
  float shaft_centre[2] = {};  // where the shafts gathered last frame
  platform::gfx::material material;
  // The constant registers the programs read, as last set.
  static constexpr int vertex_registers = 23;
  static constexpr int pixel_registers = 21;
  float vertex_constants[vertex_registers][4] = {};
  float pixel_constants[pixel_registers][4] = {};

 private:
  void release_plan();
  // Transforms a packed half spectrum in place, its unfilled last half-index cleared first.
  void transform(double* data);
  // The wave sea, its reflection and its refraction are on while the camera is within reach
  // of the sea over water; the drawing state follows.
  void choose_state();
  // With the wave sea off the flat sea's cell grows with the camera's height.
  void scale_flat_sea();
  // Creates the four buffers; false at the first that fails.
  bool create_buffers();
  // The compiled stage of a resource number, compiled on first use; null when missing.
  platform::gfx::vertex_shader* vertex_stage(int id);
  platform::gfx::pixel_shader* pixel_stage(int id);
  // World, world x view (x projection) and the camera offset for the current world.
  void set_world_constants();

  bool ready_ = false;
  // The far buffers while a build holds them locked.
  sea_vertex* building_vertices_ = nullptr;
  std::uint16_t* building_indices_ = nullptr;
  // Compiled stages by resource number, kept until release so a state change never compiles.
  static constexpr int stage_slots = 8;
  int vertex_ids_[stage_slots] = {};
  platform::gfx::vertex_shader* vertex_stages_[stage_slots] = {};
  int pixel_ids_[stage_slots] = {};
  platform::gfx::pixel_shader* pixel_stages_[stage_slots] = {};
};
