// Texture memory formats: known colours in every format, texels surviving a context that
// draws nothing, padding left alone, alpha from drawing, and refused layouts.
#include "platform/gdi/texture_context.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace platform::gdi {
namespace {

constexpr int width = 4;
constexpr int height = 2;
// Nonzero, so that a stray write of zeros into the padding shows up as well.
constexpr unsigned char padding_byte = 0xAB;

// Texel memory with four bytes of padding after each row.
struct texels {
  // The pitch comes to 12 bytes for the 16-bit formats and 20 for the 32-bit ones. Texels start
  // out as padding bytes too, so a texel that was not written does not pass for black.
  explicit texels(pixel_format f)
      : format(f),
        pitch(width * bytes_per_pixel(f) + 4),
        bytes(std::size_t(pitch) * height, padding_byte) {}

  // Copies just the bytes of one texel into a zeroed value, so a 16-bit texel comes back with its
  // upper half clear on a little-endian machine and can be compared directly with the tables.
  std::uint32_t at(int x, int y) const {
    std::uint32_t value = 0;
    std::memcpy(&value, bytes.data() + y * pitch + x * bytes_per_pixel(format),
                bytes_per_pixel(format));
    return value;
  }
  void fill(std::uint32_t value) {
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        std::memcpy(bytes.data() + y * pitch + x * bytes_per_pixel(format), &value,
                    bytes_per_pixel(format));
  }
  bool padding_intact() const {
    for (int y = 0; y < height; ++y)
      for (int i = width * bytes_per_pixel(format); i < pitch; ++i)
        if (bytes[y * pitch + i] != padding_byte) return false;
    return true;
  }

  // The order of these members matters: the constructor computes pitch first and then sizes bytes
  // from it.
  pixel_format format;
  int pitch;
  std::vector<unsigned char> bytes;
};

TEST(gdi_texture_context, known_colours_in_every_format) {
  using pf = pixel_format;
  // Narrow channels keep their top bits without rounding. In r5g6b5, {84, 52, 14} becomes 84 >> 3
  // = 10, 52 >> 2 = 13 and 14 >> 3 = 1, which packs to 0x51A1; rounding would have made the blue
  // 2. Drawing sets alpha to full, hence the leading F or 1 bit in the formats that have it.
  const struct {
    pf format;
    color colour;
    std::uint32_t texel;
  } cases[] = {
      {pf::r5g6b5, {255, 255, 255}, 0xFFFF},     {pf::r5g6b5, {255, 0, 0}, 0xF800},
      {pf::r5g6b5, {0, 255, 0}, 0x07E0},         {pf::r5g6b5, {0, 0, 255}, 0x001F},
      {pf::r5g6b5, {84, 52, 14}, 0x51A1},        {pf::r5g6b5, {60, 93, 170}, 0x3AF5},
      {pf::a4r4g4b4, {255, 255, 255}, 0xFFFF},   {pf::a4r4g4b4, {255, 0, 0}, 0xFF00},
      {pf::a4r4g4b4, {84, 52, 14}, 0xF530},      {pf::a4r4g4b4, {0, 0, 0}, 0xF000},
      {pf::a8r8g8b8, {84, 52, 14}, 0xFF54340E},  {pf::a8r8g8b8, {0, 0, 0}, 0xFF000000},
      {pf::x8r8g8b8, {60, 93, 170}, 0xFF3C5DAA}, {pf::a1r5g5b5, {255, 255, 255}, 0xFFFF},
      {pf::a1r5g5b5, {255, 0, 0}, 0xFC00},       {pf::a1r5g5b5, {84, 52, 14}, 0xA8C1},
      {pf::a1r5g5b5, {0, 0, 0}, 0x8000},
  };
  for (const auto& c : cases) {
    texels memory(c.format);
    std::optional<texture_context> tc =
        texture_context::open(memory.bytes.data(), memory.pitch, width, height, c.format);
    ASSERT_TRUE(tc);
    tc->dc().fill_rect({0, 0, width, height}, {c.colour});
    tc->release();
    EXPECT_EQ(memory.at(0, 0), c.texel) << std::hex << c.texel;
    // The last texel of the second row is right only if rows are stepped by the pitch, not by the
    // bare width.
    EXPECT_EQ(memory.at(width - 1, height - 1), c.texel) << std::hex << c.texel;
    EXPECT_TRUE(memory.padding_intact());
  }
}

TEST(gdi_texture_context, texels_survive_a_context_that_draws_nothing) {
  using pf = pixel_format;
  // Reading widens a channel by repeating its top bits, then multiplies by alpha. For 0x8840 alpha
  // and red widen to 0x88 and green to 0x44; 136 * 136 / 255 rounds to 0x49 and 68 * 136 / 255 to
  // 0x24. Writing back has to divide by alpha again to reach the same texel.
  const struct {
    pf format;
    std::uint32_t texel;
    std::uint32_t pixel;  // as the context sees it, premultiplied
    std::uint32_t back;   // as release writes it
  } cases[] = {
      {pf::r5g6b5, 0x51A1, 0xFF523408, 0x51A1},
      {pf::a4r4g4b4, 0x8F00, 0x88880000, 0x8F00},
      {pf::a4r4g4b4, 0x8840, 0x88492400, 0x8840},
      {pf::a4r4g4b4, 0x0000, 0x00000000, 0x0000},
      {pf::a8r8g8b8, 0x80FF0000, 0x80800000, 0x80FF0000},
      {pf::a8r8g8b8, 0xFF123456, 0xFF123456, 0xFF123456},
      {pf::x8r8g8b8, 0xFF3C5DAA, 0xFF3C5DAA, 0xFF3C5DAA},
      {pf::a1r5g5b5, 0xA8C1, 0xFF523108, 0xA8C1},
      {pf::a1r5g5b5, 0x7FFF, 0x00000000, 0x0000},  // fully transparent keeps no colour
  };
  for (const auto& c : cases) {
    texels memory(c.format);
    memory.fill(c.texel);
    {
      std::optional<texture_context> tc =
          texture_context::open(memory.bytes.data(), memory.pitch, width, height, c.format);
      ASSERT_TRUE(tc);
      EXPECT_EQ(tc->dc().pixel(1, 1), c.pixel) << std::hex << c.texel;
      memory.fill(0);  // release writes the texels back whatever the memory holds meanwhile
    }                  // released by the destructor
    EXPECT_EQ(memory.at(1, 1), c.back) << std::hex << c.texel;
  }
}

TEST(gdi_texture_context, text_on_a_transparent_texture_keeps_its_colour_at_the_edges) {
  std::vector<unsigned char> big(std::size_t(64) * 4 * 24, 0);
  std::optional<texture_context> tc =
      texture_context::open(big.data(), 64 * 4, 64, 24, pixel_format::a8r8g8b8);
  ASSERT_TRUE(tc);
  tc->dc().set_text_color({255, 255, 255});
  tc->dc().set_background_mode(background_mode::transparent);
  ASSERT_TRUE(tc->dc().text_out(2, 2, "Wpt A"));
  tc->release();
  int partial = 0, opaque = 0;
  // Coverage belongs in alpha, not in the colour: a half-covered white pixel is held premultiplied
  // as 0x80808080 and has to be stored as 0x80FFFFFF. Black fringes would appear if the division
  // by alpha were left out.
  for (std::size_t i = 0; i < big.size(); i += 4) {
    std::uint32_t texel = 0;
    std::memcpy(&texel, &big[i], 4);
    const std::uint32_t a = texel >> 24;
    if (a == 0) {
      EXPECT_EQ(texel, 0u);
      continue;
    }
    EXPECT_GE(texel & 0xFF, 250u) << std::hex << texel;  // white, whatever the coverage
    (a == 255 ? opaque : partial)++;
  }
  EXPECT_GT(opaque, 10);
  EXPECT_GT(partial, 10);
}

TEST(gdi_texture_context, refuses_layouts_it_cannot_hold) {
  std::vector<unsigned char> bytes(64, 0);
  // Four r5g6b5 texels need 8 bytes a row and four a8r8g8b8 texels need 16, so both pitches here
  // are one byte short.
  EXPECT_FALSE(texture_context::open(bytes.data(), 7, 4, 2, pixel_format::r5g6b5));
  EXPECT_FALSE(texture_context::open(bytes.data(), 15, 4, 2, pixel_format::a8r8g8b8));
  EXPECT_FALSE(texture_context::open(nullptr, 8, 4, 2, pixel_format::r5g6b5));
  EXPECT_FALSE(texture_context::open(bytes.data(), 8, 0, 2, pixel_format::r5g6b5));
  // The smallest pitch that fits is accepted, which shows that the refusals above come from the
  // one argument changed in each.
  EXPECT_TRUE(texture_context::open(bytes.data(), 8, 4, 2, pixel_format::r5g6b5));
}

}  // namespace
}  // namespace platform::gdi
