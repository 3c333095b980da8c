// How long the program takes to end: from a close (SIGTERM, which the program takes as a close of
// its main window) in a scene of the default world to the end of its process, the last position
// with its picture, the settings and the log written. Each run is a process of its own, started
// here on the harness and flown for a moment before the close. The budget is 1 s on 2 cores.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "app/d3d_app.h"
#include "support/program_harness.h"

namespace {

// The child's part: into the scene, a byte on `ready` once it flies, then its loop until the
// close ends it, and out through the program's own end.
[[noreturn]] void run_until_closed(int ready) {
  test_support::program_harness program(test_support::default_world{},
                                        test_support::client_size_settings(320, 240));
  if (!program.started()) std::_Exit(10);
  program.use_real_time();
  program.click_last_position();
  if (app.start_screen || !program.run_for(1.0f)) std::_Exit(11);
  const char byte = 1;
  if (write(ready, &byte, 1) != 1) std::_Exit(12);
  while (!program.ended()) program.run_passes(1);
  program.finish();
  std::exit(program.exit_code());
}

void close_to_exit(benchmark::State& state) {
  for (auto _ : state) {
    int ready[2];
    if (pipe(ready) != 0) {
      state.SkipWithError("no pipe");
      return;
    }
    // The run's working folder is made in a folder of this iteration, removed after it.
    char pattern[] = "/tmp/kestrune-bench-XXXXXX";
    const std::filesystem::path kept = mkdtemp(pattern) ? pattern : "";
    const pid_t child = fork();
    if (child == 0) {
      close(ready[0]);
      setenv("TMPDIR", kept.c_str(), 1);
      run_until_closed(ready[1]);
    }
    close(ready[1]);
    char byte = 0;
    const bool flying = read(ready[0], &byte, 1) == 1;
    close(ready[0]);
    const auto closed = std::chrono::steady_clock::now();
    if (flying) kill(child, SIGTERM);
    int status = 0;
    waitpid(child, &status, 0);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - closed;
    std::error_code ec;
    std::filesystem::remove_all(kept, ec);
    if (!flying || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError("the run did not reach its scene or did not end with status 0");
      return;
    }
    state.SetIterationTime(took.count());
  }
}

BENCHMARK(close_to_exit)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
