// DXT1/3/5 block decoding, for drivers without S3TC and for readers of compressed images.
#include "platform/gfx/dxt.h"

#include <algorithm>

namespace platform::gfx {

namespace {

// 5:6:5 colour to 8-bit channels.
void expand565(std::uint16_t c, std::uint8_t out[4]) {
  // Scaling by 255 / 31 and 255 / 63 maps full intensity to exactly 255, which a plain shift would
  // not; a green of 32 becomes 129. Red goes to byte 2 because the output order is B, G, R, A.
  out[2] = static_cast<std::uint8_t>(((c >> 11) & 31) * 255 / 31);
  out[1] = static_cast<std::uint8_t>(((c >> 5) & 63) * 255 / 63);
  out[0] = static_cast<std::uint8_t>((c & 31) * 255 / 31);
  out[3] = 255;
}

std::uint16_t read16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

// The colour part of a block: four B, G, R, A colours and 2-bit indices.
void color_block(const std::uint8_t* b, bool dxt1, std::uint8_t pal[4][4]) {
  const std::uint16_t c0 = read16(b), c1 = read16(b + 2);
  expand565(c0, pal[0]);
  expand565(c1, pal[1]);
  for (int ch = 0; ch < 3; ++ch) {
    // The order of the two raw 16-bit colours selects the DXT1 mode; DXT3 and DXT5 use four
    // colours whatever the order. End values 255 and 0 give 170 and 85 in the four-colour mode, or
    // 127 and transparent black in the other.
    if (!dxt1 || c0 > c1) {
      pal[2][ch] = static_cast<std::uint8_t>((2 * pal[0][ch] + pal[1][ch]) / 3);
      pal[3][ch] = static_cast<std::uint8_t>((pal[0][ch] + 2 * pal[1][ch]) / 3);
    } else {
      pal[2][ch] = static_cast<std::uint8_t>((pal[0][ch] + pal[1][ch]) / 2);
      pal[3][ch] = 0;
    }
  }
  pal[2][3] = 255;
  pal[3][3] = (dxt1 && c0 <= c1) ? 0 : 255;
}

}  // namespace

void decompress_dxt(format f, const std::uint8_t* blocks, std::uint32_t w, std::uint32_t h,
                    std::uint8_t* bgra) {
  const bool dxt1 = f == format::dxt1;
  const std::uint32_t block_bytes = dxt1 ? 8 : 16;
  // Partial blocks count as whole ones: a width of 5 gives (5 + 3) / 4 = 2 blocks. A size of 0
  // still reads one block but writes no pixel.
  const std::uint32_t bw = std::max(1u, (w + 3) / 4), bh = std::max(1u, (h + 3) / 4);
  for (std::uint32_t by = 0; by < bh; ++by) {
    for (std::uint32_t bx = 0; bx < bw; ++bx) {
      const std::uint8_t* b = blocks + (by * bw + bx) * block_bytes;
      const std::uint8_t* colors = dxt1 ? b : b + 8;
      std::uint8_t pal[4][4] = {};
      color_block(colors, dxt1, pal);
      std::uint8_t alpha[16] = {};
      if (f == format::dxt3) {
        // Four bits per pixel, low half of each byte first; times 17 spreads 0..15 over 0..255.
        for (int i = 0; i < 16; ++i)
          alpha[i] = static_cast<std::uint8_t>(((b[i / 2] >> ((i & 1) * 4)) & 15) * 17);
      } else if (f == format::dxt5) {
        std::uint8_t a[8] = {b[0], b[1]};
        for (int i = 2; i < 8; ++i) {
          // First end above the second: six steps between them, so 255 and 0 give a[2] = 1530 / 7
          // = 218. Otherwise four steps, then fixed 0 and 255.
          a[i] = b[0] > b[1] ? static_cast<std::uint8_t>(((8 - i) * b[0] + (i - 1) * b[1]) / 7)
                 : i < 6     ? static_cast<std::uint8_t>(((6 - i) * b[0] + (i - 1) * b[1]) / 5)
                 : i == 6    ? 0
                             : 255;
        }
        // The 3-bit indices cross byte borders (pixel 5 uses bits 15 to 17), so all 48 bits are
        // gathered first.
        std::uint64_t idx = 0;
        for (int i = 0; i < 6; ++i) idx |= static_cast<std::uint64_t>(b[2 + i]) << (8 * i);
        for (int i = 0; i < 16; ++i) alpha[i] = a[(idx >> (3 * i)) & 7];
      }
      const std::uint32_t idx =
          static_cast<std::uint32_t>(colors[4] | (colors[5] << 8) | (colors[6] << 16)) |
          (static_cast<std::uint32_t>(colors[7]) << 24);
      for (int i = 0; i < 16; ++i) {
        const std::uint32_t x = bx * 4 + (i & 3), y = by * 4 + (i >> 2);
        // Edge blocks reach past the image; their surplus pixels are dropped.
        if (x >= w || y >= h) continue;
        std::uint8_t* out = bgra + (y * w + x) * 4;
        const std::uint8_t* c = pal[(idx >> (2 * i)) & 3];
        out[0] = c[0];
        out[1] = c[1];
        out[2] = c[2];
        out[3] = dxt1 ? c[3] : alpha[i];
      }
    }
  }
}

}  // namespace platform::gfx
