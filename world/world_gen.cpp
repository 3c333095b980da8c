// Generates the default world: the working folder the program reads its content from.
// Each content reader of the program adds what it needs here; everything is made, nothing
// is downloaded. Usage: world_gen FOLDER
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: world_gen FOLDER\n");
    return 2;
  }
  const fs::path root = argv[1];
  std::error_code error;
  // The data folders the program looks in; content generators fill them.
  for (const char* folder : {"scenery", "vehicles", "animals", "instruments", "panels",
                             "components", "pilots", "weapons", "scripts", "situations",
                             "replays", "sounds", "music", "graphics", "common", "network",
                             "help", "tools"}) {
    fs::create_directories(root / folder, error);
    if (error) {
      std::fprintf(stderr, "world_gen: cannot create %s: %s\n", (root / folder).c_str(),
                   error.message().c_str());
      return 1;
    }
  }
  return 0;
}
