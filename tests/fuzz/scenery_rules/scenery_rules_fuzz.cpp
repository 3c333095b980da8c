// Feeds arbitrary text to the reader of a scenery's texture rules and arrays.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "scene/scene.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  world.land.spacing = 27.0f;
  world.land.read_scenery_txt({reinterpret_cast<const char*>(data), size}, "scenery.txt");
  return 0;
}
