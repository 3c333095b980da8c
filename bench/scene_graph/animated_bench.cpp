// Timing of the per-frame pose of an animated model: an SHierarchy of 256 animated nodes with
// rotation and position keys, posed at a new time and its node matrices updated.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "scene_graph/shierarchy.h"

namespace {

constexpr int node_count = 256;

// Writes the model into a fresh folder that becomes the working folder, as the program's is.
std::string write_model() {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / "kestrune_animated_bench";
  std::filesystem::create_directories(folder);
  std::filesystem::current_path(folder);
  std::string text = "xof 0303txt 0032\nFrame root {\n";
  char buf[256];
  for (int i = 0; i < node_count; ++i) {
    std::snprintf(buf, sizeof buf,
                  " Frame n%d { Mesh { 3; 0.0;0.0;0.0;, 1.0;0.0;0.0;, 0.0;1.0;0.0;; 1; "
                  "3;0,1,2;; } }\n",
                  i);
    text += buf;
  }
  text += "}\nAnimationSet swing {\n";
  for (int i = 0; i < node_count; ++i) {
    std::snprintf(buf, sizeof buf,
                  " Animation { {n%d} AnimationKey { 0; 3; 0;4;1.0,0.0,0.0,0.0;;, "
                  "30;4;0.7071,0.0,0.7071,0.0;;, 60;4;1.0,0.0,0.0,0.0;;; }"
                  " AnimationKey { 2; 2; 0;3;%d.0,0.0,0.0;;, 60;3;%d.0,1.0,0.0;;; } }\n",
                  i, i, i);
    text += buf;
  }
  text += "}\n";
  std::ofstream("model.x", std::ios::binary) << text;
  return "model.x";
}

void pose_animated_model(benchmark::State& state) {
  SHierarchy h;
  if (h.load(write_model().c_str()) != 0) {
    state.SkipWithError("the model did not load");
    return;
  }
  float t = 0.0f;
  for (auto _ : state) {
    t = t > 59.0f ? 0.0f : t + 0.5f;
    h.set_time(t);
    benchmark::DoNotOptimize(h.current_model->root->first_child->combined);
  }
  state.SetItemsProcessed(state.iterations() * node_count);
}
BENCHMARK(pose_animated_model);

}  // namespace
