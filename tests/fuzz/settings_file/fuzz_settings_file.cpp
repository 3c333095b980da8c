// Feeds arbitrary text to the settings reader.
#include <cstddef>
#include <cstdint>
#include <string>

#include "scene/scene.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  world.apply_settings(std::string(reinterpret_cast<const char*>(data), size));
  return 0;
}
