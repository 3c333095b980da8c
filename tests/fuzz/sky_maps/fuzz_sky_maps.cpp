// Feeds arbitrary text to both map readers of the sky: the colour map and the star map.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "environment/color_map.h"
#include "environment/stars.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  color_tables tables{};
  parse_color_map(text, tables);
  static std::vector<star_vertex> quads(stars::buffer_vertices);
  build_star_quads(text, 32000.0f, 0.0002f, quads.data());
  return 0;
}
