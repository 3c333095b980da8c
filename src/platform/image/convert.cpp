// Pixel conversion between the uncompressed formats through 32-bit 0xAARRGGBB values, masked
// layouts of BMP and DDS files, and the decoding of the DXT1/3/5 block formats.
#include <algorithm>
#include <bit>
#include <cstring>

#include "platform/image/image.h"
#include "platform/image/image_local.h"

namespace platform::image {

using detail::fail;
using detail::get_u16;
using detail::get_u32;
using detail::pack_argb;
using detail::widen4;
using detail::widen5;
using detail::widen6;

namespace {

// Converts pixels by way of 0xAARRGGBB values: decode_pixels or decode_dxt fills an array of them
// and encode_pixels packs it into the target format. convert runs that pair for each surface of an
// image. Block-compressed formats can only be decoded here, never written. The detail functions
// serve layouts described by channel masks, either naming a matching format or decoding the pixels
// directly. Channels are widened to 8 bits on the way in and narrowed with rounding on the way
// out: 128 narrowed to a maximum of 31 is 4095 / 255, which gives 16.
std::uint32_t narrow(std::uint32_t v, std::uint32_t max) {
  return (v * max + 127u) / 255u;
}

// Rec. 709 weights in 1/256 steps; they add up to 256 so white stays white.
std::uint32_t luminance(std::uint32_t argb) {
  // The 128 added below rounds to nearest: pure red gives 13898 >> 8, which is 54. Alpha plays no
  // part.
  const std::uint32_t r = (argb >> 16) & 0xFFu, g = (argb >> 8) & 0xFFu, b = argb & 0xFFu;
  return (54u * r + 183u * g + 19u * b + 128u) >> 8;
}

// The top field is not masked, so v must have nothing above bit 15; get_u16 ensures that.
std::uint32_t from_565(std::uint32_t v) {
  return pack_argb(255u, widen5(v >> 11), widen6((v >> 5) & 63u), widen5(v & 31u));
}

}  // namespace

// Reads count pixels with no padding between them, so callers with padded rows must go row by row.
void decode_pixels(format f, const std::uint8_t* src, std::uint32_t* dst, std::size_t count) {
  switch (f) {
    case format::a8r8g8b8:
      for (std::size_t i = 0; i < count; ++i) dst[i] = get_u32(src + 4 * i);
      break;
    case format::x8r8g8b8:
      // The stored fourth byte is ignored and the pixel made opaque.
      for (std::size_t i = 0; i < count; ++i) dst[i] = get_u32(src + 4 * i) | 0xFF000000u;
      break;
    case format::r8g8b8:
      // The bytes in memory run blue, green, red.
      for (std::size_t i = 0; i < count; ++i, src += 3)
        dst[i] = pack_argb(255u, src[2], src[1], src[0]);
      break;
    case format::r5g6b5:
      for (std::size_t i = 0; i < count; ++i) dst[i] = from_565(get_u16(src + 2 * i));
      break;
    case format::x1r5g5b5:
    case format::a1r5g5b5:
      for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t v = get_u16(src + 2 * i);
        // A one-bit alpha becomes 0 or 255, and the x layout counts as opaque whatever its top bit
        // holds.
        const std::uint32_t a = f == format::x1r5g5b5 || (v & 0x8000u) ? 255u : 0u;
        dst[i] = pack_argb(a, widen5((v >> 10) & 31u), widen5((v >> 5) & 31u), widen5(v & 31u));
      }
      break;
    case format::x4r4g4b4:
    case format::a4r4g4b4:
      for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t v = get_u16(src + 2 * i);
        const std::uint32_t a = f == format::x4r4g4b4 ? 255u : widen4(v >> 12);
        dst[i] = pack_argb(a, widen4((v >> 8) & 15u), widen4((v >> 4) & 15u), widen4(v & 15u));
      }
      break;
    case format::a8:
      // An alpha-only pixel decodes to black with that alpha.
      for (std::size_t i = 0; i < count; ++i) dst[i] = static_cast<std::uint32_t>(src[i]) << 24;
      break;
    case format::l8:
      for (std::size_t i = 0; i < count; ++i) dst[i] = pack_argb(255u, src[i], src[i], src[i]);
      break;
    case format::a8l8:
      for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t l = src[2 * i];
        dst[i] = pack_argb(src[2 * i + 1], l, l, l);
      }
      break;
    default:
      // Formats without a case give transparent black, so dst is still filled.
      std::fill(dst, dst + count, 0u);
      break;
  }
}

namespace {

// Stores each pixel's packed value as its n low bytes, little-endian (the host's order).
static_assert(std::endian::native == std::endian::little);
// Copies only the low n bytes, so higher bits fall away. The 3-byte format relies on this to drop
// alpha without masking it.
template <std::size_t n, class pack_fn>
void store_all(const std::uint32_t* src, std::uint8_t* dst, std::size_t count, pack_fn pack) {
  for (std::size_t i = 0; i < count; ++i, dst += n) {
    const std::uint32_t v = pack(src[i]);
    std::memcpy(dst, &v, n);
  }
}

std::uint32_t red(std::uint32_t c) {
  return (c >> 16) & 0xFFu;
}
std::uint32_t green(std::uint32_t c) {
  return (c >> 8) & 0xFFu;
}
std::uint32_t blue(std::uint32_t c) {
  return c & 0xFFu;
}

}  // namespace

// The reverse of decode_pixels, also without padding. A format with no case writes nothing, so
// callers must refuse such targets first, as convert does.
void encode_pixels(format f, const std::uint32_t* src, std::uint8_t* dst, std::size_t count) {
  switch (f) {
    case format::a8r8g8b8:
      store_all<4>(src, dst, count, [](std::uint32_t c) { return c; });
      break;
    case format::x8r8g8b8:
      store_all<4>(src, dst, count, [](std::uint32_t c) { return c | 0xFF000000u; });
      break;
    case format::r8g8b8:
      store_all<3>(src, dst, count, [](std::uint32_t c) { return c; });
      break;
    case format::r5g6b5:
      store_all<2>(src, dst, count, [](std::uint32_t c) {
        // For example 0xFFFF8000 has red 31, green 32 and blue 0, which packs to 0xFC00.
        return (narrow(red(c), 31) << 11) | (narrow(green(c), 63) << 5) | narrow(blue(c), 31);
      });
      break;
    case format::x1r5g5b5:
    case format::a1r5g5b5: {
      const bool opaque = f == format::x1r5g5b5;
      store_all<2>(src, dst, count, [opaque](std::uint32_t c) {
        // One bit of alpha is left, so 128 and above count as opaque. The x layout sets the bit
        // every time.
        const std::uint32_t top = opaque || (c >> 24) >= 128u ? 0x8000u : 0u;
        return top | (narrow(red(c), 31) << 10) | (narrow(green(c), 31) << 5) | narrow(blue(c), 31);
      });
      break;
    }
    case format::a4r4g4b4:
    case format::x4r4g4b4: {
      const bool opaque = f == format::x4r4g4b4;
      store_all<2>(src, dst, count, [opaque](std::uint32_t c) {
        const std::uint32_t top = opaque ? 15u : narrow(c >> 24, 15);
        return (top << 12) | (narrow(red(c), 15) << 8) | (narrow(green(c), 15) << 4) |
               narrow(blue(c), 15);
      });
      break;
    }
    case format::a8:
      store_all<1>(src, dst, count, [](std::uint32_t c) { return c >> 24; });
      break;
    case format::l8:
      store_all<1>(src, dst, count, [](std::uint32_t c) { return luminance(c); });
      break;
    case format::a8l8:
      // Luminance goes in the low byte and alpha in the high one, the order decode_pixels reads.
      store_all<2>(src, dst, count,
                   [](std::uint32_t c) { return luminance(c) | ((c >> 24) << 8); });
      break;
    default:
      break;
  }
}

namespace {

// The four colours of a DXT colour block; with `three_colour` allowed and c0 <= c1 the fourth
// is transparent black.
void block_colours(const std::uint8_t* block, bool three_colour, std::uint32_t out[4]) {
  // The mode depends on comparing the raw 16-bit values, not the widened colours, so both must be
  // kept as stored.
  const std::uint32_t c0 = get_u16(block), c1 = get_u16(block + 2);
  out[0] = from_565(c0);
  out[1] = from_565(c1);
  // Blends red, green and blue separately, rounds down and leaves alpha opaque. Channels of 255
  // and 0 with weights 2, 1 and sum 3 give 170.
  const auto mix = [&](std::uint32_t w0, std::uint32_t w1, std::uint32_t sum) {
    std::uint32_t v = 0xFF000000u;
    for (int shift = 0; shift <= 16; shift += 8) {
      const std::uint32_t a = (out[0] >> shift) & 0xFFu, b = (out[1] >> shift) & 0xFFu;
      v |= ((a * w0 + b * w1) / sum) << shift;
    }
    return v;
  };
  // DXT3 and DXT5 pass false, so they get two blended colours whatever the order of the endpoints.
  if (c0 > c1 || !three_colour) {
    out[2] = mix(2, 1, 3);
    out[3] = mix(1, 2, 3);
  } else {
    out[2] = mix(1, 1, 2);
    out[3] = 0u;
  }
}

// Decodes one 4x4 block into 16 texels, row by row. DXT1 blocks are colour only; in the other two,
// 8 bytes of alpha come before the colour part.
void decode_block(format f, const std::uint8_t* block, std::uint32_t texels[16]) {
  std::uint8_t alpha[16] = {};
  const std::uint8_t* colour = block;
  if (f == format::dxt3) {
    // DXT3 stores four bits of alpha per texel, the low half of each byte first.
    for (int i = 0; i < 16; ++i)
      alpha[i] = static_cast<std::uint8_t>(widen4((block[i / 2] >> (4 * (i % 2))) & 15u));
    colour = block + 8;
  } else if (f == format::dxt5) {
    const std::uint32_t a0 = block[0], a1 = block[1];
    // The last two slots start as 0 and 255 and keep those values only when a0 <= a1; otherwise
    // the loop below overwrites them.
    std::uint32_t table[8] = {a0, a1, 0, 0, 0, 0, 0, 255};
    if (a0 > a1) {
      // Six steps between the endpoints: a0 of 255 and a1 of 0 make the first one 1530 / 7, which
      // is 218.
      for (std::uint32_t k = 1; k < 7; ++k) table[k + 1] = ((7 - k) * a0 + k * a1) / 7;
    } else {
      // Four steps only, filling slots 2 to 5: a0 of 0 and a1 of 255 make the first one 51.
      for (std::uint32_t k = 1; k < 5; ++k) table[k + 1] = ((5 - k) * a0 + k * a1) / 5;
    }
    std::uint64_t bits = 0;
    // Gathers 48 bits, low byte first, because the 3-bit indices cross byte borders.
    for (int k = 0; k < 6; ++k) bits |= static_cast<std::uint64_t>(block[2 + k]) << (8 * k);
    for (int i = 0; i < 16; ++i)
      alpha[i] = static_cast<std::uint8_t>(table[(bits >> (3 * i)) & 7u]);
    colour = block + 8;
  }
  std::uint32_t colours[4] = {};
  block_colours(colour, f == format::dxt1, colours);
  const std::uint32_t indices = get_u32(colour + 4);
  for (int i = 0; i < 16; ++i) {
    const std::uint32_t c = colours[(indices >> (2 * i)) & 3u];
    // DXT1 alpha comes from the colour table, where only the fourth colour can be transparent; the
    // others replace it with the decoded alpha.
    texels[i] =
        f == format::dxt1 ? c : (c & 0x00FFFFFFu) | (static_cast<std::uint32_t>(alpha[i]) << 24);
  }
}

}  // namespace

// Writes slices one after another without padding, so dst needs room for width * height * depth
// values.
void decode_dxt(format f, const surface& src, std::uint32_t* dst) {
  const std::uint32_t block_bytes = f == format::dxt1 ? 8 : 16;
  // Partial blocks count as whole ones: a width of 5 takes 2 blocks.
  const std::uint32_t blocks_x = (src.width + 3) / 4, blocks_y = (src.height + 3) / 4;
  for (std::uint32_t z = 0; z < src.depth; ++z) {
    const std::uint8_t* slice = src.bytes.data() + static_cast<std::size_t>(z) * src.slice_pitch;
    std::uint32_t* out = dst + static_cast<std::size_t>(z) * src.width * src.height;
    for (std::uint32_t by = 0; by < blocks_y; ++by) {
      for (std::uint32_t bx = 0; bx < blocks_x; ++bx) {
        std::uint32_t texels[16] = {};
        // Blocks of a slice are taken to follow each other with no padding between block rows.
        decode_block(f, slice + (static_cast<std::size_t>(by) * blocks_x + bx) * block_bytes,
                     texels);
        // Skips texels beyond the right and bottom edges, which blocks contain when a size is no
        // multiple of 4.
        for (std::uint32_t y = 0; y < 4 && by * 4 + y < src.height; ++y) {
          for (std::uint32_t x = 0; x < 4 && bx * 4 + x < src.width; ++x)
            out[static_cast<std::size_t>(by * 4 + y) * src.width + bx * 4 + x] = texels[y * 4 + x];
        }
      }
    }
  }
}

bool convert(const image& src, format to, image& out, std::string& error) {
  // Tested before the refusals below, so compressed and V8U8 images can still be copied to their
  // own format.
  if (src.pixel_format == to) {
    return detail::guarded(error, [&] {
      out = src;
      return true;
    });
  }
  if (to == format::unknown || is_compressed(to))
    return fail(error, "cannot encode to that format");
  if (src.pixel_format == format::v8u8 || to == format::v8u8)
    return fail(error, "V8U8 holds offsets, not colours");
  if (src.pixel_format == format::unknown) return fail(error, "unknown pixel format");
  image made;
  // The same type, sizes and level count are requested, so surface i of the new image matches
  // surface i of the source.
  if (!create_image(made, to, src.type, src.width, src.height, src.depth, src.level_count, error))
    return false;
  return detail::guarded(error, [&] {
    std::vector<std::uint32_t> argb;
    for (std::size_t i = 0; i < src.surfaces.size(); ++i) {
      const surface& from = src.surfaces[i];
      const std::size_t count = static_cast<std::size_t>(from.width) * from.height * from.depth;
      // One buffer serves all surfaces and is resized for each.
      argb.resize(count);
      if (is_compressed(src.pixel_format))
        decode_dxt(src.pixel_format, from, argb.data());
      else
        decode_pixels(src.pixel_format, from.bytes.data(), argb.data(), count);
      // The whole surface is handled as one run of count pixels, which relies on uncompressed
      // surfaces having no padding between rows or slices.
      encode_pixels(to, argb.data(), made.surfaces[i].bytes.data(), count);
    }
    // Moved only after the last surface, so out never receives a half-converted image.
    out = std::move(made);
    return true;
  });
}

namespace detail {

// Accepts up to 4 bytes per pixel, read low byte first, as they are gathered into 32 bits. Each
// mask should be one unbroken group of bits, since its shifted value serves as the channel's
// maximum.
void decode_masked(const std::uint8_t* src, std::uint32_t bytes_per_pixel,
                   const channel_masks& masks, std::uint32_t* dst, std::size_t count) {
  // Each channel: shift its mask down to bit 0 and scale its range to 0..255.
  struct channel {
    std::uint32_t mask = 0, shift = 0, max = 0;
  };
  const auto describe = [](std::uint32_t mask) {
    // An empty mask gets shift 0, because counting its zeros would give 32, and shifting a 32-bit
    // value that far is undefined.
    const std::uint32_t shift = mask ? static_cast<std::uint32_t>(std::countr_zero(mask)) : 0u;
    return channel{mask, shift, mask >> shift};
  };
  const channel ch[4] = {describe(masks.alpha), describe(masks.red), describe(masks.green),
                         describe(masks.blue)};
  for (std::size_t i = 0; i < count; ++i, src += bytes_per_pixel) {
    std::uint32_t v = 0;
    for (std::uint32_t k = 0; k < bytes_per_pixel; ++k)
      v |= static_cast<std::uint32_t>(src[k]) << (8 * k);
    std::uint32_t argb = 0;
    for (int c = 0; c < 4; ++c) {
      // Without an alpha mask the pixel is opaque, while a missing colour channel becomes 0.
      std::uint32_t value = 255u;
      if (ch[c].mask) {
        // 64 bits, because a very wide channel times 255 would overflow 32. With mask 0x3E0 the
        // maximum is 31, and a raw 16 becomes 4095 / 31, which is 132.
        const std::uint64_t raw = (v & ch[c].mask) >> ch[c].shift;
        value = static_cast<std::uint32_t>((raw * 255u + ch[c].max / 2) / ch[c].max);
      } else if (c != 0) {
        value = 0u;
      }
      // Channels run alpha, red, green, blue, so c from 0 to 3 shifts by 24, 16, 8 and 0.
      argb |= value << (24 - 8 * c);
    }
    dst[i] = argb;
  }
}

// The bit count and all four masks must match exactly. Anything else, such as 5-6-5 masks in a
// 32-bit pixel, gives unknown, which sends read_bmp to decode_masked.
format format_from_masks(std::uint32_t bit_count, const channel_masks& m) {
  struct known {
    std::uint32_t bits = 0, r = 0, g = 0, b = 0, a = 0;
    format f = format::unknown;
  };
  // Several rows differ only in the alpha mask, which is what tells an a format from its x twin.
  static constexpr known table[] = {
      {32, 0xFF0000u, 0xFF00u, 0xFFu, 0xFF000000u, format::a8r8g8b8},
      {32, 0xFF0000u, 0xFF00u, 0xFFu, 0u, format::x8r8g8b8},
      {24, 0xFF0000u, 0xFF00u, 0xFFu, 0u, format::r8g8b8},
      {16, 0xF800u, 0x7E0u, 0x1Fu, 0u, format::r5g6b5},
      {16, 0x7C00u, 0x3E0u, 0x1Fu, 0x8000u, format::a1r5g5b5},
      {16, 0x7C00u, 0x3E0u, 0x1Fu, 0u, format::x1r5g5b5},
      {16, 0xF00u, 0xF0u, 0xFu, 0xF000u, format::a4r4g4b4},
      {16, 0xF00u, 0xF0u, 0xFu, 0u, format::x4r4g4b4},
  };
  for (const known& k : table) {
    if (k.bits == bit_count && k.r == m.red && k.g == m.green && k.b == m.blue && k.a == m.alpha)
      return k.f;
  }
  return format::unknown;
}

}  // namespace detail

}  // namespace platform::image
