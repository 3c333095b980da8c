// The sea's wave model: the transform against a direct reference, the spectrum and its reset,
// the queries, the direction the waves travel, and the per-frame state with the caustics and
// the origin shift.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <numbers>
#include <vector>

#include "app/d3d_app.h"
#include "environment/sea.h"
#include "platform/math/math.h"
#include "scene/scene.h"
#include "scene/scene_proxie.h"
#include "sea_reference.h"

namespace {

constexpr float pi = std::numbers::pi_v<float>;
constexpr int n = sea::grid_size;
constexpr int stride = sea::row_doubles;

// The scene's camera at world (x, z) and an altitude, updated as every frame does: it publishes
// the altitude the sea decides by and the view the caustics follow. A high camera shifts the
// world's origin up.
void place_camera(float x, float altitude, float z) {
  world.camera.set_position(x, altitude - proxie.origin_offset[1], z);
  world.camera.update(0.0f, 0.0f);
}

void restore_origin() {
  proxie.shift_world_origin(-proxie.origin_offset[0], -proxie.origin_offset[1],
                            -proxie.origin_offset[2]);
}

void set_wind(float direction, float speed) {
  proxie.wind_dir = direction;
  proxie.wind_speed = speed;
  proxie.wind_x = speed * std::sin(direction);
  proxie.wind_z = speed * std::cos(direction);
}

float flat_level() {
  return proxie.tide_alt - proxie.origin_offset[1];
}

// A sea after the start-up reset, the wave sea on with the camera 20 m up.
class sea_model : public ::testing::Test {
 protected:
  void SetUp() override {
    app.use_waves = 1;
    place_camera(0.0f, 20.0f, 0.0f);
    s = std::make_unique<sea>();
    s->reset_waves();
    s->update();
    ASSERT_TRUE(app.waves_active);
  }
  void TearDown() override {
    app.use_waves = app.use_refmap = app.use_refrac = app.paused = app.waves_active = 0;
    app.use_caustics = 1;
    set_wind(pi, 1.0f);
    proxie.current_x = proxie.current_z = 0.0f;
    proxie.tide_alt = 0.0f;
    restore_origin();
    place_camera(0.0f, 20.0f, 0.0f);
  }

  double height(int z, int x) const { return s->height_field[z * stride + x]; }
  float query(float x, float z) const {
    float h = 0.0f;
    s->height_at(x, z, &h);
    return h;
  }
  // World x, z of fraction (fx, fz) inside the cell that the map's sample (i, j) starts.
  float cell_x(int i, float fx) const {
    return s->pattern_offset_x + (static_cast<float>(i - 1) + fx) * s->cell_size;
  }
  float cell_z(int j, float fz) const {
    return s->pattern_offset_z + (static_cast<float>(j - 1) + fz) * s->cell_size;
  }

  std::unique_ptr<sea> s;
};

// Each array against the direct DFT of what was packed into it, with its parity and scale.
void expect_matches_reference(const sea& s, int which, const double* data, int negated_parity,
                              double scale) {
  sea_reference::half_spectrum x;
  sea_reference::pack(s, which, x);
  static double out[n][n];
  sea_reference::inverse(x, out);
  double largest = 0.0, worst = 0.0;
  for (int z = 0; z < n; ++z) {
    for (int xi = 0; xi < n; ++xi) {
      const double sign = ((xi + z) & 1) == negated_parity ? -1.0 : 1.0;
      const double expected = sign * scale * out[z][xi];
      largest = std::max(largest, std::fabs(expected));
      worst = std::max(worst, std::fabs(expected - data[z * stride + xi]));
    }
  }
  EXPECT_GT(largest, 0.0);
  EXPECT_LE(worst, 1e-9 * largest) << "array " << which;
}

TEST_F(sea_model, TransformsMatchTheDirectInverseAtThreeTimes) {
  const double displacement_scale = s->swelling * 5.0;  // wave height 0.5: no root taken
  for (float t : {0.0f, 1.0f, 37.25f}) {
    SCOPED_TRACE(t);
    s->wave_time = t;
    s->update_fft();
    expect_matches_reference(*s, -1, s->height_field, 1, 1.0);
    expect_matches_reference(*s, 0, s->disp_x, 0, displacement_scale);
    expect_matches_reference(*s, 1, s->disp_z, 0, displacement_scale);
  }
}

TEST_F(sea_model, TheMapAtOneSecondIsTheSameInEveryRun) {
  s->wave_time = 1.0f;
  s->update_fft();
  // Rounded to a micrometre so that the hash pins the pattern, not the last bits of a libm.
  std::uint64_t hash = 1469598103934665603ull;
  for (const auto& row : s->height_map) {
    for (float h : row) {
      const auto v = static_cast<std::uint64_t>(std::llround(static_cast<double>(h) * 1e6));
      hash = (hash ^ v) * 1099511628211ull;
    }
  }
  EXPECT_EQ(hash, 10208412057376961966ull);
}

// ---- spectrum and reset ----

struct reset_case {
  const char* name;
  float wind_speed, wave_height, size_min;
  float cell, amplitude, foam_base;
};

TEST_F(sea_model, ResetDerivesTheCellAndAmplitudeFromTheSeaState) {
  const reset_case cases[] = {
      {"start-up", 1.0f, 0.5f, 0.0f, 0.5f, 0.0005f * std::sqrt(0.5f), 2.0f},
      {"no wind", 0.0f, 0.5f, 0.0f, 0.5f, 0.0005f * std::sqrt(0.5f), 0.0f},
      {"calm: flat but active", 1.0f, 0.0f, 0.0f, 0.2f, 0.0f, 5.0f},
      {"negative wave height", 1.0f, -1.0f, 0.0f, 0.2f, 0.0f, 5.0f},
      {"long waves", 3.0f, 2.0f, 1.0f, 3.0f, 0.0005f * std::sqrt(2.0f), 1.0f},
  };
  for (const reset_case& c : cases) {
    SCOPED_TRACE(c.name);
    set_wind(pi, c.wind_speed);
    s->set_wave_height(c.wave_height);
    s->set_size_min(c.size_min);
    s->reset_waves();
    EXPECT_FLOAT_EQ(s->cell_size, c.cell);
    EXPECT_FLOAT_EQ(s->patch_size, 64.0f * c.cell);
    EXPECT_FLOAT_EQ(s->amplitude, c.amplitude);
    EXPECT_FLOAT_EQ(s->foam_base, c.foam_base);
    s->update();
    ASSERT_TRUE(app.waves_active);
    bool finite = true, flat = true;
    for (int z = 0; z < n; ++z) {
      for (int x = 0; x < n; ++x) {
        const float h = s->height_map[z][x];
        finite = finite && std::isfinite(h) && std::isfinite(s->disp_x[z * stride + x]) &&
                 std::isfinite(s->normal_map_y[z][x]);
        flat = flat && h == 0.0f;
      }
    }
    EXPECT_TRUE(finite);
    EXPECT_EQ(flat, c.amplitude == 0.0f);
  }
}

TEST_F(sea_model, NoWaveRunsAgainstTheWindNorAtTheCentre) {
  // The wind from the west: waves run east, every wave vector with a westward part is empty.
  set_wind(pi / 2.0f, 5.0f);
  s->reset_waves();
  int filled = 0;
  for (int i = 0; i <= n; ++i) {
    for (int j = 0; j <= n; ++j) {
      const bool against = i > sea::half_size;
      const bool centre = i == sea::half_size && j == sea::half_size;
      const double magnitude = std::hypot(s->h0[i][j][0], s->h0[i][j][1]);
      if (against || centre) {
        EXPECT_EQ(magnitude, 0.0) << i << ", " << j;
      } else if (magnitude > 0.0) {
        ++filled;
      }
    }
  }
  EXPECT_GT(filled, 1000);
  EXPECT_EQ(s->phillips(0.5f, 0.0f), 0.0f);
  EXPECT_GT(s->phillips(-0.5f, 0.0f), 0.0f);
}

TEST_F(sea_model, SwellingScalesTheDisplacementByTheRootOfTheWaveHeight) {
  s->set_wave_height(4.0f);
  s->set_swelling(1.0f);
  s->reset_waves();
  s->wave_time = 3.0f;
  s->update_fft();
  expect_matches_reference(*s, 0, s->disp_x, 0, 2.5);
  expect_matches_reference(*s, 1, s->disp_z, 0, 2.5);

  s->set_swelling(0.0f);
  s->update_fft();
  for (int k = 0; k < n * stride; ++k) {
    ASSERT_EQ(s->disp_x[k], 0.0);
    ASSERT_EQ(s->disp_z[k], 0.0);
  }
}

TEST_F(sea_model, ValuesThatAreNotFiniteKeepThePreviousOnes) {
  for (float bad : {NAN, INFINITY, -INFINITY}) {
    s->set_wave_height(bad);
    s->set_size_min(bad);
    s->set_swelling(bad);
    s->set_k_bump(bad);
  }
  EXPECT_EQ(s->wave_height, 0.5f);
  EXPECT_EQ(s->size_min, 0.0f);
  EXPECT_EQ(s->swelling, 0.5f);
  EXPECT_EQ(s->k_bump, 1.0f);
}

// ---- queries ----

TEST_F(sea_model, AQueryOnASampleReadsTheNextSample) {
  s->shift_origin(13.7f, -4.2f);
  const int steps[] = {0, 7, 62, 63, -1, -64, 130};
  for (int k : steps) {
    for (int m : steps) {
      const float x = s->pattern_offset_x + static_cast<float>(k) * s->cell_size;
      const float z = s->pattern_offset_z + static_cast<float>(m) * s->cell_size;
      const int column = ((k + 1) % n + n) % n, row = ((m + 1) % n + n) % n;
      EXPECT_NEAR(query(x, z), s->height_map[row][column] + flat_level(), 2e-4f) << k << ", " << m;
    }
  }
}

TEST_F(sea_model, NegativeCoordinatesInterpolateAsPositiveOnes) {
  const float patch = s->patch_size;
  for (float x : {0.13f, 5.77f, 17.01f}) {
    for (float z : {0.42f, 9.9f, 30.5f}) {
      const float h = query(x, z);
      EXPECT_NEAR(query(x - 3.0f * patch, z - 5.0f * patch), h, 1e-4f);
      EXPECT_NEAR(query(x - patch, z), h, 1e-4f);
    }
  }
}

TEST_F(sea_model, EachHalfOfACellLiesInThePlaneOfItsCorners) {
  using platform::math::vector3;
  const int i = 10, j = 20;
  const auto corner = [&](int di, int dj) {
    return vector3{static_cast<float>(di), s->height_map[j + dj][i + di], static_cast<float>(dj)};
  };
  // The diagonal runs from (i1, j0) to (i0, j1).
  struct half {
    float fx, fz;
    vector3 a, b, c;
  } halves[] = {{0.2f, 0.3f, corner(0, 0), corner(1, 0), corner(0, 1)},
                {0.7f, 0.6f, corner(1, 0), corner(1, 1), corner(0, 1)}};
  for (const half& h : halves) {
    const vector3 normal = platform::math::cross(h.b - h.a, h.c - h.a);
    const float expected =
        h.a.y - (normal.x * (h.fx - h.a.x) + normal.z * (h.fz - h.a.z)) / normal.y;
    EXPECT_NEAR(query(cell_x(i, h.fx), cell_z(j, h.fz)), expected + flat_level(), 1e-5f);
  }
  // Next to a row the height runs along that row alone.
  const auto row = [&](int dj, float fx) {
    const float* r = s->height_map[j + dj];
    return r[i] + (r[i + 1] - r[i]) * fx + flat_level();
  };
  EXPECT_NEAR(query(cell_x(i, 0.4f), cell_z(j, 0.005f)), row(0, 0.4f), 1e-5f);
  EXPECT_NEAR(query(cell_x(i, 0.4f), cell_z(j, 0.995f)), row(1, 0.4f), 1e-5f);
}

TEST_F(sea_model, TheFlatSeaAnswersTheSeaLevel) {
  proxie.tide_alt = 2.5f;
  app.use_waves = 0;
  s->update();
  ASSERT_FALSE(app.waves_active);
  float h = 0.0f, nx = 1.0f, ny = 0.0f, nz = 1.0f;
  for (float x : {0.3f, -170.0f, 4000.0f}) {
    EXPECT_EQ(query(x, 11.0f), 2.5f);
    s->height_normal_at(x, 11.0f, &h, &nx, &ny, &nz);
    EXPECT_EQ(h, 2.5f);
    EXPECT_EQ(nx, 0.0f);
    EXPECT_EQ(ny, 1.0f);
    EXPECT_EQ(nz, 0.0f);
  }
}

TEST_F(sea_model, TheNormalQueryFollowsTheDrawnSeaDuringTheFoamPass) {
  // The foam pass clears waves_active while the drawing state stays on.
  app.waves_active = 0;
  float h = 0.0f, nx = 0.0f, ny = 0.0f, nz = 0.0f;
  s->height_normal_at(cell_x(5, 0.5f), cell_z(9, 0.25f), &h, &nx, &ny, &nz);
  EXPECT_EQ(query(cell_x(5, 0.5f), cell_z(9, 0.25f)), flat_level());
  EXPECT_NE(h, flat_level());
  EXPECT_LT(ny, 1.0f);
  EXPECT_GT(ny, 0.5f);
}

TEST_F(sea_model, PointsThatAreNotFiniteOrBeyondAnyWorldGetTheFlatLevel) {
  for (float bad : {NAN, INFINITY, -INFINITY, 1e30f, -1e30f}) {
    for (const auto& [x, z] : {std::pair{bad, 3.0f}, {3.0f, bad}, {bad, bad}}) {
      float h = 1.0f, nx = 1.0f, ny = 0.0f, nz = 1.0f;
      s->height_normal_at(x, z, &h, &nx, &ny, &nz);
      EXPECT_EQ(query(x, z), flat_level());
      EXPECT_EQ(h, flat_level());
      EXPECT_EQ(ny, 1.0f);
    }
  }
  // Far but within reach the answer is a sample of the pattern.
  EXPECT_TRUE(std::isfinite(query(3e8f, -7e8f)));
}

// ---- direction ----

// The shift (in samples) that best carries the map at t onto the map one second later.
std::pair<int, int> drift_in_one_second(sea& s) {
  s.wave_time = 1.0f;
  s.update_fft();
  std::vector<float> before(&s.height_map[0][0], &s.height_map[0][0] + n * n);
  s.wave_time = 2.0f;
  s.update_fft();
  double best = -1e30;
  std::pair<int, int> at{0, 0};
  for (int sz = -n / 2 + 1; sz <= n / 2; ++sz) {
    for (int sx = -n / 2 + 1; sx <= n / 2; ++sx) {
      double c = 0.0;
      for (int z = 0; z < n; ++z) {
        for (int x = 0; x < n; ++x) {
          c += before[z * n + x] * s.height_map[(z + sz + n) % n][(x + sx + n) % n];
        }
      }
      if (c > best) {
        best = c;
        at = {sx, sz};
      }
    }
  }
  return at;
}

TEST_F(sea_model, CrestsTravelWithTheWind) {
  struct {
    float direction;
    int x, z;  // the sign of the drift on each axis, 0 for across
  } cases[] = {{pi / 2.0f, 1, 0}, {1.5f * pi, -1, 0}, {pi, 0, -1}, {0.0f, 0, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.direction);
    set_wind(c.direction, 5.0f);
    s->reset_waves();
    const auto [sx, sz] = drift_in_one_second(*s);
    const auto sign = [](int v) { return (v > 0) - (v < 0); };
    if (c.x != 0) {
      EXPECT_EQ(sign(sx), c.x);
      EXPECT_LT(std::abs(sz), std::abs(sx));
    } else {
      EXPECT_EQ(sign(sz), c.z);
      EXPECT_LT(std::abs(sx), std::abs(sz));
    }
  }
}

// ---- the frame ----

TEST_F(sea_model, TheWaveSeaIsOnOnlyWithinItsReachOfTheSea) {
  // After the start-up reset: cell 0.5 m, patch 32 m, range 2000: a reach of 64 m.
  ASSERT_FLOAT_EQ(s->wave_reach(), 64.0f);
  struct {
    float altitude;
    std::uint8_t waves, reflect, refract;
    bool on;
  } cases[] = {{63.0f, 1, 0, 0, true}, {65.0f, 1, 0, 0, false}, {20.0f, 0, 1, 1, false},
               {20.0f, 1, 1, 0, true}, {65.0f, 1, 1, 1, false}, {-30.0f, 1, 0, 1, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.altitude);
    app.use_waves = c.waves;
    app.use_refmap = c.reflect;
    app.use_refrac = c.refract;
    place_camera(0.0f, c.altitude, 0.0f);
    s->update();
    EXPECT_EQ(app.waves_active != 0, c.on && c.waves);
    EXPECT_EQ(s->shader_waves, app.waves_active);
    const bool near = c.altitude < 64.0f;
    EXPECT_EQ(s->shader_reflect != 0, near && c.reflect);
    EXPECT_EQ(s->shader_refract != 0, near && c.refract);
  }
}

TEST_F(sea_model, TheSurfaceCurrentSurgesAboutTheUsersCurrent) {
  proxie.current_x = 0.75f;
  proxie.current_z = -0.25f;
  set_wind(0.5f, 3.0f);
  for (int frame = 0; frame < 3; ++frame) s->update();
  const float t = s->wave_time;
  EXPECT_FLOAT_EQ(proxie.surface_current_x, std::sin(t) * std::cos(0.5f) + 0.75f);
  EXPECT_FLOAT_EQ(proxie.surface_current_z, std::sin(t) * std::sin(0.5f) - 0.25f);
  EXPECT_EQ(proxie.current_x, 0.75f);
  EXPECT_EQ(proxie.current_z, -0.25f);
}

TEST_F(sea_model, CausticsAnimateWithTheWaveTimeAndDriftWithTheSea) {
  s->wave_time = 1.99f;  // frame 39 of the 20 a second: the 32 frames wrap
  proxie.current_drift[0] = proxie.current_drift[1] = 0.0f;
  set_wind(pi / 2.0f, 4.0f);
  s->update();
  const float dt = proxie.frame_time;
  EXPECT_EQ(proxie.wave_frame, static_cast<int>(20.0f * s->wave_time) % 32);
  EXPECT_FLOAT_EQ(proxie.wave_scale, 5.0f / s->patch_size);
  // With the wave sea on the offset follows the wind; without, the user's current.
  EXPECT_NEAR(proxie.current_drift[0], dt, 1e-6f);
  EXPECT_NEAR(proxie.current_drift[1], 0.0f, 1e-6f);
  app.use_waves = 0;
  proxie.current_x = 2.0f;
  proxie.current_z = -1.0f;
  s->update();
  EXPECT_NEAR(proxie.current_drift[0], dt + 2.0f * dt, 1e-6f);
  EXPECT_NEAR(proxie.current_drift[1], -dt, 1e-6f);
}

TEST_F(sea_model, PausedTheTimeAndDriftStandWhileTheCausticsFollowTheCamera) {
  proxie.current_x = 1.0f;
  proxie.current_z = -0.5f;
  app.use_waves = 0;
  for (int frame = 0; frame < 3; ++frame) s->update();
  const float time = s->wave_time;
  const float drift[2] = {proxie.current_drift[0], proxie.current_drift[1]};
  app.paused = 1;
  // The camera moves and turns (its view follows the mouse's angles) while paused.
  world.camera.set_position(10.0f, 20.0f, -4.0f);
  for (int frame = 0; frame < 8; ++frame) {
    world.camera.update(-0.4f, 0.9f);
    s->update();
  }
  EXPECT_EQ(s->wave_time, time);
  EXPECT_EQ(proxie.current_drift[0], drift[0]);
  EXPECT_EQ(proxie.current_drift[1], drift[1]);
  // The pattern is laid on the world from above: a point's texture coordinates, taken from its
  // position in the camera's axes, depend on its world x and z and the drift only.
  const float scale = proxie.wave_scale;
  const platform::math::matrix& view = *proxie.current_camera.view;
  for (const platform::math::vector3 p :
       {platform::math::vector3{12.0f, -3.0f, 7.0f}, {-40.0f, -9.0f, 25.0f}}) {
    const platform::math::vector3 in_camera = platform::math::vec3_transform_coord(p, view);
    const platform::math::vector4 t =
        platform::math::vec3_transform(in_camera, proxie.caustics_matrix);
    EXPECT_NEAR(t.x, scale * p.x - std::fmod(scale * drift[0], 64.0f), 1e-4f);
    EXPECT_NEAR(t.y, std::fmod(scale * drift[1], 64.0f) - scale * p.z, 1e-4f);
  }
}

TEST_F(sea_model, TheFlatSeaCellFollowsTheCameraHeight) {
  app.use_waves = 0;
  struct {
    float altitude, wave_height, cell;
  } steps[] = {
      {3000.0f, 0.5f, 2.5f},  // a big climb rescales
      {3200.0f, 0.5f, 2.5f},  // within a tenth: kept
      {3400.0f, 0.5f, 3400.0f / 1200.0f},
      {9000.0f, 0.5f, 5.0f},  // at most 6000 m counts
      {-50.0f, 0.5f, 0.5f},   // below the sea level: the sea state's cell
      {3000.0f, 0.0f, 2.5f},
      {-50.0f, 0.0f, 0.2f},  // and never below the reset's bound
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.altitude);
    s->set_wave_height(step.wave_height);
    place_camera(0.0f, step.altitude, 0.0f);
    s->update();
    EXPECT_FLOAT_EQ(s->cell_size, step.cell);
    EXPECT_FLOAT_EQ(s->patch_size, 64.0f * step.cell);
  }
}

TEST_F(sea_model, TheOriginShiftKeepsThePatternInPlace) {
  const float points[][2] = {{0.13f, 0.42f}, {17.01f, -9.9f}, {-30.5f, 5.77f}};
  for (const auto& shift : {std::pair{-1000.0f, 0.0f}, {3000.0f, -2000.0f}, {-7.25f, 12.5f}}) {
    float before[3];
    for (int k = 0; k < 3; ++k) before[k] = query(points[k][0], points[k][1]);
    s->shift_origin(shift.first, shift.second);
    EXPECT_LT(std::fabs(s->pattern_offset_x), s->patch_size);
    EXPECT_LT(std::fabs(s->pattern_offset_z), s->patch_size);
    for (int k = 0; k < 3; ++k) {
      EXPECT_NEAR(query(points[k][0] + shift.first, points[k][1] + shift.second), before[k], 2e-4f);
    }
  }
}

}  // namespace
