// Feeds arbitrary bytes to the texture map's bitmap reader for grids of a few sizes, and
// writes back what it read.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "scenery/texture_map.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  for (const auto [rows, cols] : {std::pair{2, 3}, {8, 8}, {33, 17}}) {
    std::vector<std::uint8_t> map(static_cast<std::size_t>(rows) * cols);
    if (decode_texture_map({data, size}, rows, cols, map.data())) {
      encode_texture_map(map.data(), rows, cols);
    }
  }
  return 0;
}
