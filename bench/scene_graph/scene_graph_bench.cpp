// Timing of one frame's update and cull over a tree of 10,000 frames: 100 groups of 100 objects
// spread over 10 km, a fifth of them spinning and a fifth moving, seen from the origin.
#include <benchmark/benchmark.h>

#include "scene/scene_proxie.h"
#include "scene_graph/frame.h"

namespace {

constexpr int groups = 100;
constexpr int per_group = 99;  // with its group, 100 frames per group: 10,000 in all

struct scene_tree {
  scene_tree() {
    for (int g = 0; g < groups; ++g) {
      frame* group = nullptr;
      create_frame(&root, &group, "group");
      group->set_position(static_cast<float>(g % 10) * 1000.0f - 5000.0f, 0.0f,
                          static_cast<float>(g / 10) * 1000.0f - 5000.0f);
      for (int i = 0; i < per_group; ++i) {
        frame* f = nullptr;
        create_frame(group, &f, "object");
        f->set_position(static_cast<float>(i % 10) * 50.0f, 0.0f,
                        static_cast<float>(i / 10) * 50.0f);
        f->own_radius = 5.0f;
        if (i % 5 == 0) f->set_spin(0.0f, 1.0f, 0.0f, 0.5f);
        if (i % 5 == 1) f->set_velocity(0.0f, 0.0f, 1.0f);
      }
    }
    root.compute_radius();
  }
  ~scene_tree() { root.clear(); }
  frame root;
};

void update_and_cull(benchmark::State& state) {
  scene_tree tree;
  proxie.sim_frame_time = 0.02f;
  for (auto _ : state) {
    tree.root.update();
    tree.root.cull();
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * (groups * (per_group + 1) + 1));
}
BENCHMARK(update_and_cull)->Unit(benchmark::kMicrosecond);

}  // namespace
