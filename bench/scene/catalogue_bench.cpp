// Indexing the vehicle catalogue at start-up: 1,023 vehicle folders, each with a 60-line
// vehicle.cfg, in a temporary working folder. The budget is 250 ms for the whole index.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "scene/scene_proxie.h"

namespace {

namespace fs = std::filesystem;

// A working folder of vehicles for the program's lifetime.
struct vehicle_folders {
  vehicle_folders() {
    std::string pattern = (fs::temp_directory_path() / "kestrune-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    root = pattern;
    std::string cfg = "boat [type]\r\n12.5 [boat_length]\r\n1 [has_sails]\r\n";
    for (int line = 0; line < 56; ++line)
      cfg += std::to_string(line) + ".5 [setting_" + std::to_string(line) + "]\r\n";
    cfg += "2 [num_props]\r\n";
    for (int i = 0; i < 1023; ++i) {
      const fs::path folder = root / "vehicles" / ("vehicle_" + std::to_string(i));
      fs::create_directories(folder);
      std::ofstream(folder / "vehicle.cfg", std::ios::binary) << cfg;
    }
    fs::current_path(root);
  }
  ~vehicle_folders() {
    std::error_code ec;
    fs::current_path(fs::temp_directory_path(), ec);
    fs::remove_all(root, ec);
  }
  fs::path root;
};

void index_vehicles(benchmark::State& state) {
  static vehicle_folders folders;
  for (auto _ : state) {
    proxie.index_vehicles();
    benchmark::DoNotOptimize(proxie.catalogue_count);
  }
  if (proxie.catalogue_count != 1023) state.SkipWithError("not every folder was catalogued");
}
BENCHMARK(index_vehicles)->Unit(benchmark::kMillisecond);

}  // namespace
