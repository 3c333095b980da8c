// A full cloud field (512 puffs, 64 of them volumetric) seen from above the clouds, where the
// field is drawn nine times: the clouds' update and the submission of their drawing at
// 320 x 240, with the device draws counted. Runs headless on the software device in the
// generated world (build/world).
#include <benchmark/benchmark.h>

#include <filesystem>

#include "app/d3d_app.h"
#include "platform/gfx/device.h"
#include "platform/os/messages.h"
#include "scene/scene.h"
#include "scene/scene_proxie.h"
#include "scene_graph/render_device.h"
#include "support/headless_device.h"

namespace {

namespace gfx = platform::gfx;

bool open_clouds() {
  static const bool ready = [] {
    std::error_code error;
    std::filesystem::current_path(KS_WORLD_DIR, error);
    if (error || !test_support::open_headless_device(320, 240, "clouds bench")) return false;
    install_scene_device(&application_device());
    world.sky.init();
    proxie.cloud_base = 800.0f;
    world.sky.clouds.set_size(1000.0f);
    world.sky.clouds.set_coverage(1.0f);
    world.sky.clouds.set_volumetric(64.0f);
    proxie.camera_alt = 2500.0f;  // above cloud_base + cloud_size
    proxie.camera_above_water = 1;
    world.camera.set_position(0.0f, proxie.camera_alt, 0.0f);
    world.camera.apply_view(0);
    return true;
  }();
  return ready;
}

void clouds_update_and_render(benchmark::State& state) {
  if (!open_clouds()) {
    state.SkipWithError("no device or no world");
    return;
  }
  gfx::device& d = *app.device;
  ::clouds& c = world.sky.clouds;
  for (auto _ : state) {
    d.begin_scene();
    proxie.set_fog_and_light_colors(true, 0);
    app.set_render_defaults(true);
    world.camera.apply_view(0);
    c.update();
    c.render();
    d.end_scene();
  }
  // Drawn one quad at a time the field would take 448 + 64 x 40 + 8 x 512 draws.
  state.counters["draws"] = c.draws;
  state.counters["unbatched_draws"] = c.billboard_count() + c.volumetric_shown() * 40 +
                                      (c.repeats() ? 8 * c.puff_count : 0);
}
BENCHMARK(clouds_update_and_render)->Unit(benchmark::kMillisecond);

void clouds_update(benchmark::State& state) {
  if (!open_clouds()) {
    state.SkipWithError("no device or no world");
    return;
  }
  world.camera.apply_view(0);
  for (auto _ : state) world.sky.clouds.update();
}
BENCHMARK(clouds_update)->Unit(benchmark::kMillisecond);

}  // namespace
