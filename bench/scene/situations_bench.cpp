// Writing and reading (parse only, vehicles taken by a fixture loader) a situation of 63
// vehicles, each with a private route of 63 waypoints: each must stay well under 5 ms.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

#include "scene/situation_file.h"

namespace {

// Fills the table to max_vehicles, varying the values by index so the text differs from entry to
// entry: vehicle 20 is named vehicle_20, with type 20 % 14 = 6, east 147.52 and alt 120.
std::unique_ptr<situation> full_situation() {
  auto s = std::make_unique<situation>();
  s->vehicle_count = situation::max_vehicles;
  for (int i = 0; i < s->vehicle_count; ++i) {
    situation_vehicle& v = s->vehicles[i];
    std::snprintf(v.name, sizeof v.name, "vehicle_%02d", i);
    v.type = i % 14;
    v.east = 147.5 + 0.001 * i;
    v.north = 12.1 + 0.001 * i;
    v.alt = 100.0f + static_cast<float>(i);
    // The count must match the bound of the loop below, so that each waypoint it announces has
    // been given values.
    v.route.count = 63;
    for (int k = 0; k < 63; ++k) {
      v.route.longitude[k] = 147.5f + 0.0001f * static_cast<float>(k);
      v.route.latitude[k] = 12.1f + 0.0001f * static_cast<float>(k);
      v.route.altitude[k] = static_cast<float>(k);
    }
  }
  s->my_index = 1;
  s->description = "Sixty-three vehicles";
  return s;
}

// Accepts each vehicle without touching it, so the load timing holds no model loading.
bool take_every_vehicle(void*, situation_vehicle&) {
  return true;
}

void save_situation_text(benchmark::State& state) {
  const auto s = full_situation();
  for (auto _ : state) benchmark::DoNotOptimize(format_situation(*s));
}
BENCHMARK(save_situation_text)->Unit(benchmark::kMillisecond);

void load_situation_text(benchmark::State& state) {
  // The text is made once, outside the timed loop. The target is reused, so passes after the first
  // parse over a table that is already filled.
  const std::string text = format_situation(*full_situation());
  auto s = std::make_unique<situation>();
  for (auto _ : state) {
    parse_situation(text, *s, take_every_vehicle, nullptr);
    benchmark::DoNotOptimize(s->vehicle_count);
  }
}
BENCHMARK(load_situation_text)->Unit(benchmark::kMillisecond);

}  // namespace
