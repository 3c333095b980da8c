// The sea's wave model: a periodic 64 x 64 height field with choppy horizontal displacement and
// per-sample normals, recomputed every frame by an inverse FFT of a wind-driven spectrum; the
// height and normal queries the rest of the program stands on; the choice each frame whether the
// wave sea is in effect; the drift of the pattern under the floating origin; and the animation
// of the caustics that the terrain and object renderers project. One instance, a member of the
// scene. The sea's meshes and drawing read the arrays below.
//
// Coordinates: metres and radians, world x east and z north. The spectrum arrays are indexed
// [i][j] with i along x and j along z; the transform arrays and maps [z][x].
#pragma once

#include <cstdint>

class sea {
 public:
  static constexpr std::int32_t grid_size = 64;  // samples per side (N), fixed
  static constexpr std::int32_t spectrum_size = grid_size + 1;
  static constexpr std::int32_t half_size = grid_size / 2;
  // Row length, in doubles, of the in-place transform arrays: N / 2 + 1 complex values.
  static constexpr std::int32_t row_doubles = grid_size + 2;
  static constexpr std::int32_t shaft_count = 12;
  static constexpr float max_range = 4200.0f;  // the farthest range the sea's meshes hold

  // Draws the random amplitudes and phases of the spectrum, then the light-shaft positions,
  // from the program's generator seeded with 1, so that every run shows the same sea.
  sea();
  ~sea();
  sea(const sea&) = delete;
  sea& operator=(const sea&) = delete;

  // Start-up: the first reset, which makes the transform plan.
  bool init();
  // Frees the transform plan; a later reset makes it again.
  void release();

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

  // ---- drawing values the wave model owns ----
  float range = 2000.0f;  // [sea_res]: the reach of the wave sea and the far mesh's extent
  float shaft_x[shaft_count] = {};  // light shafts under water, -10..10
  float shaft_z[shaft_count] = {};

 private:
  // Transforms a packed half spectrum in place, its unfilled last half-index cleared first.
  void transform(double* data);
  // The wave sea, its reflection and its refraction are on while the camera is within reach
  // of the sea over water; the drawing state follows.
  void choose_state();
  // With the wave sea off the flat sea's cell grows with the camera's height.
  void scale_flat_sea();
};
