// Timings of the matrix product, the general inverse and point transforms, which the frame
// tree's world-matrix updates, hit tests and culling run many times per frame.
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/math/math.h"

namespace {

using namespace platform::math;

// A rotation followed by a translation, so the matrix can always be inverted. A seed of 2 gives
// yaw 2, pitch 1, roll -0.5 and a move by (2, -4, 3).
matrix sample_matrix(float seed) {
  return matrix_multiply(matrix_rotation_yaw_pitch_roll(seed, 0.5f * seed, -0.25f * seed),
                         matrix_translation(seed, -2.0f * seed, 3.0f));
}

void matrix_multiply_bench(benchmark::State& state) {
  matrix a = sample_matrix(0.3f);
  const matrix b = sample_matrix(1.7f);
  for (auto _ : state) {
    // Makes the compiler assume that the input may have changed, so the product cannot be computed
    // once and moved out of the loop.
    benchmark::DoNotOptimize(a);
    matrix c = matrix_multiply(a, b);
    benchmark::DoNotOptimize(c);
  }
}
BENCHMARK(matrix_multiply_bench);

void matrix_inverse_bench(benchmark::State& state) {
  matrix m = sample_matrix(0.9f);
  for (auto _ : state) {
    benchmark::DoNotOptimize(m);
    matrix inverse{};
    // Both the returned value and the matrix written are kept alive, so neither half of the work
    // can be dropped.
    benchmark::DoNotOptimize(matrix_inverse(inverse, m));
    benchmark::DoNotOptimize(inverse);
  }
}
BENCHMARK(matrix_inverse_bench);

// The perspective part gives each point its own w, so the divide by w does real work. Depths start
// at 10, before the projection's matrix is applied: point 2 is (2, 1, 12). Items are points, 1024
// an iteration.
void vec3_transform_coord_bench(benchmark::State& state) {
  const matrix m =
      matrix_multiply(sample_matrix(0.4f), matrix_perspective_fov_lh(1.0f, 1.5f, 0.25f, 20000.0f));
  std::vector<vector3> points(static_cast<std::size_t>(state.range(0)));
  for (std::size_t i = 0; i < points.size(); ++i) {
    const float f = static_cast<float>(i);
    points[i] = {f, 0.5f * f, 10.0f + f};
  }
  std::vector<vector3> projected(points.size());
  for (auto _ : state) {
    for (std::size_t i = 0; i < points.size(); ++i)
      projected[i] = vec3_transform_coord(points[i], m);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(vec3_transform_coord_bench)->Arg(1024);

}  // namespace
