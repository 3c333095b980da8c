// Docking steering's search: a boat among 200 laid tracks of 50 points each around it, every
// one within reach, scored point by point as the boat autopilot asks each step. The budget is
// 0.2 ms a call.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "scene/scene.h"
#include "scene/scene_proxie.h"
#include "scene_graph/frame.h"
#include "scene_graph/visual.h"
#include "vehicles/body_point.h"
#include "vehicles/vehicle.h"

namespace {

void find_dock_among_tracks(benchmark::State& state) {
  world.land.init();
  std::vector<visual*> tracks;
  std::vector<platform::math::vector3> points(50);
  for (int i = 0; i < 200; ++i) {
    visual* v = nullptr;
    if (create_visual(world.land.visuals_frame, &v) != platform::os::s_ok) return;
    const float a = 0.0314f * static_cast<float>(i);
    for (int k = 0; k < 50; ++k) points[k] = {static_cast<float>(k) * 4.0f, 0.0f, 0.0f};
    v->set_points(50, 1, 0, points.data());
    v->set_position(300.0f * std::sin(a), 0.0f, 300.0f * std::cos(a));
    v->update_world();
    tracks.push_back(v);
  }
  auto boat = std::make_unique<vehicle>();
  create_frame(nullptr, &boat->mass_frame, "mass_frame");
  boat->airspeed = 3.0f;
  for (auto _ : state) {
    benchmark::DoNotOptimize(boat->find_dock());
    benchmark::DoNotOptimize(boat->roll_input);
  }
  for (visual* v : tracks) {
    world.land.visuals_frame->remove_child(v);
    v->clear();
    delete v;
  }
}
BENCHMARK(find_dock_among_tracks)->Unit(benchmark::kMicrosecond);

}  // namespace
