// Loading a script of 1024 statements of every kind from its file (at most 1 ms), and
// fast-forwarding a vehicle across all of it (at most 0.05 ms). Both run when a situation loads
// or the user picks a script, never in a frame.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "missions/script.h"
#include "scene_graph/frame.h"
#include "support/temp_folder.h"
#include "vehicles/vehicle.h"

namespace {

// A working folder holding scripts\bench.txt for the life of the benchmark program: every kind
// of operand, a comment line now and then, and a print every 16th statement, so that the 64
// messages are all taken.
struct bench_folder {
  bench_folder() {
    const char* lines[] = {"engage all air range 3 fire 1", "until time 10",
                           "fly waypoint a altitude 1500", "sail position 147.6 12.1 speed 8",
                           "random 2 60", "verbal on", "done", "lights off"};
    std::string text;
    for (int i = 0; i < script::max_statements; ++i) {
      if (i % 10 == 0) text += "// a comment between statements\r\n";
      text += i % 16 == 0 ? "print Approaching the harbour" : lines[i % 8];
      text += "\r\n";
    }
    folder.write("scripts/bench.txt", text);
  }
  test_support::temp_folder folder;
};

void enter_folder() {
  static const bench_folder f;
}

void load_script(benchmark::State& state) {
  enter_folder();
  auto s = std::make_unique<script>();
  for (auto _ : state) {
    s->load("bench.txt");
    benchmark::DoNotOptimize(s->statement_count);
  }
  if (s->statement_count != script::max_statements) state.SkipWithError("not a full table");
}
BENCHMARK(load_script)->Unit(benchmark::kMillisecond);

void fast_forward_script(benchmark::State& state) {
  enter_folder();
  auto v = std::make_unique<vehicle>();
  create_frame(nullptr, &v->mass_frame, "mass_frame");
  v->script.load("bench.txt");
  for (auto _ : state) {
    v->script.current = 0;
    v->script.fast_forward(*v, script::max_statements);
    benchmark::DoNotOptimize(v->script.current);
  }
}
BENCHMARK(fast_forward_script)->Unit(benchmark::kMicrosecond);

}  // namespace
