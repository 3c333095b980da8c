// A frame of the scene's animals without a plug-in: 63 of the built world's gulls (skinned),
// fish (morph) or deer (animated hierarchy) over a flat fixture, the camera among them, updated
// as the scene's step updates them, with the allocations of the frames counted.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "app/d3d_app.h"
#include "environment/animal.h"
#include "platform/os/random.h"
#include "scene/scene.h"
#include "scene/scene_proxie.h"
#include "scene/surface_fixture.h"
#include "support/allocation_count.h"

namespace {

// Deep water everywhere west of x = 0, flat dry ground east of it; a breeze.
struct shore : surface_fixture {
  float ground_height(float x, float) const override { return x < 0.0f ? -60.0f : 0.0f; }
  float water_height(float x, float z) const override {
    return x < 0.0f ? 0.0f : surface_fixture::water_height(x, z);
  }
  vector3 wind(float, float, float) const override { return {3.0f, 0.0f, 1.0f}; }
};

std::vector<std::unique_ptr<animal>>* open_animals(const char* name, float camera_x) {
  static shore fixture;
  static bool ready = [] {
    std::error_code error;
    std::filesystem::current_path(KS_WORLD_DIR, error);
    proxie.surface = &fixture;
    proxie.frame_time = 1.0f / 60.0f;
    proxie.camera_above_water = 1;
    return !error;
  }();
  if (!ready) return nullptr;
  static std::vector<std::unique_ptr<animal>> herd;
  herd.clear();
  world.camera.set_position(camera_x, 2.0f, 0.0f);
  world.camera.publish();
  platform::os::seed_random(48);
  for (int i = 0; i < scene::table_size - 1; ++i) {
    herd.push_back(std::make_unique<animal>());
    if (!herd.back()->load(name)) return nullptr;
  }
  return &herd;
}

void bm_animals_frame(benchmark::State& state, const char* name, float camera_x) {
  std::vector<std::unique_ptr<animal>>* herd = open_animals(name, camera_x);
  if (!herd) {
    state.SkipWithError("no world or no animal");
    return;
  }
  const auto frame = [herd] {
    proxie.clock_ms += 16;
    for (auto& a : *herd) a->update();
  };
  for (int i = 0; i < 60; ++i) frame();  // settled into their flight
  const long before = allocations_made();
  for (auto _ : state) frame();
  state.counters["allocations"] = static_cast<double>(allocations_made() - before);
  int removed = 0;
  for (const auto& a : *herd) removed += a->remove;
  state.counters["removed"] = removed;
}

BENCHMARK_CAPTURE(bm_animals_frame, gulls, "gull", 0.0f)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(bm_animals_frame, fish, "fish", -500.0f)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(bm_animals_frame, deer, "deer", 500.0f)->Unit(benchmark::kMicrosecond);

}  // namespace
