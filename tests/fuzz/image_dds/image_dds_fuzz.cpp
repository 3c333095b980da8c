// Feeds arbitrary bytes to the DDS reader; what it accepts must write and read back the same,
// and then goes through the texture preparation as a texture from a file would.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/image_fuzz.h"
#include "platform/image/image.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace img = platform::image;
  img::image image;
  std::string error;
  if (!img::read_dds({data, size}, image, error)) return 0;
  std::vector<std::uint8_t> written;
  img::image again;
  if (!img::write_dds(image, written, error) || !img::read_dds(written, again, error) ||
      again.surfaces.size() != image.surfaces.size() ||
      again.surfaces.back().bytes != image.surfaces.back().bytes)
    std::abort();
  prepare_as_texture(image);
  return 0;
}
