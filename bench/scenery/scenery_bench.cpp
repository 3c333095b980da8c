// The land on the default world's coast (1024 x 1024 samples): the height and the height with
// its normal at random points, as physics and placement ask them many times a frame (the
// allocations made meanwhile are counted and must be none), and loading the whole scenery with
// its terrain textures at full (1024) and at reduced (256) texel sizes, again and first. Runs
// headless on the software device in the generated world (build/world), which it only reads.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <vector>

#include "app/d3d_app.h"
#include "platform/math/types.h"
#include "platform/os/random.h"
#include "scene/scene.h"
#include "scene/scene_proxie.h"
#include "support/allocation_count.h"
#include "support/headless_device.h"

namespace {

namespace fs = std::filesystem;
namespace os = platform::os;

// The device on a hidden window, in the world folder, for the whole program.
bool open_world() {
  static const bool ready = [] {
    std::error_code error;
    fs::current_path(KS_WORLD_DIR, error);
    if (error || !test_support::open_headless_device(320, 240, "scenery bench")) return false;
    app.read_caps();
    app.use_bump = 1;
    world.land.init();
    return true;
  }();
  return ready;
}

bool load_coast(int texel_edge) {
  app.max_volume_size = texel_edge;
  app.use_auto_obj = 0;  // the world is only read: no automatic list made in it
  world.land.load("coast");
  return proxie.scenery_loaded && world.land.texture_size == texel_edge;
}

// Points spread over the grid, and the queries' cost per point.
template <class Query>
void queries(benchmark::State& state, Query query) {
  if (!open_world() || !load_coast(256)) {
    state.SkipWithError("no device, world or coast");
    return;
  }
  constexpr int points = 4096;
  std::vector<float> x(points), z(points);
  const float size = static_cast<float>(world.land.cols) * world.land.spacing;
  for (int i = 0; i < points; ++i) {
    x[i] = size * static_cast<float>(os::random_int()) / static_cast<float>(os::random_max);
    z[i] = size * static_cast<float>(os::random_int()) / static_cast<float>(os::random_max);
  }
  const long before = allocations_made();
  int i = 0;
  for (auto _ : state) {
    query(x[i], z[i]);
    i = (i + 1) & (points - 1);
  }
  state.counters["allocations"] = static_cast<double>(allocations_made() - before);
}

void height_at(benchmark::State& state) {
  queries(state, [](float x, float z) {
    float h = 0.0f;
    world.land.height_at(x, z, h);
    benchmark::DoNotOptimize(h);
  });
}

void height_normal_at(benchmark::State& state) {
  queries(state, [](float x, float z) {
    float h = 0.0f;
    platform::math::vector3 n;
    world.land.height_normal_at(x, z, h, n);
    benchmark::DoNotOptimize(h);
    benchmark::DoNotOptimize(n);
  });
}

// Loading the coast again, as a switch between sceneries does: the volume textures of the
// scenery before are written over.
void load_again(benchmark::State& state) {
  if (!open_world() || !load_coast(static_cast<int>(state.range(0)))) {
    state.SkipWithError("no device, world or coast");
    return;
  }
  for (auto _ : state) {
    if (!load_coast(static_cast<int>(state.range(0))))
      state.SkipWithError("the coast did not load");
  }
}

// The first load of a run: the device makes the volume textures too.
void load_first(benchmark::State& state) {
  if (!open_world()) {
    state.SkipWithError("no device or world");
    return;
  }
  for (auto _ : state) {
    state.PauseTiming();
    world.land.reset();
    state.ResumeTiming();
    if (!load_coast(static_cast<int>(state.range(0))))
      state.SkipWithError("the coast did not load");
  }
}

BENCHMARK(height_at)->Iterations(10'000'000);
BENCHMARK(height_normal_at)->Iterations(10'000'000);
BENCHMARK(load_again)->Arg(1024)->Arg(256)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(load_first)->Arg(1024)->Arg(256)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
