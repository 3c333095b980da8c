// The terrain on the default world's coast with the camera 314 m over its airfield at noon:
// building it (the tiles' creation and the first fill), a full refill of every tile against the
// same fill into plain arrays, and the main pass at 800 x 600 on the software device, with its
// rasterisation (ended by finishing the device's work) and its submission alone. The program runs
// headless in a copy of the generated world, with its own settings but the window size, so the
// pass draws what the near view draws (textures, shaders, lighting, fog and multisampling).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "app/d3d_app.h"
#include "platform/gfx/device.h"
#include "platform/math/math.h"
#include "scene/scene.h"
#include "scene/scene_proxie.h"
#include "support/program_harness.h"

namespace {

namespace gfx = platform::gfx;

constexpr double airfield_longitude = 147.5892, airfield_latitude = 12.1196;

// The program in the default world, leaving the start screen, placed over the airfield looking
// ahead and down, after a few frames of its loop.
bool open_coast() {
  static std::unique_ptr<test_support::program_harness> program;
  static const bool ready = [] {
    program = std::make_unique<test_support::program_harness>(
        test_support::default_world{},
        "1\t[window_mode]\n800\t[window_width]\n600\t[window_height]\n");
    // The program ends before the exit handlers that its renderer registered while it started
    // (they run in reverse order): its shutdown still draws.
    std::atexit([] { program.reset(); });
    if (!program->started()) return false;
    test_support::enter_running_scene();
    proxie.hour = 12.0f;
    world.mouse.pitch = world.camera.view_pitch = -0.3f;
    proxie.set_position(airfield_longitude, airfield_latitude, 314.0f);
    for (int i = 0; i < 3; ++i) {
      if (!program->settle()) return false;
    }
    return proxie.scenery_loaded != 0;
  }();
  return ready;
}

void BM_TerrainBuild(benchmark::State& state) {
  if (!open_coast()) return state.SkipWithError("no device or coast");
  ::terrain& t = world.land.terrain;
  for (auto _ : state) {
    t.release();
    t.init();
    t.follow_camera();  // the first update, pending after the init
  }
  state.counters["triangles"] = t.count_triangles();
}
BENCHMARK(BM_TerrainBuild)->Unit(benchmark::kMillisecond);

void BM_TerrainUpdate(benchmark::State& state) {
  if (!open_coast()) return state.SkipWithError("no device or coast");
  for (auto _ : state) world.land.terrain.update();
  state.counters["triangles"] = world.land.terrain.count_triangles();
}
BENCHMARK(BM_TerrainUpdate)->Unit(benchmark::kMillisecond);

// The same heights, normals and triangle lists, of the near tiles and the far ring, written into
// arrays of the program's own memory.
void BM_TerrainFillPlainArrays(benchmark::State& state) {
  if (!open_coast()) return state.SkipWithError("no device or coast");
  const ::terrain& t = world.land.terrain;
  std::vector<terrain_vertex> vertices(33 * 33);
  std::vector<std::uint16_t> above(32 * 32 * 6), below(32 * 32 * 6);
  const auto fill = [&](const terrain_tile& tile, int first_col, int first_row) {
    const int n = tile.quads, s = tile.step;
    std::size_t i = 0;
    for (int r = 0; r <= n; ++r) {
      for (int c = 0; c <= n; ++c, ++i) {
        const std::int64_t gr = first_row + r * s, gc = first_col + c * s;
        terrain_vertex& v = vertices[i];
        if (gr >= 0 && gr + s < t.rows && gc >= 0 && gc + s < t.cols) {
          const float h = t.heights[gr * t.cols + gc];
          const platform::math::vector3 nn =
              platform::math::vec3_normalize({h - t.heights[gr * t.cols + gc + s], tile.quad_size,
                                              h - t.heights[(gr + s) * t.cols + gc]});
          v.y = h, v.nx = nn.x, v.ny = nn.y, v.nz = nn.z;
          v.w = ((t.texture_map[gr * t.cols + gc] & 127) + 0.5f) / 16.0f;
        } else {
          v.y = proxie.outside_height, v.nx = 0, v.ny = 1, v.nz = 0, v.w = 0;
        }
      }
    }
    std::size_t up = 0, down = 0;
    for (int r = 0; r < n; ++r) {
      for (int c = 0; c < n; ++c) {
        const auto a = static_cast<std::uint16_t>(r * (n + 1) + c);
        const std::uint16_t tri[2][3] = {
            {a, static_cast<std::uint16_t>(a + n + 1), static_cast<std::uint16_t>(a + n + 2)},
            {static_cast<std::uint16_t>(a + n + 2), static_cast<std::uint16_t>(a + 1), a}};
        for (const auto& k : tri) {
          if (vertices[k[0]].y <= 0 || vertices[k[1]].y <= 0 || vertices[k[2]].y <= 0) {
            for (int j = 0; j < 3; ++j) below[down++] = k[j];
          }
          if (vertices[k[0]].y > 0 || vertices[k[1]].y > 0 || vertices[k[2]].y > 0) {
            for (int j = 0; j < 3; ++j) above[up++] = k[j];
          }
        }
      }
    }
    benchmark::DoNotOptimize(up + down);
  };
  for (auto _ : state) {
    for (int r = 0; r < terrain::tiles_per_side; ++r) {
      for (int c = 0; c < terrain::tiles_per_side; ++c) {
        fill(t.near_tiles[r * terrain::tiles_per_side + c],
             terrain::cells_per_tile * c - t.column_offset,
             terrain::cells_per_tile * r - t.row_offset);
      }
    }
    constexpr std::int32_t far_cells = terrain::cells_per_tile * terrain::tiles_per_side;
    for (int r = 0; r < terrain::far_per_side; ++r) {
      for (int c = 0; c < terrain::far_per_side; ++c) {
        if (r * terrain::far_per_side + c == terrain::far_centre) continue;
        fill(t.far_tiles[r * terrain::far_per_side + c], (c - 2) * far_cells - t.column_offset,
             (r - 2) * far_cells - t.row_offset);
      }
    }
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_TerrainFillPlainArrays)->Unit(benchmark::kMillisecond);

// The main pass as the near view draws it: the frame's start, the terrain's draws, the device's
// queued work finished. The whole pass counts its rasterisation; the submission counts the
// terrain's draws alone (the clear and the rasterising are outside its time).
void draw_pass(benchmark::State& state, bool submission_only) {
  if (!open_coast()) return state.SkipWithError("no device or coast");
  gfx::device& d = *app.device;
  for (auto _ : state) {
    if (submission_only) state.PauseTiming();
    d.begin_scene();
    proxie.set_fog_and_light_colors(true, 0);
    d.clear(0, nullptr, gfx::clear_target | gfx::clear_zbuffer, 0xFF000000u, 1.0f, 0);
    app.set_render_defaults(true);
    d.set_material(proxie.material_plain);
    world.camera.apply_view(0);
    if (submission_only) state.ResumeTiming();
    world.land.terrain.render(1);
    if (submission_only) state.PauseTiming();
    d.end_scene();
    d.finish();
    if (submission_only) state.ResumeTiming();
  }
  state.counters["triangles"] = world.land.terrain.count_triangles();
}
void BM_TerrainRender(benchmark::State& state) {
  draw_pass(state, false);
}
void BM_TerrainRenderSubmission(benchmark::State& state) {
  draw_pass(state, true);
}
BENCHMARK(BM_TerrainRender)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TerrainRenderSubmission)->Unit(benchmark::kMillisecond);

}  // namespace
