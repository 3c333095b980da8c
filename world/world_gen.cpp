// Generates the default world: the working folder the program reads its content from.
// Each content reader of the program adds a step for what it needs (world_steps.h); all content
// is made here, nothing is downloaded. Usage: world_gen FOLDER [STEP...]; with step names only
// those steps run (the tests make just the content they read).
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <system_error>

#include "world_steps.h"

namespace fs = std::filesystem;

namespace {

std::map<std::string, world_step_fn>& steps() {
  static std::map<std::string, world_step_fn> registered;
  return registered;
}

}  // namespace

world_step::world_step(const char* name, world_step_fn run) {
  steps()[name] = run;
}

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: world_gen FOLDER [STEP...]\n");
    return 2;
  }
  const fs::path root = argv[1];
  std::error_code error;
  // The data folders the program looks in; the steps fill them.
  for (const char* folder : {"scenery", "vehicles", "animals", "instruments", "panels",
                             "components", "pilots", "weapons", "scripts", "situations", "replays",
                             "sounds", "music", "graphics", "common", "network", "help", "tools"}) {
    fs::create_directories(root / folder, error);
    if (error) {
      std::fprintf(stderr, "world_gen: cannot create %s: %s\n", (root / folder).c_str(),
                   error.message().c_str());
      return 1;
    }
  }
  const std::set<std::string> chosen(argv + 2, argv + argc);
  for (const auto& [name, run] : steps()) {
    if (!chosen.empty() && !chosen.count(name)) continue;
    if (!run(root)) {
      std::fprintf(stderr, "world_gen: step %s failed\n", name.c_str());
      return 1;
    }
  }
  return 0;
}
