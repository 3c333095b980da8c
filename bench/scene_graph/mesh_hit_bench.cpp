// Timing of the mesh hit tests over a ground patch of 20,000 triangles (a 100 x 100 grid of
// 1 m cells, gently waved): a ray straight down, the height under a point, and a point on the
// surface. Each is one linear pass over the faces, as collisions run them every step.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/model/x_mesh.h"
#include "platform/model/x_writer.h"
#include "scene/scene_proxie.h"
#include "scene_graph/mesh.h"

namespace {

namespace model = platform::model;
// A side of 100 cells has 101 vertices, 10,201 in all. The indices are 16 bits wide, so a side can
// grow to 255 cells (65,536 vertices) at most.
constexpr int cells = 100;

float wave(int x, int z) {
  return 0.5f * std::sin(0.3f * static_cast<float>(x)) * std::cos(0.2f * static_cast<float>(z));
}

// Writes the grid as a .x file in a folder of its own and loads it.
struct ground_patch {
  ground_patch() {
    model::x_mesh grid;
    for (int z = 0; z <= cells; ++z) {
      for (int x = 0; x <= cells; ++x) {
        model::x_vertex v;
        // Centres the patch on the origin: columns 0 to 100 become x = -50 to 50, and rows
        // likewise in z.
        v.position = {static_cast<float>(x - cells / 2), wave(x, z),
                      static_cast<float>(z - cells / 2)};
        v.normal = {0.0f, 1.0f, 0.0f};
        grid.vertices.push_back(v);
      }
    }
    for (int z = 0; z < cells; ++z) {
      for (int x = 0; x < cells; ++x) {
        // Vertices were pushed row by row, so row j starts at j * 101. Cell (0, 0) gives the
        // triangles 0, 101, 102 and 0, 102, 1.
        const auto at = [](int i, int j) {
          return static_cast<std::uint16_t>(j * (cells + 1) + i);
        };
        for (std::uint16_t i :
             {at(x, z), at(x, z + 1), at(x + 1, z + 1), at(x, z), at(x + 1, z + 1), at(x + 1, z)}) {
          grid.indices.push_back(i);
        }
        // One attribute per triangle, two per cell, both naming material 0, the only one.
        grid.attributes.insert(grid.attributes.end(), 2, 0u);
      }
    }
    grid.materials.resize(1);
    grid.materials[0].material.diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
    grid.has_normals = true;
    std::vector<std::uint8_t> bytes;
    std::string error;
    model::write_x_mesh(grid, {}, bytes, error);
    folder = std::filesystem::temp_directory_path() / ("ks_mesh_bench_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    // Read before the working folder changes, since the destructor goes back to it.
    previous = std::filesystem::current_path();
    std::filesystem::current_path(folder);
    // The stream is a temporary, closed at the end of this statement, so the file is fully written
    // before the load opens it.
    std::ofstream("grid.x", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    loaded = ground.load("grid.x");
  }
  ~ground_patch() {
    // Leaves the folder before deleting it, so the process does not stay in a removed working
    // folder.
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(folder);
  }
  std::filesystem::path folder, previous;
  mesh ground;
  bool loaded = false;
};

void ray_down(benchmark::State& state) {
  ground_patch patch;
  // No return is needed: after SkipWithError the library does not run the loop's body.
  if (!patch.loaded) state.SkipWithError("the grid did not load");
  const platform::math::vector3 down{0.0f, -1.0f, 0.0f};
  float x = -40.0f;
  for (auto _ : state) {
    frame* hit = nullptr;
    float distance = 0.0f;
    benchmark::DoNotOptimize(patch.ground.hit_ray(down, {x, 10.0f, 3.3f}, hit, distance));
    // Steps from -40 to about 40.5, then starts again, which keeps the ray inside the patch's
    // edges at -50 and 50.
    x = x > 40.0f ? -40.0f : x + 0.7f;
  }
}
BENCHMARK(ray_down);

void height_under_point(benchmark::State& state) {
  ground_patch patch;
  if (!patch.loaded) state.SkipWithError("the grid did not load");
  float x = -40.0f;
  for (auto _ : state) {
    // Reset on each pass to a value far below the surface, whose lowest point is no deeper than
    // -0.5, so no pass starts from the previous answer.
    float height = -1000.0f;
    frame* hit = nullptr;
    patch.ground.height_at(x, 7.1f, height, hit);
    benchmark::DoNotOptimize(height);
    x = x > 40.0f ? -40.0f : x + 0.7f;
  }
}
BENCHMARK(height_under_point);

void point_on_surface(benchmark::State& state) {
  ground_patch patch;
  if (!patch.loaded) state.SkipWithError("the grid did not load");
  proxie.hit_margin = 0.2f;
  float x = -40.0f;
  for (auto _ : state) {
    // Along z = 7.1 the surface waves between about -0.2 and 0.2, so a point at height 0 lies now
    // above it, now below.
    benchmark::DoNotOptimize(patch.ground.touches_point(x, 0.0f, 7.1f));
    x = x > 40.0f ? -40.0f : x + 0.7f;
  }
}
BENCHMARK(point_on_surface);

}  // namespace
