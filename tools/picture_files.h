// What the picture-drawing tools share: a drawn context saved as the BMP or JPEG file that the
// program embeds as a resource.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/gdi/context.h"
#include "platform/image/image.h"

namespace tools {

// Saves the context's pixels as a 24-bit BMP or, for jpeg, a JPEG of quality 85.
inline bool save_picture(const std::string& path, const platform::gdi::context& dc, bool jpeg) {
  namespace img = platform::image;
  img::image picture;
  std::string error;
  if (!img::create_image(picture, img::format::x8r8g8b8, img::image_type::texture,
                         static_cast<std::uint32_t>(dc.width()),
                         static_cast<std::uint32_t>(dc.height()), 1, 1, error)) {
    return false;
  }
  dc.write_texels(picture.surfaces[0].bytes.data(), dc.width() * 4,
                  platform::gdi::pixel_format::x8r8g8b8);
  std::vector<std::uint8_t> bytes;
  const bool encoded =
      jpeg ? img::write_jpeg(picture, 85, bytes, error) : img::write_bmp(picture, bytes, error);
  return encoded && img::write_file(path, bytes, error);
}

}  // namespace tools
