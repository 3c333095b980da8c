// The land's object table: one factory run over a full table (1,048,576 entries) whose 2,000
// entries in range are all built already, as every rebuild after a move scans it (nanoseconds a
// scanned entry; the allocations made meanwhile are counted and must be none), and reading an
// automatic list of 100,000 lines. Runs headless on the software device.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "app/d3d_app.h"
#include "scene/scene.h"
#include "scene/scene_proxie.h"
#include "support/allocation_count.h"
#include "support/headless_device.h"

namespace {

namespace fs = std::filesystem;

constexpr int in_range = 2000;

// A folder of its own with the light texture the built lights use.
bool enter_bench_folder() {
  static const bool ready = [] {
    std::error_code error;
    const fs::path folder = fs::temp_directory_path(error) / "kestrune_objects_bench";
    fs::create_directories(folder / "graphics", error);
    fs::create_directories(folder / "scenery" / "b", error);
    fs::copy_file(fs::path(KS_WORLD_DIR) / "graphics" / "light.dds",
                  folder / "graphics" / "light.dds", fs::copy_options::overwrite_existing, error);
    fs::current_path(folder, error);
    if (error || !test_support::open_headless_device(64, 48, "objects bench")) return false;
    app.read_caps();
    world.land.init();
    world.camera.publish();
    std::strcpy(proxie.scenery_name, "b");
    return world.land.objects != nullptr;
  }();
  return ready;
}

void create_objects_full_table(benchmark::State& state) {
  if (!enter_bench_folder()) {
    state.SkipWithError("no device or folder");
    return;
  }
  land& l = world.land;
  world.camera.set_position(0.0f, 100.0f, 0.0f);
  proxie.objects_max = 5000.0f;
  l.release_object_frames();
  l.clear_objects();
  for (std::int32_t i = 0; i < land::object_capacity; ++i) {
    object_entry& e = l.objects[i];
    std::strcpy(e.name, "[Blink]");
    // Blinking lights near the camera, the rest spread far outside the range.
    const float far = i < in_range ? 0.0f : 20000.0f + static_cast<float>(i % 1000) * 10.0f;
    e.x = far + static_cast<float>(i % 50) * 20.0f - 500.0f;
    e.z = static_cast<float>((i / 50) % 50) * 20.0f - 500.0f;
    e.p1 = 2.0f;
    e.p2 = 255.0f;
  }
  l.object_count = land::object_capacity;
  l.create_objects();  // builds the 2,000
  const long before = allocations_made();
  for (auto _ : state) {
    l.create_objects();
    benchmark::DoNotOptimize(l.visible_count);
  }
  state.counters["visible"] = static_cast<double>(l.visible_count);
  state.counters["allocations"] = static_cast<double>(allocations_made() - before);
  state.counters["ns_per_entry"] = benchmark::Counter(
      static_cast<double>(land::object_capacity) * static_cast<double>(state.iterations()),
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  l.release_object_frames();
  l.clear_objects();
}

void read_automatic_list(benchmark::State& state) {
  if (!enter_bench_folder()) {
    state.SkipWithError("no device or folder");
    return;
  }
  static const bool written = [] {
    std::ofstream out("scenery/b/auto_objects.txt", std::ios::binary);
    out << "\n// Automatic objects for grass.jpg\n\n";
    char line[128];
    for (int i = 0; i < 100000; ++i) {
      std::snprintf(line, sizeof line, "house.x\t%f\t%f\t0.000000\t0.500000\t4\t3\t4\n",
                    147.5 + 0.0000025 * i, 12.0 + 0.0000013 * (i % 997));
      out << line;
    }
    return static_cast<bool>(out);
  }();
  if (!written) {
    state.SkipWithError("cannot write the list");
    return;
  }
  land& l = world.land;
  proxie.objects_density = 1.0f;
  for (auto _ : state) {
    l.clear_objects();
    l.load_object_list("auto_objects.txt", 0, 0.0f);
    benchmark::DoNotOptimize(l.object_count);
  }
  state.counters["entries"] = static_cast<double>(l.object_count);
  l.clear_objects();
}

}  // namespace

BENCHMARK(create_objects_full_table)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(read_automatic_list)->Unit(benchmark::kMillisecond)->Iterations(5);
