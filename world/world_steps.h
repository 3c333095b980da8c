// The default world is made by steps, one per kind of content, each in its own file. A step
// registers itself with a static `world_step`; the generator runs the steps in name order.
#pragma once

#include <filesystem>

// A step writes its content below the world's root folder; false on failure.
using world_step_fn = bool (*)(const std::filesystem::path& root);

struct world_step {
  world_step(const char* name, world_step_fn run);
};
