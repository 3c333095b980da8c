// Feeds arbitrary bytes to the BMP reader, then takes what it accepts through the
// texture preparation, so that the pixels a reader produces are used as a texture would be.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/image_fuzz.h"
#include "platform/image/image.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace img = platform::image;
  img::image image;
  std::string error;
  if (!img::read_bmp({data, size}, image, error)) return 0;
  prepare_as_texture(image);
  return 0;
}
