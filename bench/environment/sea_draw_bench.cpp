// Timing of the sea's drawing work on the CPU, headless on the software device in the generated
// world: each frame's far-mesh refresh, constants and draw submission at [sea_res] 2000 with
// the camera 20 m up, and the same frame in tiles mode. The counters report the far mesh's
// vertices and indices and the tiles' patch draws.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "app/d3d_app.h"
#include "environment/sea.h"
#include "scene/scene.h"
#include "scene/scene_proxie.h"
#include "support/headless_device.h"

namespace {

namespace fs = std::filesystem;

bool open_world() {
  static const bool ready = [] {
    std::error_code error;
    fs::current_path(KS_WORLD_DIR, error);
    if (error || !test_support::open_headless_device(320, 240, "sea bench")) return false;
    app.read_caps();
    app.use_waves = 1;
    world.camera.set_position(0.0f, 20.0f, 0.0f);
    world.camera.update(0.0f, 0.0f);
    world.sea.range = 2000.0f;
    return world.sea.init();
  }();
  return ready;
}

// The CPU side of one frame's sea: the refresh of the sea's update, then its render pass.
void sea_frame(benchmark::State& state, bool tiles) {
  if (!open_world()) {
    state.SkipWithError("no device or world");
    return;
  }
  sea& s = world.sea;
  s.set_use_tiles(tiles);
  s.update();
  world.camera.apply_view(0);
  for (auto _ : state) {
    if (tiles) {
      s.refresh_patch_vertices();
    } else {
      s.refresh_far_vertices();
    }
    s.render(0);
  }
  state.counters["vertices"] = tiles ? s.patch_vertex_count : s.far_vertex_count;
  state.counters["indices"] = tiles ? s.indices_drawn : s.far_index_count;
  state.counters["patch_draws"] = tiles ? (2.0 * s.tile_count + 1) * (2.0 * s.tile_count + 1) : 0;
  s.set_use_tiles(false);
}

void bm_far_mesh_frame(benchmark::State& state) {
  sea_frame(state, false);
}
void bm_tiles_frame(benchmark::State& state) {
  sea_frame(state, true);
}

BENCHMARK(bm_far_mesh_frame)->Unit(benchmark::kMillisecond);
BENCHMARK(bm_tiles_frame)->Unit(benchmark::kMillisecond);

}  // namespace
