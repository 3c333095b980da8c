// The default world's vehicles loaded again, as a situation that changes vehicles does: each
// folder once to make its deck, profile and cables files and fill the texture cache, then all of
// them again per iteration, on the software device in a copy of the generated world.
// Reports the time per vehicle.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/d3d_app.h"
#include "support/headless_device.h"
#include "vehicles/vehicle.h"

namespace {

namespace fs = std::filesystem;

// A copy of the generated world as the working folder, with the device open, for the whole run.
struct world_copy {
  world_copy() {
    std::string pattern = (fs::temp_directory_path() / "kestrune-reload-XXXXXX").string();
    if (!mkdtemp(pattern.data())) return;
    path = pattern;
    std::error_code error;
    fs::copy(KS_WORLD_DIR, path, fs::copy_options::recursive, error);
    if (error) return;
    fs::current_path(path, error);
    if (error || !test_support::open_headless_device(320, 240, "reload bench")) return;
    for (const fs::directory_entry& e : fs::directory_iterator(path / "vehicles")) {
      if (fs::exists(e.path() / "vehicle.cfg")) names.push_back(e.path().filename().string());
    }
    ready = !names.empty();
  }
  ~world_copy() {
    std::error_code error;
    fs::current_path(fs::temp_directory_path(), error);
    fs::remove_all(path, error);
  }
  fs::path path;
  std::vector<std::string> names;
  bool ready = false;
};

// Loads every vehicle into a record of its own; false when one fails.
bool load_all(const std::vector<std::string>& names) {
  for (std::size_t i = 0; i < names.size(); ++i) {
    auto v = std::make_unique<vehicle>();
    if (!v->load(names[i].c_str(), static_cast<int>(i))) return false;
  }
  return true;
}

void BM_ReloadDefaultVehicles(benchmark::State& state) {
  static world_copy world;
  if (!world.ready || !load_all(world.names)) {
    state.SkipWithError("no device, no world or a vehicle that does not load");
    return;
  }
  for (auto _ : state) {
    if (!load_all(world.names)) state.SkipWithError("a vehicle failed to load again");
  }
  state.counters["vehicles"] = static_cast<double>(world.names.size());
  // Seconds per vehicle (shown with its SI prefix, "m" for milliseconds).
  state.counters["per_vehicle"] = benchmark::Counter(
      static_cast<double>(world.names.size()),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
// Wall time: the software device renders on threads of its own.
BENCHMARK(BM_ReloadDefaultVehicles)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
