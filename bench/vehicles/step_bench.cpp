// The whole local step of 63 vehicles of the default world (its 18 folders in turn, the flying
// ones in flight, the others on flat ground) in a 60 Hz frame of two physics sub-steps, and
// the share of it that the flight state and the control laws take, with the laws' own share.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/d3d_app.h"
#include "scene/scene_proxie.h"
#include "scene/surface_fixture.h"
#include "scene_graph/frame.h"
#include "support/temp_folder.h"
#include "vehicles/vehicle.h"

namespace {

const surface_fixture flat;
std::uint32_t tick = 1000000;

void next_frame() { proxie.step_clock_idle_at(tick += (tick % 3 == 2 ? 16 : 17)); }

// The 63 vehicles, loaded once in a generated copy of the default world's vehicles.
std::vector<std::unique_ptr<vehicle>>& fleet() {
  static test_support::temp_folder folder;
  static std::vector<std::unique_ptr<vehicle>> vehicles;
  if (!vehicles.empty()) return vehicles;
  const std::string command = std::string("\"") + KS_WORLD_GEN + "\" \"" +
                              folder.path().string() + "\" vehicles vehicles_models";
  if (std::system(command.c_str()) != 0) return vehicles;
  proxie.surface = &flat;
  proxie.near_view = 1;
  app.step_time = 10;
  for (int i = 0; i < 200; ++i) next_frame();
  const char* names[] = {"hang_glider", "para_glider", "ultralight", "glider", "trainer", "trike",
                         "paraplane", "autogyro", "helicopter", "jeep", "launch", "submarine",
                         "balloon", "quad", "jet", "trainer_el", "catamaran", "kit"};
  for (int i = 0; i < vehicle::max_vehicles; ++i) {
    auto v = std::make_unique<vehicle>();
    if (!v->load(names[i % std::size(names)], i)) continue;
    const bool surface = v->is_surface_type();
    v->mass_frame->set_position(static_cast<float>(i % 8) * 200.0f, surface ? 2.0f : 300.0f,
                                static_cast<float>(i / 8) * 200.0f);
    v->place(0.0f, 0.0f, 0.0f, !surface);
    v->engine_on = v->has_engine ? 1 : 0;
    v->set_throttles(0.7f);
    vehicles.push_back(std::move(v));
  }
  return vehicles;
}

void whole_local_step(benchmark::State& state) {
  auto& vehicles = fleet();
  if (vehicles.empty()) {
    state.SkipWithError("the default world's vehicles did not load");
    return;
  }
  for (auto _ : state) {
    next_frame();
    for (auto& v : vehicles) v->step(false);
  }
  state.counters["sub_steps"] = proxie.step_count;
  state.counters["vehicles"] = static_cast<double>(vehicles.size());
}
BENCHMARK(whole_local_step)->Unit(benchmark::kMillisecond);

// The flight state and the control laws of every vehicle, the laws' share of them reported.
void flight_state_and_laws(benchmark::State& state) {
  auto& vehicles = fleet();
  if (vehicles.empty()) {
    state.SkipWithError("the default world's vehicles did not load");
    return;
  }
  using clock = std::chrono::steady_clock;
  clock::duration laws{}, all{};
  for (auto _ : state) {
    next_frame();
    const auto start = clock::now();
    for (auto& v : vehicles) v->update_flight_state();
    const auto measured = clock::now();
    for (auto& v : vehicles) v->run_control_law();
    const auto end = clock::now();
    laws += end - measured;
    all += end - start;
  }
  state.counters["laws_share"] =
      all.count() > 0 ? static_cast<double>(laws.count()) / static_cast<double>(all.count()) : 0.0;
}
BENCHMARK(flight_state_and_laws)->Unit(benchmark::kMillisecond);

}  // namespace
