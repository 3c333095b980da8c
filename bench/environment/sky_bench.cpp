// The sky's lighting update, with the colours unchanged and recolouring the domes each time,
// and the submission of the background pass (sun light, stars, dome, sun, moon) at 320 x 240.
// Runs headless on the software device in the generated world (build/world).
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

// The device on a hidden window, in the world folder, with the sky made, for the whole program.
bool open_sky() {
  static const bool ready = [] {
    std::error_code error;
    std::filesystem::current_path(KS_WORLD_DIR, error);
    if (error || !test_support::open_headless_device(320, 240, "sky bench")) return false;
    install_scene_device(&application_device());
    world.sky.init();
    proxie.camera_alt = 10.0f;
    proxie.camera_above_water = 1;
    return true;
  }();
  return ready;
}

void update_lighting_unchanged(benchmark::State& state) {
  if (!open_sky()) {
    state.SkipWithError("no device or no world");
    return;
  }
  proxie.hour = 9.0f;
  for (auto _ : state) world.sky.update_lighting();
}
BENCHMARK(update_lighting_unchanged)->Unit(benchmark::kMicrosecond);

void update_lighting_recolouring(benchmark::State& state) {
  if (!open_sky()) {
    state.SkipWithError("no device or no world");
    return;
  }
  bool evening = false;
  for (auto _ : state) {
    proxie.hour = (evening = !evening) ? 17.8f : 9.0f;  // new dome and glow colours each time
    world.sky.update_lighting();
  }
}
BENCHMARK(update_lighting_recolouring)->Unit(benchmark::kMicrosecond);

void render_background(benchmark::State& state) {
  if (!open_sky()) {
    state.SkipWithError("no device or no world");
    return;
  }
  proxie.hour = 18.6f;  // dusk: the stars, the twilight glow and the moon
  world.sky.update_lighting();
  gfx::device& d = *app.device;
  for (auto _ : state) {
    d.begin_scene();
    proxie.set_fog_and_light_colors(true, 0);
    app.set_render_defaults(true);
    world.camera.apply_view(0);
    world.sky.render_background();
    d.end_scene();
  }
}
BENCHMARK(render_background)->Unit(benchmark::kMicrosecond);

}  // namespace
