// Builders of the small test images declared in image_fixtures.h.
#include "image_fixtures.h"

#include <gtest/gtest.h>

namespace image_fixtures {

// The vector must hold exactly w * h values, as its size sets how many pixels are encoded into the
// surface. The checks are EXPECT because gtest's ASSERT macros return without a value and so
// cannot be used in a function that returns an image.
img::image argb_image(std::uint32_t w, std::uint32_t h, const std::vector<std::uint32_t>& pixels) {
  img::image made;
  std::string error;
  EXPECT_TRUE(
      img::create_image(made, img::format::a8r8g8b8, img::image_type::texture, w, h, 1, 1, error))
      << error;
  EXPECT_EQ(pixels.size(), std::size_t{w} * h);
  img::encode_pixels(img::format::a8r8g8b8, pixels.data(), made.surfaces[0].bytes.data(),
                     pixels.size());
  return made;
}

std::vector<std::uint32_t> pixels_of(const img::image& image, std::uint32_t face,
                                     std::uint32_t level) {
  const img::surface& s = image.at(face, level);
  // Depth counts too, so the slices of a volume level follow one another in the result.
  std::vector<std::uint32_t> out(std::size_t{s.width} * s.height * s.depth);
  // Block formats need the surface's dimensions to place their texels, while plain ones decode as
  // one run of pixels.
  if (img::is_compressed(image.pixel_format))
    img::decode_dxt(image.pixel_format, s, out.data());
  else
    img::decode_pixels(image.pixel_format, s.bytes.data(), out.data(), out.size());
  return out;
}

// Low byte first, as BMP, TGA and deflate block lengths want it. Higher bits of the value are
// dropped by the casts.
void put16(bytes& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void put32(bytes& out, std::uint32_t v) {
  put16(out, v & 0xFFFFu);
  put16(out, v >> 16);
}

// Pixels are assembled first, because the header stores their size and offset. Header fields come
// straight from the arguments and are not checked against the rows, so a test can build
// contradictory files.
bytes bmp_file(std::int32_t width, std::int32_t height, std::uint16_t bits,
               const std::vector<bytes>& rows, const std::vector<std::uint32_t>& palette,
               std::uint32_t compression, std::initializer_list<std::uint32_t> masks) {
  bytes pixels;
  for (const bytes& row : rows) {
    pixels.insert(pixels.end(), row.begin(), row.end());
    // Rounds the total up to a multiple of four. Since each row starts on such a multiple, this
    // pads the row itself: 6 bytes become 8, and 8 stay 8. Run-length data is passed as a single
    // row.
    pixels.resize((pixels.size() + 3) / 4 * 4, 0);
  }
  // Masks follow the 40-byte header and the palette follows the masks, so three masks or three
  // palette entries alike put the pixels at offset 66.
  const std::uint32_t header_bytes = 14 + 40 + 4 * static_cast<std::uint32_t>(masks.size());
  const std::uint32_t offset = header_bytes + 4 * static_cast<std::uint32_t>(palette.size());
  bytes out = {'B', 'M'};
  put32(out, offset + static_cast<std::uint32_t>(pixels.size()));
  put32(out, 0);
  put32(out, offset);
  put32(out, 40);
  // The cast keeps the two's complement bits, so a height of -2 is stored as 0xFFFFFFFE.
  put32(out, static_cast<std::uint32_t>(width));
  put32(out, static_cast<std::uint32_t>(height));
  put16(out, 1);
  put16(out, bits);
  put32(out, compression);
  put32(out, static_cast<std::uint32_t>(pixels.size()));
  put32(out, 2835);
  put32(out, 2835);
  put32(out, static_cast<std::uint32_t>(palette.size()));
  put32(out, 0);
  for (std::uint32_t m : masks) put32(out, m);
  // Low byte first turns 0xRRGGBB into blue, green, red, zero, the order of BMP palette entries.
  for (std::uint32_t c : palette) put32(out, c);
  out.insert(out.end(), pixels.begin(), pixels.end());
  return out;
}

bytes tga_file(std::uint8_t kind, std::uint16_t width, std::uint16_t height, std::uint8_t bits,
               std::uint8_t descriptor, const bytes& pixels, const bytes& colour_map,
               std::uint8_t entry_bits) {
  // Rounds up to whole bytes: 24 bits give 3 and 15 bits give 2. Without a colour map it is 0,
  // which the entry count below must not divide by.
  const std::uint32_t entry_bytes = (entry_bits + 7u) / 8u;
  bytes out = {0, static_cast<std::uint8_t>(colour_map.empty() ? 0 : 1), kind};
  put16(out, 0);
  put16(out, entry_bytes ? static_cast<std::uint32_t>(colour_map.size() / entry_bytes) : 0u);
  out.push_back(entry_bits);
  put16(out, 0);
  put16(out, 0);
  put16(out, width);
  put16(out, height);
  out.push_back(bits);
  out.push_back(descriptor);
  out.insert(out.end(), colour_map.begin(), colour_map.end());
  out.insert(out.end(), pixels.begin(), pixels.end());
  return out;
}

namespace {

// The bitwise CRC-32 that PNG uses, lowest bit first, with the register inverted at the start and
// the end.
std::uint32_t crc32(const std::uint8_t* p, std::size_t n) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < n; ++i) {
    crc ^= p[i];
    // Subtracting the low bit from 0 gives an all-ones mask when it is set and zero otherwise, so
    // the polynomial is applied without a branch.
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

void put32_be(bytes& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

// The length counts the data alone, whereas the CRC covers type and data but not the length. An
// empty chunk therefore takes 12 bytes. The type must have four characters.
void chunk(bytes& out, const char* type, const bytes& data) {
  put32_be(out, static_cast<std::uint32_t>(data.size()));
  // Kept as an index because the inserts may move the buffer.
  const std::size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  put32_be(out, crc32(out.data() + start, out.size() - start));
}

}  // namespace

bytes png_file(std::uint32_t width, std::uint32_t height, std::uint8_t colour_type,
               const std::vector<bytes>& rows) {
  bytes raw;
  for (const bytes& row : rows) {
    raw.push_back(0);  // filter: none
    raw.insert(raw.end(), row.begin(), row.end());
  }
  // zlib stream of stored blocks of at most 65535 bytes, then the Adler-32 of the raw data.
  bytes z = {0x78, 0x01};
  // The second condition lets an empty input still produce one block, as a deflate stream needs a
  // final one.
  for (std::size_t at = 0; at < raw.size() || at == 0; at += 65535) {
    const std::size_t n = std::min<std::size_t>(65535, raw.size() - at);
    // A stored block begins with a final flag and two zero type bits, padded to a byte, so the
    // whole byte is 1 for the last block and 0 before it.
    z.push_back(at + n >= raw.size() ? 1 : 0);
    put16(z, static_cast<std::uint32_t>(n));
    put16(z, static_cast<std::uint32_t>(~n & 0xFFFFu));
    z.insert(z.end(), raw.begin() + static_cast<std::ptrdiff_t>(at),
             raw.begin() + static_cast<std::ptrdiff_t>(at + n));
    if (raw.empty()) break;
  }
  // Adler-32 keeps a sum of the bytes, starting at 1, and a sum of those sums. Bytes 1, 2 give a =
  // 4 and b = 6, written as 0x00060004.
  std::uint32_t a = 1, b = 0;
  for (std::uint8_t v : raw) {
    a = (a + v) % 65521u;
    b = (b + a) % 65521u;
  }
  put32_be(z, (b << 16) | a);

  bytes out = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  bytes header;
  // The size is written as claimed, whatever the rows hold.
  put32_be(header, width);
  put32_be(header, height);
  header.insert(header.end(), {8, colour_type, 0, 0, 0});
  chunk(out, "IHDR", header);
  chunk(out, "IDAT", z);
  chunk(out, "IEND", {});
  return out;
}

}  // namespace image_fixtures
