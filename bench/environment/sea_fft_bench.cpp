// Timing of the sea's wave model: one bare 64 x 64 in-place complex-to-real transform, the whole
// height-field update of a frame (spectrum, three transforms, normals and maps), the transform
// against a direct row-column DFT of the same input, and the height query.
#include <benchmark/benchmark.h>
#include <rfftw.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

#include "app/d3d_app.h"
#include "environment/sea.h"
#include "environment/sea_reference.h"
#include "scene/scene.h"
#include "scene/scene_proxie.h"

namespace {

constexpr int n = sea::grid_size;
constexpr int stride = sea::row_doubles;

// A sea after its start-up reset with the wave sea on (camera 20 m up), its spectrum at 1 s.
std::unique_ptr<sea> wave_sea() {
  app.use_waves = 1;
  world.camera.set_position(0.0f, 20.0f, 0.0f);
  world.camera.update(0.0f, 0.0f);
  auto s = std::make_unique<sea>();
  s->reset_waves();
  s->update();
  s->wave_time = 1.0f;
  s->update_fft();
  return s;
}

// The sea's packed height spectrum, the input every transform below starts from.
std::vector<double> packed_heights(const sea& s) {
  std::vector<double> data(static_cast<std::size_t>(n * stride), 0.0);
  for (int i = 0; i < sea::half_size; ++i) {
    for (int j = 0; j < n; ++j) {
      data[static_cast<std::size_t>(j * stride + 2 * i)] = s.h_t[i][j][0];
      data[static_cast<std::size_t>(j * stride + 2 * i + 1)] = s.h_t[i][j][1];
    }
  }
  return data;
}

// The input is copied in before each transform (in place, it is consumed): about 33 KB.
void bm_bare_transform(benchmark::State& state) {
  const auto s = wave_sea();
  const std::vector<double> input = packed_heights(*s);
  std::vector<double> data(input.size());
  rfftwnd_plan plan =
      rfftw2d_create_plan(n, n, FFTW_COMPLEX_TO_REAL, FFTW_ESTIMATE | FFTW_IN_PLACE);
  for (auto _ : state) {
    std::memcpy(data.data(), input.data(), input.size() * sizeof(double));
    rfftwnd_one_complex_to_real(plan, reinterpret_cast<fftw_complex*>(data.data()), nullptr);
    benchmark::DoNotOptimize(data.data());
  }
  rfftwnd_destroy_plan(plan);
}
BENCHMARK(bm_bare_transform)->Unit(benchmark::kMicrosecond);

void bm_height_field_update(benchmark::State& state) {
  const auto s = wave_sea();
  for (auto _ : state) {
    s->wave_time += 0.016f;
    s->update_fft();
    benchmark::DoNotOptimize(s->height_map[0][0]);
  }
}
BENCHMARK(bm_height_field_update)->Unit(benchmark::kMicrosecond);

// The library's transform over the direct DFT of the same input, as the counter fftw_over_dft.
void bm_transform_against_direct_dft(benchmark::State& state) {
  using clock = std::chrono::steady_clock;
  const auto s = wave_sea();
  const std::vector<double> input = packed_heights(*s);
  std::vector<double> data(input.size());
  rfftwnd_plan plan =
      rfftw2d_create_plan(n, n, FFTW_COMPLEX_TO_REAL, FFTW_ESTIMATE | FFTW_IN_PLACE);
  sea_reference::half_spectrum x;
  sea_reference::pack(*s, -1, x);
  static double out[n][n];
  constexpr int transforms = 200;
  double fftw_seconds = 0.0, dft_seconds = 0.0;
  for (auto _ : state) {
    const auto t0 = clock::now();
    for (int k = 0; k < transforms; ++k) {
      std::memcpy(data.data(), input.data(), input.size() * sizeof(double));
      rfftwnd_one_complex_to_real(plan, reinterpret_cast<fftw_complex*>(data.data()), nullptr);
      benchmark::DoNotOptimize(data.data());
    }
    const auto t1 = clock::now();
    sea_reference::inverse(x, out);
    benchmark::DoNotOptimize(out[0][0]);
    const auto t2 = clock::now();
    fftw_seconds += std::chrono::duration<double>(t1 - t0).count() / transforms;
    dft_seconds += std::chrono::duration<double>(t2 - t1).count();
  }
  rfftwnd_destroy_plan(plan);
  const double runs = static_cast<double>(state.iterations());
  state.counters["fftw_us"] = 1e6 * fftw_seconds / runs;
  state.counters["dft_us"] = 1e6 * dft_seconds / runs;
  state.counters["fftw_over_dft"] = fftw_seconds / dft_seconds;
}
BENCHMARK(bm_transform_against_direct_dft)->Unit(benchmark::kMillisecond);

void bm_height_at(benchmark::State& state) {
  const auto s = wave_sea();
  constexpr int points = 4096;
  std::vector<float> xs(points), zs(points);
  for (int k = 0; k < points; ++k) {
    xs[static_cast<std::size_t>(k)] = -500.0f + 0.37f * static_cast<float>(k * 7 % 2711);
    zs[static_cast<std::size_t>(k)] = 300.0f - 0.29f * static_cast<float>(k * 13 % 3001);
  }
  std::size_t k = 0;
  float h = 0.0f;
  for (auto _ : state) {
    s->height_at(xs[k], zs[k], &h);
    benchmark::DoNotOptimize(h);
    k = (k + 1) & (points - 1);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(bm_height_at)->Unit(benchmark::kNanosecond);

}  // namespace
