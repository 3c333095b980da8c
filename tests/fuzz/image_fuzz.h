// What the image fuzz targets share: an image a reader accepted is taken through the texture
// preparation, so the pixels it produced are used as a texture from a file would use them.
#pragma once

#include <cstdint>
#include <string>

#include "platform/image/image.h"

inline void prepare_as_texture(platform::image::image& image) {
  namespace img = platform::image;
  // Filtering large images would only slow the search down; the reader is what is tested.
  if (std::uint64_t{image.width} * image.height * image.depth > (1u << 16)) return;
  img::texture_options options;
  options.pixel_format =
      img::is_compressed(image.pixel_format) ? img::format::unknown : img::format::r5g6b5;
  options.use_color_key = true;
  std::string error;
  img::prepare_texture(image, options, error);
}
