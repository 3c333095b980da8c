// Feeds an elevation grid's header and samples to the land's reader as the files of a scenery
// folder, then makes its sea floor. Input: a 16-bit little-endian header length, the header's
// text, then the sample bytes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string_view>

#include "platform/os/replace_file.h"
#include "scene/scene.h"
#include "scene/scene_proxie.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace os = platform::os;
  if (size < 2) return 0;
  static const bool folder = [] {
    std::error_code error;
    std::filesystem::create_directories("scenery/f", error);
    return !error;
  }();
  const std::size_t header = std::min<std::size_t>(data[0] | data[1] << 8, size - 2);
  const auto* text = reinterpret_cast<const char*>(data + 2);
  if (!folder || !os::replace_file("scenery\\f\\f.hdr", std::string_view(text, header)) ||
      !os::replace_file("scenery\\f\\f.bin", std::string_view(text + header, size - 2 - header))) {
    return 0;
  }
  std::strcpy(proxie.scenery_name, "f");
  if (world.land.read_elevation_grid()) world.land.apply_water_depth();
  world.land.reset();
  return 0;
}
