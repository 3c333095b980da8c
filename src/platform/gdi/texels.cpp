// Conversion between a context's premultiplied ARGB bitmap and texel memory of the 16- and
// 32-bit formats textures use. Channels narrow by dropping low bits and widen by repeating
// their high bits, so white stays white and black stays black both ways.
#include <cairo.h>

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "platform/gdi/context.h"
#include "platform/gdi/context_local.h"

namespace platform::gdi {
namespace {

// One pixel's channels, each 0..255 but held in 32 bits so that products such as 255 * 255 below
// have room. Whether r, g and b are straight or already multiplied by alpha is not recorded; the
// caller must keep track.
struct argb {
  std::uint32_t a = 0, r = 0, g = 0, b = 0;
};

argb unpack(std::uint32_t p) {
  return {p >> 24, (p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF};
}

std::uint32_t pack(const argb& c) {
  return c.a << 24 | c.r << 16 | c.g << 8 | c.b;
}

// Straight colour from a premultiplied one.
argb unpremultiply(argb c) {
  // At alpha 0 the colour cannot be recovered and the division below would be by zero, so the
  // result is transparent black.
  if (c.a == 0) return {};
  if (c.a < 255) {
    const auto channel = [a = c.a](std::uint32_t v) {
      // Adding a / 2 rounds to nearest: v = 64 at a = 128 gives (16320 + 64) / 128 = 128.
      const std::uint32_t straight = (v * 255 + a / 2) / a;
      // A channel larger than its alpha would pass 255 and spill into its neighbour in pack(): v =
      // 200 at a = 100 gives 510.
      return straight > 255 ? 255u : straight;
    };
    c = {c.a, channel(c.r), channel(c.g), channel(c.b)};
  }
  return c;
}

// Scales the colour by alpha, rounding to nearest: v = 128 at a = 128 gives (16384 + 127) / 255 =
// 64.
argb premultiply(argb c) {
  if (c.a == 255) return c;
  const auto channel = [a = c.a](std::uint32_t v) { return (v * a + 127) / 255; };
  return {c.a, channel(c.r), channel(c.g), channel(c.b)};
}

// The top three of the five bits fill the low three: 31 becomes 248 | 7 = 255, and 16 becomes 128
// | 4 = 132.
std::uint32_t widen5(std::uint32_t v) {
  return v << 3 | v >> 2;
}
std::uint32_t widen6(std::uint32_t v) {
  return v << 2 | v >> 4;
}

// Formats with alpha store straight colour. Those without keep the premultiplied channels, so a
// half transparent pixel comes out as if drawn over black. A 16-bit texel sits in the low half of
// the result.
std::uint32_t encode(pixel_format format, std::uint32_t premultiplied) {
  switch (format) {
    case pixel_format::r5g6b5: {
      const argb c = unpack(premultiplied);
      return (c.r >> 3) << 11 | (c.g >> 2) << 5 | c.b >> 3;
    }
    case pixel_format::x8r8g8b8:
      return 0xFF000000u | premultiplied;
    case pixel_format::a4r4g4b4: {
      const argb c = unpremultiply(unpack(premultiplied));
      return (c.a >> 4) << 12 | (c.r >> 4) << 8 | (c.g >> 4) << 4 | c.b >> 4;
    }
    case pixel_format::a8r8g8b8:
      return pack(unpremultiply(unpack(premultiplied)));
    case pixel_format::a1r5g5b5: {
      const argb c = unpremultiply(unpack(premultiplied));
      // Only one bit of alpha remains: 128 and above count as opaque, 127 and below as
      // transparent.
      return (c.a >= 128 ? 0x8000u : 0u) | (c.r >> 3) << 10 | (c.g >> 3) << 5 | c.b >> 3;
    }
  }
  return 0;
}

// Not an exact inverse of encode() for the narrow formats: green 128 is stored as 32 in r5g6b5 and
// comes back as 130.
std::uint32_t decode(pixel_format format, std::uint32_t t) {
  switch (format) {
    case pixel_format::r5g6b5:
      return pack({255, widen5(t >> 11 & 0x1F), widen6(t >> 5 & 0x3F), widen5(t & 0x1F)});
    case pixel_format::x8r8g8b8:
      return 0xFF000000u | t;
    case pixel_format::a4r4g4b4:
      // Multiplying by 17 repeats the four bits in both halves of the byte: 0x8 becomes 0x88 and
      // 0xF becomes 0xFF.
      return pack(premultiply(
          {(t >> 12 & 0xF) * 17, (t >> 8 & 0xF) * 17, (t >> 4 & 0xF) * 17, (t & 0xF) * 17}));
    case pixel_format::a8r8g8b8:
      return pack(premultiply(unpack(t)));
    case pixel_format::a1r5g5b5:
      // With the alpha bit clear premultiply() zeroes the colour, so the texel 0x7FFF enters the
      // bitmap as transparent black.
      return pack(premultiply({t & 0x8000 ? 255u : 0u, widen5(t >> 10 & 0x1F),
                               widen5(t >> 5 & 0x1F), widen5(t & 0x1F)}));
  }
  return 0;
}

// Calls fn with the format as a compile-time constant, so that the per-texel conversion
// of the row loops is specialised for it.
template <class Fn>
void with_format(pixel_format format, Fn&& fn) {
  using pf = pixel_format;
  // Each case passes a different type, so fn is instantiated once per format. A new format needs a
  // case here as well as in encode() and decode().
  switch (format) {
    case pf::r5g6b5:
      return fn(std::integral_constant<pf, pf::r5g6b5>{});
    case pf::a4r4g4b4:
      return fn(std::integral_constant<pf, pf::a4r4g4b4>{});
    case pf::a8r8g8b8:
      return fn(std::integral_constant<pf, pf::a8r8g8b8>{});
    case pf::x8r8g8b8:
      return fn(std::integral_constant<pf, pf::x8r8g8b8>{});
    case pf::a1r5g5b5:
      return fn(std::integral_constant<pf, pf::a1r5g5b5>{});
  }
}

template <pixel_format format>
void read_rows(const unsigned char* texels, int pitch, unsigned char* bitmap, int stride, int width,
               int height) {
  constexpr int bpp = bytes_per_pixel(format);
  for (int y = 0; y < height; ++y) {
    // The offset is computed as std::size_t, since row times pitch could overflow an int.
    const unsigned char* source = texels + std::size_t(y) * pitch;
    unsigned char* target = bitmap + std::size_t(y) * stride;
    for (int x = 0; x < width; ++x) {
      std::uint32_t texel = 0;
      if constexpr (bpp == 4) {
        // memcpy makes no demand on the alignment of the texel memory.
        std::memcpy(&texel, source + 4 * x, 4);
      } else {
        std::uint16_t word = 0;
        std::memcpy(&word, source + 2 * x, 2);
        texel = word;
      }
      const std::uint32_t p = decode(format, texel);
      std::memcpy(target + 4 * x, &p, 4);
    }
  }
}

// Writes just `width` texels in a row; bytes between the row's end and the next pitch stay as they
// were.
template <pixel_format format>
void write_rows(const unsigned char* bitmap, int stride, unsigned char* texels, int pitch,
                int width, int height) {
  constexpr int bpp = bytes_per_pixel(format);
  for (int y = 0; y < height; ++y) {
    const unsigned char* source = bitmap + std::size_t(y) * stride;
    unsigned char* target = texels + std::size_t(y) * pitch;
    for (int x = 0; x < width; ++x) {
      std::uint32_t p = 0;
      std::memcpy(&p, source + 4 * x, 4);
      const std::uint32_t texel = encode(format, p);
      if constexpr (bpp == 4) {
        std::memcpy(target + 4 * x, &texel, 4);
      } else {
        const auto word = static_cast<std::uint16_t>(texel);
        std::memcpy(target + 2 * x, &word, 2);
      }
    }
  }
}

}  // namespace

bool context::read_texels(const void* texels, int pitch, pixel_format format) {
  const context_state& s = *state_;
  // A row must fit in the pitch: 100 texels of a 16-bit format need at least 200 bytes. This also
  // keeps out negative pitches, which the unsigned row offsets could not express.
  if (!texels || pitch < s.width * bytes_per_pixel(format)) return false;
  // cairo must finish pending drawing before the bitmap's memory is touched directly.
  cairo_surface_flush(s.surface);
  with_format(format, [&](auto f) {
    read_rows<f()>(static_cast<const unsigned char*>(texels), pitch,
                   cairo_image_surface_get_data(s.surface),
                   cairo_image_surface_get_stride(s.surface), s.width, s.height);
  });
  // Tells cairo that the pixels changed behind its back, so that it drops anything it cached from
  // them.
  cairo_surface_mark_dirty(s.surface);
  return true;
}

bool context::write_texels(void* texels, int pitch, pixel_format format) const {
  const context_state& s = *state_;
  if (!texels || pitch < s.width * bytes_per_pixel(format)) return false;
  // Brings pending drawing into the bitmap before it is read. Nothing is marked dirty afterwards,
  // because the bitmap is not modified.
  cairo_surface_flush(s.surface);
  with_format(format, [&](auto f) {
    write_rows<f()>(cairo_image_surface_get_data(s.surface),
                    cairo_image_surface_get_stride(s.surface), static_cast<unsigned char*>(texels),
                    pitch, s.width, s.height);
  });
  return true;
}

}  // namespace platform::gdi
