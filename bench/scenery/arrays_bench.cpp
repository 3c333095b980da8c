// The coast's terrain arrays drawn faded, as the land's object hook draws them, 20 m over the
// airfield at 800 x 600 on the software device: milliseconds of CPU a frame and microseconds a
// drawn instance. (bench_gfx_draws measures the same quad draw through the device against raw GL;
// its "quads" ratio is the reference for the per-instance cost here.)
#include <benchmark/benchmark.h>

#include <filesystem>

#include "app/d3d_app.h"
#include "platform/gfx/device.h"
#include "scene/scene.h"
#include "scene/scene_proxie.h"
#include "scene_graph/render_device.h"
#include "scenery/array.h"
#include "support/headless_device.h"

namespace {

namespace fs = std::filesystem;

bool open_coast() {
  static const bool ready = [] {
    std::error_code error;
    fs::current_path(KS_WORLD_DIR, error);
    if (error || !test_support::open_headless_device(800, 600, "arrays bench")) return false;
    app.read_caps();
    install_scene_device(&application_device());
    app.max_volume_size = 256;
    world.land.init();
    app.use_auto_obj = 0;  // the world is only read: no automatic list made in it
    world.land.load("coast");
    if (!proxie.scenery_loaded) return false;
    // 20 m over the airfield, looking along the strip.
    float x = 0.0f, z = 0.0f;
    proxie.geo_to_world(147.5892, 12.1196, x, z);
    float ground = 0.0f;
    proxie.get_ground_height(x, z, ground);
    camera& c = world.camera;
    c.set_position(x, ground + 20.0f, z);
    c.set_direction(1.0f, -0.1f, 0.2f, 0.0f, 1.0f, 0.0f);
    c.derive_rotations();
    c.apply_view(0);
    c.publish();
    proxie.camera_clearance = 20.0f;
    world.land.update_plants();
    return world.land.arrays_active != 0;
  }();
  return ready;
}

void draw_faded_coast(benchmark::State& state) {
  if (!open_coast()) {
    state.SkipWithError("no device, world or coast arrays");
    return;
  }
  platform::gfx::device& d = *app.device;
  long drawn = 0;
  for (auto _ : state) {
    d.begin_scene();
    d.clear(0, nullptr, platform::gfx::clear_target | platform::gfx::clear_zbuffer, 0xFF000000u,
            1.0f, 0);
    app.set_render_defaults(true);
    world.camera.apply_view(0);
    drawn = 0;
    for (array* a : world.land.arrays) {
      if (!a) continue;
      a->draw_faded();
      drawn += a->drawn_count;
    }
    d.end_scene();
  }
  state.counters["drawn"] = static_cast<double>(drawn);
  state.counters["us_per_instance"] =
      benchmark::Counter(static_cast<double>(drawn) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

BENCHMARK(draw_faded_coast)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
