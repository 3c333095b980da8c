// Feeds arbitrary bytes to the BMP reader, then takes what it accepts through the
// texture preparation, so that the pixels a reader produces are used as a texture would be.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/image/image.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace img = platform::image;
  img::image image;
  std::string error;
  if (!img::read_bmp({data, size}, image, error)) return 0;
  // Filtering large images would only slow the search down; the reader is what is tested.
  if (std::uint64_t{image.width} * image.height * image.depth > (1u << 16)) return 0;
  img::texture_options options;
  options.pixel_format =
      img::is_compressed(image.pixel_format) ? img::format::unknown : img::format::r5g6b5;
  options.use_color_key = true;
  img::prepare_texture(image, options, error);
  return 0;
}
