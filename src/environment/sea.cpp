// The sea's wave model over time: construction, the reset of the spectrum, the per-frame update
// with its state decision and flat-sea scaling, the caustics, the origin shift and the setters
// of the outside values. The transform itself is in sea_fft.cpp, the queries in sea_queries.cpp.
#include "environment/sea.h"

#include <rfftw.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "app/d3d_app.h"
#include "platform/math/math.h"
#include "platform/os/random.h"
#include "scene/scene_proxie.h"

namespace math = platform::math;

namespace {

constexpr double pi = std::numbers::pi;
constexpr double gravity = 9.81;
constexpr float min_cell = 0.2f;
constexpr int caustic_frames = 32;

// The camera height at the flat sea's last rescaling: one value for the whole program.
float flat_sea_height = 0.0f;

float unit_random() {
  return static_cast<float>(platform::os::random_int()) /
         static_cast<float>(platform::os::random_max);
}

void keep_finite(float& field, float value) {
  if (std::isfinite(value)) field = value;
}

template <class T, std::size_t n>
void zero(T (&array)[n]) {
  std::memset(array, 0, sizeof array);
}

}  // namespace

sea::sea() {
  platform::os::seed_random(1);
  for (int i = 0; i < spectrum_size; ++i) {
    for (int j = 0; j < spectrum_size; ++j) {
      random_amplitude[i][j] = 2.0f * unit_random();
      random_phase[i][j] = static_cast<float>(2.0 * pi) * unit_random();
    }
  }
  for (int k = 0; k < shaft_count; ++k) {
    shaft_x[k] = 10.0f * (1.0f - 2.0f * unit_random());
    shaft_z[k] = 10.0f * (1.0f - 2.0f * unit_random());
  }
}

// The device objects went with the scene's shutdown (or the device); the plan goes here.
sea::~sea() {
  release_plan();
}

void sea::release_plan() {
  if (!plan) return;
  rfftwnd_destroy_plan(static_cast<rfftwnd_plan>(plan));
  plan = nullptr;
}

float sea::phillips(float kx, float kz) const {
  const double theta = proxie.wind_dir - pi;  // downwind: the wind direction is where it comes from
  const double d = kx * std::sin(theta) + kz * std::cos(theta);  // not normalised
  if (d < 0.0) return 0.0f;
  const double k2 = static_cast<double>(kx) * kx + static_cast<double>(kz) * kz;
  const double l = (static_cast<double>(size_min) + 10.0) * cell_size;
  if (k2 == 0.0 || l == 0.0) return 0.0f;
  const double p = amplitude * d * d * std::exp(-1.0 / (k2 * l * l)) / (k2 * k2) *
                   std::exp(-k2 * (l / 5.0) * (l / 5.0));
  return static_cast<float>(p);
}

void sea::reset_waves() {
  zero(omega);
  zero(h_t);
  zero(height_field);
  zero(disp_x);
  zero(disp_z);
  zero(h0);
  zero(sample_normals);

  cell_size = std::max(min_cell, wave_height + size_min);
  amplitude = 0.0005f * std::sqrt(std::max(0.0f, wave_height));
  row_stride = row_doubles;
  foam_base = proxie.wind_speed / cell_size;
  patch_size = static_cast<float>(grid_size) * cell_size;

  const double step = 2.0 * pi / patch_size;
  for (int i = 0; i < spectrum_size; ++i) {
    for (int j = 0; j < spectrum_size; ++j) {
      const double kx = (i - half_size) * step;
      const double kz = (j - half_size) * step;
      omega[i][j] = static_cast<float>(std::sqrt(gravity * std::sqrt(kx * kx + kz * kz)));
      const bool centre = i == half_size && j == half_size;
      const double s = centre ? 0.0
                              : std::sqrt(static_cast<double>(
                                    phillips(static_cast<float>(kx), static_cast<float>(kz))));
      const double a = random_amplitude[i][j];
      const double phase = random_phase[i][j];
      h0[i][j][0] = std::sin(phase) * s * a;
      h0[i][j][1] = std::cos(phase) * s * a;
    }
  }
  // The plan depends on the grid size only: made once and kept.
  if (!plan) {
    plan = rfftw2d_create_plan(grid_size, grid_size, FFTW_COMPLEX_TO_REAL,
                               FFTW_ESTIMATE | FFTW_IN_PLACE);
  }
  // The tiles' grid spans tiles of the new patch size.
  build_grid();
}

void sea::update() {
  d3d_app& a = app;
  if (!a.paused) {
    wave_time += proxie.frame_time;
    // The sea's own surge about the user's current.
    proxie.surface_current_x = std::sin(wave_time) * std::cos(proxie.wind_dir) + proxie.current_x;
    proxie.surface_current_z = std::sin(wave_time) * std::sin(proxie.wind_dir) + proxie.current_z;
    choose_state();
    if (shader_waves) {
      update_fft();
      if (app.use_tiles) {
        refresh_patch_vertices();
      } else {
        refresh_far_vertices();
      }
    } else {
      scale_flat_sea();
    }
  }
  // Every frame, paused or not, the scene draws the maps the sea's shaders read.
  if (shader_reflect) proxie.render_sea_pass_1();
  if (shader_refract) proxie.render_sea_pass_2();
  if (a.waves_active) proxie.render_sea_pass_3();
  if (a.use_caustics) update_caustics();
}

void sea::choose_state() {
  d3d_app& a = app;
  const float reach = wave_reach();
  const bool near =
      proxie.camera_alt - proxie.tide_alt < reach && proxie.water_near_camera(0.5f * reach);
  a.waves_active = near && a.use_waves;
  const std::uint8_t waves = a.waves_active;
  const std::uint8_t reflect = near && a.use_refmap;
  const std::uint8_t refract = near && a.use_refrac;
  if (waves == shader_waves && reflect == shader_reflect && refract == shader_refract) return;
  shader_waves = waves;
  shader_reflect = reflect;
  shader_refract = refract;
  if (!ready_) return;
  load_shaders();
  build_mesh();
}

void sea::scale_flat_sea() {
  const float h = proxie.camera_alt - proxie.tide_alt;
  if (!(std::fabs(h - flat_sea_height) / std::max(1200.0f, h) > 0.1f)) return;
  // The bound of the reset keeps the cell positive at or below the sea level too.
  cell_size = std::max({min_cell, std::min(6000.0f, h) / 1200.0f, wave_height + size_min});
  flat_sea_height = h;
  patch_size = static_cast<float>(grid_size) * cell_size;
}

void sea::update_caustics() {
  const d3d_app& a = app;
  proxie.wave_frame = static_cast<std::int32_t>(
      std::fmod(std::trunc(20.0 * static_cast<double>(wave_time)), caustic_frames));
  if (!a.paused) {
    const float dt = proxie.frame_time;
    const bool waves = a.waves_active;
    proxie.current_drift[0] += (waves ? std::sin(proxie.wind_dir) : proxie.current_x) * dt;
    proxie.current_drift[1] += (waves ? std::cos(proxie.wind_dir) : proxie.current_z) * dt;
  }
  const float s = 5.0f / patch_size;
  proxie.wave_scale = s;
  const math::matrix* view = proxie.current_camera.view;
  const math::matrix* eye = proxie.current_camera.world;
  if (!view || !eye) return;
  math::matrix m = math::matrix_multiply(
      math::matrix_multiply(math::matrix_transpose(*view),
                            math::matrix_rotation_x(static_cast<float>(pi / 2.0))),
      math::matrix_scaling(s, s, s));
  m.m[3][0] = s * eye->m[3][0] - std::fmod(s * proxie.current_drift[0], 64.0f);
  m.m[3][1] = std::fmod(s * proxie.current_drift[1], 64.0f) - s * eye->m[3][2];
  proxie.caustics_matrix = m;
}

void sea::shift_origin(float dx, float dz) {
  pattern_offset_x = std::fmod(pattern_offset_x + dx, patch_size);
  pattern_offset_z = std::fmod(pattern_offset_z + dz, patch_size);
  // The drawn sea keeps its place.
  if (shader_waves) refresh_far_vertices();
}

void sea::set_wave_height(float metres) {
  keep_finite(wave_height, metres);
}
void sea::set_size_min(float metres) {
  keep_finite(size_min, metres);
}
void sea::set_swelling(float value) {
  keep_finite(swelling, value);
}
void sea::set_k_bump(float value) {
  keep_finite(k_bump, value);
}
