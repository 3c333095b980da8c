// A frame's worth of the contact searches the vehicles' physics makes: 63 vehicles, 20 points
// each, 4 sub-steps, every point asking the other vehicles' hulls, the scan map, the decks and
// the local wind with the wind shadow and the turbulence on. About 5,000 searches must fit in
// 2 ms; the counter reports microseconds per search.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

#include "app/d3d_app.h"
#include "platform/math/math.h"
#include "platform/os/random.h"
#include "scene/scene.h"
#include "scene/scene_proxie.h"
#include "scene_graph/frame.h"
#include "vehicles/body_point.h"
#include "vehicles/vehicle.h"

namespace {

using platform::math::vector3;

constexpr int vehicle_count = 63;
constexpr int points_per_vehicle = 20;
constexpr int sub_steps = 4;

// 63 vehicles on a 9 x 7 grid 40 m apart around the scan centre, every third one with a deck,
// a scan map with objects on it, and the air's shadow and turbulence switched on.
struct query_world {
  query_world() {
    for (int i = 0; i < vehicle_count; ++i) {
      auto* v = new vehicle;
      v->index = i;
      v->size = 12.0f;
      create_frame(nullptr, &v->mass_frame, "mass_frame");
      create_frame(v->mass_frame, &v->body_frame, "body_frame");
      v->body_frame->own_box_min = {-3.0f, -1.5f, -6.0f};
      v->body_frame->own_box_max = {3.0f, 1.5f, 6.0f};
      v->body_frame->own_radius = platform::math::length({3.0f, 1.5f, 6.0f});
      v->body_frame->compute_bounds(true);
      v->body_frame->compute_radius();
      v->mass_frame->set_position(static_cast<float>(i % 9 - 4) * 40.0f, 0.0f,
                                  static_cast<float>(i / 9 - 3) * 40.0f);
      v->root_point = body_point::add_point(nullptr, 0.0f, 0.0f, 0.0f, element::body, "body");
      v->root_point->angular_velocity = {0.01f, 0.1f, 0.02f};
      v->velocity = {2.0f, 0.0f, 5.0f};
      v->has_deck = i % 3 == 0;
      world.vehicles[i] = v;
    }
    world.vehicle_count = vehicle_count;
    cells = std::make_unique<std::uint32_t[]>(scan_map_size * scan_map_size);
    for (int i = 0; i < scan_map_size * scan_map_size; ++i)
      cells[i] = static_cast<std::uint32_t>((1088.0f + static_cast<float>(i % 7)) * 256.0f);
    world.scan_map = cells.get();
    world.scan_map_valid = 1;
    proxie.camera_clearance = 20.0f;
    app.check_interface = 1;
    app.use_wind_shadow = 1;
    app.use_buffet = 1;
    platform::os::seed_random(1);
    proxie.fill_buffet_field();
  }
  ~query_world() {
    for (int i = 0; i < vehicle_count; ++i) {
      delete world.vehicles[i];
      world.vehicles[i] = nullptr;
    }
    world.vehicle_count = 0;
    world.scan_map = nullptr;
  }
  std::unique_ptr<std::uint32_t[]> cells;
};

void contact_searches(benchmark::State& state) {
  const query_world scene_fixture;
  const vector3 down{0.0f, -1.0f, 0.0f};
  float sink = 0.0f;
  for (auto _ : state) {
    // As the scene steps them: each vehicle makes all its sub-steps in turn.
    for (int i = 0; i < vehicle_count; ++i) {
      proxie.stepping_vehicle = i;
      world.contacts.hold(i);
      const vector3 c = world.vehicles[i]->mass_frame->world_position();
      for (int step = 0; step < sub_steps; ++step) {
        for (int p = 0; p < points_per_vehicle; ++p) {
          const vector3 at{c.x + static_cast<float>(p % 5) - 2.0f, c.y + 0.5f,
                           c.z + static_cast<float>(p / 5) * 2.0f - 4.0f};
          float distance = 0.0f, height = -1e6f;
          bool mesh = false;
          sink += proxie.hit_test_vehicles(down, at, distance) ? distance : 0.0f;
          sink += proxie.hit_test_scan_map(down, at, distance, mesh) ? distance : 0.0f;
          sink += proxie.get_deck_height(at.x, at.z, height, false) ? height : 0.0f;
          vector3 wind;
          proxie.get_local_wind(wind, at.x, at.y, at.z);
          sink += wind.x;
        }
      }
    }
    benchmark::DoNotOptimize(sink);
  }
  proxie.stepping_vehicle = -1;
  world.contacts.release();
  const double searches = static_cast<double>(vehicle_count * points_per_vehicle * sub_steps);
  // Millionths of the searches per second, inverted: microseconds per search.
  state.counters["us_per_search"] =
      benchmark::Counter(searches * static_cast<double>(state.iterations()) * 1e-6,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(contact_searches)->Unit(benchmark::kMillisecond);

}  // namespace
