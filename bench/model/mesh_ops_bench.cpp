// Mesh operations at load time (optimising, blended conversion) and per frame (CPU skinning of
// a blended mesh, advancing a two-track animation controller over a skeleton).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "platform/math/math.h"
#include "platform/model/animation.h"
#include "platform/model/skin_info.h"
#include "platform/model/vertex_mesh.h"

namespace {

using namespace platform::model;
namespace math = platform::math;

// A side x side grid with normals, faces shuffled, and a skin of `bones` bands along x, each
// vertex between two bands.
struct skinned_grid {
  vertex_mesh mesh;
  skin_info skin;
};

// Needs at least two bones, since the band width divides by bones - 1, and a side of at most 256,
// so that the largest vertex number, side * side - 1, still fits the 16-bit indices.
skinned_grid make_grid(int side, int bones) {
  x_mesh g;
  g.has_normals = g.has_texcoords = true;
  for (int z = 0; z < side; ++z) {
    for (int x = 0; x < side; ++x) {
      x_vertex v;
      v.position = {static_cast<float>(x), 0.0f, static_cast<float>(z)};
      v.normal = {0.0f, 1.0f, 0.0f};
      g.vertices.push_back(v);
    }
  }
  std::vector<std::uint16_t> faces;
  for (int z = 0; z + 1 < side; ++z) {
    for (int x = 0; x + 1 < side; ++x) {
      const auto i = static_cast<std::uint16_t>(z * side + x);
      const auto s = static_cast<std::uint16_t>(side);
      // Two triangles to a cell, sharing its diagonal. With side 64 the first cell gives 0, 64, 1
      // and 1, 64, 65.
      faces.insert(faces.end(),
                   {i, static_cast<std::uint16_t>(i + s), static_cast<std::uint16_t>(i + 1),
                    static_cast<std::uint16_t>(i + 1), static_cast<std::uint16_t>(i + s),
                    static_cast<std::uint16_t>(i + s + 1)});
    }
  }
  // One entry per triangle. Shuffling these instead of the indices keeps the three corners of a
  // face together and in their winding order.
  std::vector<std::size_t> order(faces.size() / 3);
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  // The fixed seed repeats the same disorder on every run, so timings can be compared. Faces left
  // in row order would already reuse recent vertices and give the vertex cache step less to do.
  std::shuffle(order.begin(), order.end(), std::mt19937(3));
  for (std::size_t f : order) {
    g.indices.insert(g.indices.end(), faces.begin() + 3 * f, faces.begin() + 3 * f + 3);
    g.attributes.push_back(0);
  }
  skinned_grid out;
  vertex_format format;
  vertex_format::from_fvf(x_mesh_fvf(g), format);
  std::string error;
  make_vertex_mesh(g, format, out.mesh, error);
  out.skin.vertex_count = static_cast<std::uint32_t>(g.vertices.size());
  out.skin.bones.resize(bones);
  for (int b = 0; b < bones; ++b) out.skin.bones[b].name = "bone" + std::to_string(b);
  // The distance in x between neighbouring bones. For side 128 and 8 bones it is 128 / 7, about
  // 18.29, so a vertex at x = 20 has at = 1.094 and takes 0.906 of bone 1 and 0.094 of bone 2.
  const float band = static_cast<float>(side) / static_cast<float>(bones - 1);
  for (std::uint32_t v = 0; v < g.vertices.size(); ++v) {
    const float at = g.vertices[v].position.x / band;
    // The clamp leaves room for b + 1, which must still be a bone, even if rounding brought at up
    // to bones - 1.
    const int b = std::min(static_cast<int>(at), bones - 2);
    const float w = at - static_cast<float>(b);
    // The two weights add up to 1. A zero weight is stored too, as at x = 0, so every vertex has
    // exactly two influences.
    for (const auto& [bone, weight] : {std::pair{b, 1.0f - w}, std::pair{b + 1, w}}) {
      out.skin.bones[bone].vertices.push_back(v);
      out.skin.bones[bone].weights.push_back(weight);
    }
  }
  return out;
}

void optimise(benchmark::State& state) {
  const skinned_grid grid = make_grid(static_cast<int>(state.range(0)), 8);
  for (auto _ : state) {
    // optimize_mesh works on the mesh in place, so each iteration needs a fresh shuffled copy;
    // otherwise later ones would time a mesh already in order. The copying is kept off the clock.
    state.PauseTiming();
    vertex_mesh m;
    std::string error;
    clone_mesh(grid.mesh, grid.mesh.format(), m, error);
    state.ResumeTiming();
    optimize_mesh(m, optimize::compact | optimize::attribute_sort | optimize::vertex_cache);
    benchmark::DoNotOptimize(m.index_data().data());
  }
  state.counters["faces"] = static_cast<double>(grid.mesh.face_count());
}

void blend_conversion(benchmark::State& state) {
  const skinned_grid grid = make_grid(128, 8);
  for (auto _ : state) {
    blended_mesh b;
    std::string error;
    convert_to_blended_mesh(grid.skin, grid.mesh, b, error);
    benchmark::DoNotOptimize(b.groups.size());
  }
}

// One frame of CPU skinning: every group of a 16,000-vertex mesh.
void software_skinning(benchmark::State& state) {
  const skinned_grid grid = make_grid(128, 8);
  blended_mesh b;
  std::string error;
  convert_to_blended_mesh(grid.skin, grid.mesh, b, error);
  // Cloned from the converted mesh and not from the grid, so that its layout and vertices match
  // what software_blend reads from b.
  vertex_mesh posed;
  clone_mesh(b.mesh, b.mesh.format(), posed, error);
  std::vector<math::matrix> bones;
  // One matrix per bone, in the order of the skin's bones, so the count must stay equal to the 8
  // given to make_grid. The angles run from 0 to 0.7 radians.
  for (int i = 0; i < 8; ++i) bones.push_back(math::matrix_rotation_z(0.1f * i));
  for (auto _ : state) {
    for (std::size_t g = 0; g < b.groups.size(); ++g) software_blend(b, g, bones, posed);
    benchmark::DoNotOptimize(posed.vertex_data().data());
  }
  state.counters["vertices"] = static_cast<double>(b.mesh.vertex_count());
  state.counters["groups"] = static_cast<double>(b.groups.size());
}

// One frame of a 40-bone skeleton playing two blended sets of 30 keys of each kind.
void controller_advance(benchmark::State& state) {
  constexpr int bone_count = 40;
  std::vector<animation_set> sets(2);
  for (std::size_t s = 0; s < sets.size(); ++s) {
    sets[s].ticks_per_second = 30;
    for (int b = 0; b < bone_count; ++b) {
      animation a;
      a.target = "bone" + std::to_string(b);
      for (std::uint32_t k = 0; k < 30; ++k) {
        // The phase moves with the bone and the set: key k of set 1 equals key k + 1 of set 0, so
        // the two tracks blend different poses.
        const float angle = 0.05f * static_cast<float>(k + b + s);
        // Sine and cosine of one angle make a unit quaternion about y. Keys lie 10 ticks apart,
        // from 0 to 290, which is about 9.7 seconds at 30 ticks a second.
        a.keys.rotation.push_back({k * 10, {0.0f, std::sin(angle), 0.0f, std::cos(angle)}});
        a.keys.position.push_back({k * 10, {static_cast<float>(b), 0.1f * k, 0.0f}});
        a.keys.scale.push_back({k * 10, {1.0f, 1.0f, 1.0f}});
      }
      sets[s].animations.push_back(std::move(a));
    }
  }
  animation_controller c(std::move(sets));
  // Sized in full before any address is taken, because the controller is handed pointers into it
  // and a later growth would leave them dangling.
  std::vector<math::matrix> frames(bone_count, math::matrix_identity());
  // The name has to equal an animation's target above, as it is what ties that animation to this
  // matrix.
  for (int b = 0; b < bone_count; ++b) c.register_output("bone" + std::to_string(b), &frames[b]);
  c.set_track_animation_set(1, 1);
  c.set_track_enable(1, true);
  c.set_track_weight(0, 0.3f);
  c.set_track_weight(1, 0.7f);
  for (auto _ : state) {
    // Time runs on from one iteration to the next. A step is half a tick, so 20 iterations pass
    // between two neighbouring keys.
    c.advance_time(1.0 / 60.0);
    benchmark::DoNotOptimize(frames.data());
  }
}

// The argument is the grid's side: 64 gives 7,938 faces and 181 gives 64,800.
BENCHMARK(optimise)->Arg(64)->Arg(181)->Unit(benchmark::kMillisecond);
BENCHMARK(blend_conversion)->Unit(benchmark::kMillisecond);
BENCHMARK(software_skinning)->Unit(benchmark::kMicrosecond);
BENCHMARK(controller_advance)->Unit(benchmark::kMicrosecond);

}  // namespace
