// The message loop's pacing: the measured frame period of the real loop, headless, against
// the configured [sleep_time].
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "app/d3d_app.h"
#include "scene/scene_proxie.h"
#include "support/program_harness.h"

namespace {

void frame_period(benchmark::State& state) {
  const int sleep_time = static_cast<int>(state.range(0));
  test_support::program_harness program(test_support::small_window_settings() +
                                        std::to_string(sleep_time) + "\t[sleep_time]\n");
  if (!program.started()) {
    state.SkipWithError("the program did not start");
    return;
  }
  program.use_real_time();  // the frames as the user has them, pauses included
  int frames = 0;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    program.settle();
    ++frames;
  }
  const double ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  state.counters["sleep_time_ms"] = sleep_time;
  state.counters["period_ms"] = frames ? ms / frames : 0.0;
}

BENCHMARK(frame_period)->Arg(0)->Arg(5)->Arg(10)->Arg(20)->Iterations(200)->Unit(benchmark::kMillisecond);

}  // namespace
