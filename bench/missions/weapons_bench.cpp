// The weapons of a busy fight over the coast's harbour, on the software device at 800 x 600: 16
// armed vehicles (jets and patrol boats) and 20 of the coast's flak with 1,000 bullets in flight
// between them. One frame of their updates with every bullet's hit tests against the vehicles
// and the coast's objects (at most 1.5 ms, allocating nothing), and one of drawing them (at most
// 2.5 ms).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <vector>

#include "app/d3d_app.h"
#include "environment/sprinkle.h"
#include "missions/ground_weapon.h"
#include "missions/weapon.h"
#include "platform/gfx/device.h"
#include "platform/math/math.h"
#include "platform/os/messages.h"
#include "scene/scene.h"
#include "scene/scene_proxie.h"
#include "scene_graph/render_device.h"
#include "support/allocation_count.h"
#include "support/headless_device.h"
#include "vehicles/vehicle.h"

namespace {

namespace fs = std::filesystem;
using platform::math::vector3;

constexpr int flak_count = 20;
constexpr int bullets_each = 50;
constexpr float harbour_east = 147.65864f, harbour_north = 12.08920f;

std::vector<ground_weapon*> flaks;

// The bullets of every flak as they were when the fight was set: each frame starts from them.
struct bullet_state {
  vector3 position[bullets_each], velocity[bullets_each];
};
std::vector<bullet_state> bullets;

void restore_bullets() {
  for (std::size_t i = 0; i < flaks.size(); ++i) {
    weapon& w = *flaks[i]->weapon;
    sprinkle& r = *w.rounds;
    r.count = bullets_each;
    for (int k = 0; k < bullets_each; ++k) {
      r.type[k] = sprinkle::bullet;
      r.position[k] = bullets[i].position[k];
      r.velocity[k] = bullets[i].velocity[k];
    }
    w.rounds_flying = 1;
    w.stopped = 0;
    w.shot_timer = 0.0f;
  }
}

bool fight_opened = false;

bool open_fight() {
  static const bool ready = [] {
    fight_opened = true;
    std::error_code error;
    fs::current_path(KS_WORLD_DIR, error);
    if (error || !test_support::open_headless_device(800, 600, "weapons bench")) return false;
    app.read_caps();
    install_scene_device(&application_device());
    world.land.init();
    app.use_auto_obj = 0;  // the world is only read
    world.land.load("coast");
    if (!proxie.scenery_loaded) return false;
    float x = 0.0f, z = 0.0f;
    proxie.geo_to_world(harbour_east, harbour_north, x, z);
    camera& c = world.camera;
    c.set_position(x - 600.0f, 150.0f, z);
    c.set_direction(1.0f, -0.15f, 0.0f, 0.0f, 1.0f, 0.0f);
    c.derive_rotations();
    c.apply_view(0);
    c.publish();
    world.land.create_objects();

    // Eight jets circling 300 m up and eight boats in the basin, each pair fighting.
    for (int i = 0; i < 16; ++i) {
      if (!world.add_vehicle(i % 2 ? "patrol_boat" : "jet")) return false;
      vehicle& v = *world.vehicles[i];
      const float a = 0.39f * static_cast<float>(i);
      const float r = i % 2 ? 150.0f : 800.0f;
      v.mass_frame->set_position(x + r * std::sin(a), i % 2 ? 0.5f : 300.0f, z + r * std::cos(a));
      v.mass_frame->update();
      v.selected_station = 1;
    }
    for (int i = 0; i < flak_count; ++i) {
      frame* f = nullptr;
      proxie.create_ground_weapon(world.land.objects_frame, &f, "flak.wpn");
      auto* g = static_cast<ground_weapon*>(f);
      if (!g || !g->weapon || !g->weapon->rounds) return false;
      const float a = 0.31f * static_cast<float>(i);
      g->set_position(x + 420.0f * std::sin(a), 2.0f, z + 420.0f * std::cos(a));
      flaks.push_back(g);
      // Its bullets strung out along its aim, 15 m apart, climbing towards the jets.
      bullet_state b;
      const vector3 from = g->world_position() + vector3{0.0f, 3.0f, 0.0f};
      const vector3 along = platform::math::vec3_normalize({-std::sin(a), 0.6f, -std::cos(a)});
      for (int k = 0; k < bullets_each; ++k) {
        b.position[k] = from + (15.0f * static_cast<float>(k)) * along;
        b.velocity[k] = 700.0f * along;
      }
      bullets.push_back(b);
    }
    proxie.frame_time = proxie.sim_frame_time = 1.0f / 30.0f;
    return true;
  }();
  return ready;
}

void update_weapons(benchmark::State& state) {
  if (!open_fight()) {
    state.SkipWithError("no device, world or weapons");
    return;
  }
  long allocations = 0;
  for (auto _ : state) {
    state.PauseTiming();
    restore_bullets();
    state.ResumeTiming();
    const long before = allocations_made();
    proxie.clock_ms += 33;
    for (int i = 0; i < world.vehicle_count; ++i) world.vehicles[i]->update_stores();
    for (ground_weapon* g : flaks) g->update();
    allocations += allocations_made() - before;
  }
  state.counters["bullets"] = static_cast<double>(flak_count * bullets_each);
  state.counters["allocations"] = static_cast<double>(allocations);
}

void draw_weapons(benchmark::State& state) {
  if (!open_fight()) {
    state.SkipWithError("no device, world or weapons");
    return;
  }
  restore_bullets();
  platform::gfx::device& d = *app.device;
  for (auto _ : state) {
    d.begin_scene();
    d.clear(0, nullptr, platform::gfx::clear_target | platform::gfx::clear_zbuffer, 0xFF000000u,
            1.0f, 0);
    app.set_render_defaults(true);
    world.camera.apply_view(0);
    for (int i = 0; i < world.vehicle_count; ++i) world.vehicles[i]->smoke_frame->render();
    for (ground_weapon* g : flaks) g->render();
    d.end_scene();
  }
}

// The fight's vehicles, scenery and device go before the program exits: left to the static
// destructors, the device would call the driver after the driver's own exit handlers stopped
// its threads, and wait for them for ever.
void close_fight() {
  if (!fight_opened) return;
  flaks.clear();
  world.remove_all_vehicles();
  world.land.release();
  install_scene_device(nullptr);
  app.release_device();
  platform::os::shutdown_windows();
}

}  // namespace

BENCHMARK(update_weapons)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(draw_weapons)->Unit(benchmark::kMillisecond)->MinTime(1.0);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  close_fight();
  return 0;
}
