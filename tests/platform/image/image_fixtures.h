// Small images for the image tests: 32-bit pixel grids, and hand-built BMP, TGA and PNG files
// (the PNG deflate stream uses stored blocks, so no compressor is needed).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/image/image.h"

namespace image_fixtures {

using bytes = std::vector<std::uint8_t>;
namespace img = platform::image;

// An a8r8g8b8 texture of w x h pixels given row by row, top row first.
img::image argb_image(std::uint32_t w, std::uint32_t h, const std::vector<std::uint32_t>& pixels);
// The pixels of one surface as 0xAARRGGBB values (any format, block formats decoded).
std::vector<std::uint32_t> pixels_of(const img::image& image, std::uint32_t face = 0,
                                     std::uint32_t level = 0);

void put16(bytes& out, std::uint32_t v);
void put32(bytes& out, std::uint32_t v);

// A BMP with a 40-byte header; `rows` are the stored rows in file order, each padded here to
// four bytes. `palette` entries are 0xRRGGBB. A negative height marks top-down rows.
bytes bmp_file(std::int32_t width, std::int32_t height, std::uint16_t bits,
               const std::vector<bytes>& rows, const std::vector<std::uint32_t>& palette = {},
               std::uint32_t compression = 0, std::initializer_list<std::uint32_t> masks = {});

// A Targa file: header fields, an optional colour map, then the pixel bytes as given.
bytes tga_file(std::uint8_t kind, std::uint16_t width, std::uint16_t height, std::uint8_t bits,
               std::uint8_t descriptor, const bytes& pixels, const bytes& colour_map = {},
               std::uint8_t entry_bits = 0);

// An 8-bit PNG of the given colour type (0 grey, 2 RGB, 6 RGBA); `rows` without filter bytes.
bytes png_file(std::uint32_t width, std::uint32_t height, std::uint8_t colour_type,
               const std::vector<bytes>& rows);

}  // namespace image_fixtures
