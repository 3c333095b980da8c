// The data-file search that every object load runs (on loader threads too), in a scenery folder
// of a realistic size: a hit in each searched folder, a name in another case, and a miss.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>

#include "scene/scene_proxie.h"
#include "support/temp_folder.h"

namespace {

// A working folder with 500 scenery files, 200 common models and 100 graphics and sounds each.
struct content {
  content() {
    for (int i = 0; i < 500; ++i) folder.write("scenery/Lake/obj" + std::to_string(i) + ".x", "x");
    for (int i = 0; i < 200; ++i) folder.write("common/model" + std::to_string(i) + ".x", "x");
    for (int i = 0; i < 100; ++i) {
      folder.write("graphics/tex" + std::to_string(i) + ".jpg", "x");
      folder.write("sounds/snd" + std::to_string(i) + ".wav", "x");
    }
    folder.write("common/Mixed.X", "x");
    std::strcpy(proxie->scenery_name, "Lake");
  }
  test_support::temp_folder folder;
  std::unique_ptr<scene_proxie> proxie = std::make_unique<scene_proxie>();
};

void find_file(benchmark::State& state, const char* name) {
  content c;
  std::string out;
  for (auto _ : state) {
    std::string n = name;
    benchmark::DoNotOptimize(c.proxie->find_file(out, n));
  }
}

BENCHMARK_CAPTURE(find_file, scenery_hit, "obj250.x");
BENCHMARK_CAPTURE(find_file, common_hit, "model100.x");
BENCHMARK_CAPTURE(find_file, other_case, "mixed.x");
BENCHMARK_CAPTURE(find_file, sounds_hit, "snd50.wav");
BENCHMARK_CAPTURE(find_file, miss, "missing.x");

}  // namespace
