// Pixel conversion, colour key, mip chains, resizing and the texture preparation that chains
// them, checked by pixel values on small images.
#include <gtest/gtest.h>

#include "image_fixtures.h"

namespace {

using namespace image_fixtures;
using img::format;
using img::image_type;

// Each colour goes to the narrow format and back, so the expected values show the loss of the
// whole trip. Components round to the nearest step and widen by repeating their high bits: green
// 0xC0 in six bits is 192 * 63 / 255 = 47.4, stored as 47, and returns as 188 + 2 = 0xBE. One-bit
// alpha rounds too, so 0x80 returns as 0xFF and 0x40 as 0. Formats without alpha read back opaque.
TEST(image_convert, formats_keep_what_they_can_hold) {
  const std::vector<std::uint32_t> colours = {0x80FF0000, 0x00000000, 0xFFFFFFFF, 0x4012C0FE};
  const struct {
    format f;
    std::vector<std::uint32_t> expected;
  } cases[] = {
      {format::x8r8g8b8, {0xFFFF0000, 0xFF000000, 0xFFFFFFFF, 0xFF12C0FE}},
      {format::r8g8b8, {0xFFFF0000, 0xFF000000, 0xFFFFFFFF, 0xFF12C0FE}},
      {format::r5g6b5, {0xFFFF0000, 0xFF000000, 0xFFFFFFFF, 0xFF10BEFF}},
      {format::x1r5g5b5, {0xFFFF0000, 0xFF000000, 0xFFFFFFFF, 0xFF10BDFF}},
      {format::a1r5g5b5, {0xFFFF0000, 0x00000000, 0xFFFFFFFF, 0x0010BDFF}},
      {format::a4r4g4b4, {0x88FF0000, 0x00000000, 0xFFFFFFFF, 0x4411BBFF}},
      {format::x4r4g4b4, {0xFFFF0000, 0xFF000000, 0xFFFFFFFF, 0xFF11BBFF}},
      {format::a8, {0x80000000, 0x00000000, 0xFF000000, 0x40000000}},
      // Luminance 0.2125 r + 0.7154 g + 0.0721 b: red gives 54, the last colour 160.
      {format::l8, {0xFF363636, 0xFF000000, 0xFFFFFFFF, 0xFFA0A0A0}},
      {format::a8l8, {0x80363636, 0x00000000, 0xFFFFFFFF, 0x40A0A0A0}},
  };
  const img::image source = argb_image(4, 1, colours);
  for (const auto& c : cases) {
    SCOPED_TRACE(img::format_name(c.f));
    img::image narrow, back;
    std::string error;
    ASSERT_TRUE(img::convert(source, c.f, narrow, error)) << error;
    // The narrow surface must really shrink: 12 bytes for r8g8b8 and 4 for l8, against 16 in the
    // source.
    EXPECT_EQ(narrow.surfaces[0].bytes.size(), 4u * img::bytes_per_pixel(c.f));
    ASSERT_TRUE(img::convert(narrow, format::a8r8g8b8, back, error)) << error;
    EXPECT_EQ(pixels_of(back), c.expected);
  }
}

// The 4 x 4 source is one whole block, so the size gives no ground for refusing the dxt formats;
// the target format alone decides.
TEST(image_convert, refuses_what_it_cannot_encode) {
  const img::image source = argb_image(4, 4, std::vector<std::uint32_t>(16, 0xFF000000));
  for (format f : {format::dxt1, format::dxt5, format::v8u8, format::unknown}) {
    // Both are new in each round, so a message left by an earlier refusal cannot satisfy the check
    // below.
    img::image out;
    std::string error;
    EXPECT_FALSE(img::convert(source, f, out, error)) << img::format_name(f);
    EXPECT_FALSE(error.empty());
  }
}

// The key is compared as a full 32-bit value, alpha included. A red that is off by one survives,
// and a match becomes 0x00000000, not merely transparent black with its old alpha.
TEST(image_color_key, clears_exact_matches_only) {
  img::image image = argb_image(4, 1, {0xFF000000, 0xFF010000, 0x00000000, 0xFFFFFFFF});
  std::string error;
  ASSERT_TRUE(img::apply_color_key(image, 0xFF000000, error));
  EXPECT_EQ(pixels_of(image),
            (std::vector<std::uint32_t>{0x00000000, 0xFF010000, 0x00000000, 0xFFFFFFFF}));
  img::image wide;
  // x8r8g8b8 has no alpha to clear, so keying it must fail rather than silently change nothing.
  ASSERT_TRUE(img::convert(image, format::x8r8g8b8, wide, error));
  EXPECT_FALSE(img::apply_color_key(wide, 0xFF000000, error));
}

TEST(image_mips, box_filter_each_level) {
  // 4 x 2: left half 0 and 8 in red, right half alpha 0 and 255.
  img::image image = argb_image(4, 2,
                                {0xFF000000, 0xFF080000, 0x00000000, 0xFF000000,  //
                                 0xFF000000, 0xFF080000, 0x00000000, 0xFF000000});
  std::string error;
  // A count of 0 asks for the full chain: 4 x 2, 2 x 1, 1 x 1.
  ASSERT_TRUE(img::generate_mips(image, 0, error)) << error;
  ASSERT_EQ(image.level_count, 3u);
  // The left block averages red 0, 8, 0, 8 to 4; the right one averages alpha 0, 255, 0, 255 to
  // 127.5, which rounds up to 0x80.
  EXPECT_EQ(pixels_of(image, 0, 1), (std::vector<std::uint32_t>{0xFF040000, 0x80000000}));
  // Height is already 1 here, so just two texels are averaged: alpha (255 + 128) / 2 rounds to
  // 0xC0 and red (4 + 0) / 2 is 2. Weighting colour by alpha would give 3 instead.
  EXPECT_EQ(pixels_of(image, 0, 2), (std::vector<std::uint32_t>{0xC0020000}));
  EXPECT_EQ(image.at(0, 2).width, 1u);
  EXPECT_EQ(image.at(0, 2).height, 1u);

  // A volume averages eight texels; the chain of a 2 x 2 x 2 volume has two levels.
  img::image volume;
  ASSERT_TRUE(img::create_image(volume, format::l8, image_type::volume_texture, 2, 2, 2, 1, error));
  volume.surfaces[0].bytes = {0, 10, 20, 30, 40, 50, 60, 70};
  ASSERT_TRUE(img::generate_mips(volume, 0, error)) << error;
  ASSERT_EQ(volume.level_count, 2u);
  EXPECT_EQ(volume.at(0, 1).bytes, (std::vector<std::uint8_t>{35}));

  // Cube faces are filtered each on its own; a level count is honoured.
  img::image cube;
  ASSERT_TRUE(img::create_image(cube, format::l8, image_type::cube_texture, 4, 4, 1, 1, error));
  for (std::uint32_t face = 0; face < 6; ++face)
    cube.at(face, 0).bytes.assign(16, static_cast<std::uint8_t>(face * 40));
  // The full chain of a 4 x 4 face has three levels, so stopping at 2 x 2 proves the count is
  // used. The faces hold 0, 40, up to 200, and a filter that mixed two of them would show.
  ASSERT_TRUE(img::generate_mips(cube, 2, error)) << error;
  ASSERT_EQ(cube.level_count, 2u);
  for (std::uint32_t face = 0; face < 6; ++face)
    EXPECT_EQ(cube.at(face, 1).bytes,
              std::vector<std::uint8_t>(4, static_cast<std::uint8_t>(face * 40)));
}

// Filter weights have to sum to one: any other sum would shift a flat colour, in alpha as well as
// in red, green and blue.
TEST(image_resize, keeps_flat_colour_and_ramps) {
  std::string error;
  img::image flat = argb_image(3, 5, std::vector<std::uint32_t>(15, 0x80336699));
  ASSERT_TRUE(img::resize(flat, 4, 8, error)) << error;
  EXPECT_EQ(pixels_of(flat), std::vector<std::uint32_t>(32, 0x80336699));
  // This shrinks the 4 x 8 result of the previous call, since resize works in place.
  ASSERT_TRUE(img::resize(flat, 1, 1, error)) << error;
  EXPECT_EQ(pixels_of(flat), std::vector<std::uint32_t>{0x80336699});

  // A ramp stays ordered and within its ends when stretched.
  img::image ramp = argb_image(3, 1, {0xFF000000, 0xFF000080, 0xFF0000FF});
  ASSERT_TRUE(img::resize(ramp, 8, 1, error)) << error;
  const auto texels = pixels_of(ramp);
  // The ramp lies in blue alone, so the low byte is enough to compare neighbours.
  for (std::size_t i = 1; i < texels.size(); ++i) EXPECT_GE(texels[i] & 0xFF, texels[i - 1] & 0xFF);
  EXPECT_LT(texels.front() & 0xFF, 0x20u);
  EXPECT_GT(texels.back() & 0xFF, 0xE0u);

  img::image volume;
  ASSERT_TRUE(img::create_image(volume, format::l8, image_type::volume_texture, 2, 2, 2, 1, error));
  // The volume itself is valid, so the refusal comes from resizing a volume texture.
  EXPECT_FALSE(img::resize(volume, 4, 4, error));
}

// Sides of 3 and 5 grow to the next powers of two, 4 and 8. The level count keeps its default,
// which gives a full chain; the longer side sets its length, 8, 4, 2, 1, hence four levels.
TEST(image_prepare, power_of_two_format_and_mips) {
  img::image image = argb_image(3, 5, std::vector<std::uint32_t>(15, 0xFFFF0000));
  std::string error;
  img::texture_options options;
  options.pixel_format = format::r5g6b5;
  ASSERT_TRUE(img::prepare_texture(image, options, error)) << error;
  EXPECT_EQ(image.pixel_format, format::r5g6b5);
  EXPECT_EQ(image.width, 4u);
  EXPECT_EQ(image.height, 8u);
  ASSERT_EQ(image.level_count, 4u);
  EXPECT_EQ(pixels_of(image, 0, 3), (std::vector<std::uint32_t>{0xFFFF0000}));
}

// The key value is left at its default, which the result shows to be opaque black. Both black
// texels end with a clear alpha bit. The grey 0x20 is no match and only loses precision: 32 * 31 /
// 255 rounds to 4, which widens to 0x21.
TEST(image_prepare, colour_key_survives_into_one_bit_alpha) {
  img::image image = argb_image(2, 2, {0xFF000000, 0xFFFFFFFF, 0xFF000000, 0xFF202020});
  std::string error;
  img::texture_options options;
  options.pixel_format = format::a1r5g5b5;
  options.use_color_key = true;
  options.level_count = 1;
  ASSERT_TRUE(img::prepare_texture(image, options, error)) << error;
  EXPECT_EQ(image.level_count, 1u);
  EXPECT_EQ(pixels_of(image),
            (std::vector<std::uint32_t>{0x00000000, 0xFFFFFFFF, 0x00000000, 0xFF212121}));
}

// The limit works on each side by itself: 8 drops to 4 while 2 stays, so the proportions may
// change. With no pixel format asked for, the stored one is kept.
TEST(image_prepare, holds_the_largest_side) {
  img::image image = argb_image(8, 2, std::vector<std::uint32_t>(16, 0xFF00FF00));
  std::string error;
  img::texture_options options;
  options.max_size = 6;  // rounded down to 4 for power-of-two sides
  options.level_count = 1;
  ASSERT_TRUE(img::prepare_texture(image, options, error)) << error;
  EXPECT_EQ(image.width, 4u);
  EXPECT_EQ(image.height, 2u);
  EXPECT_EQ(image.pixel_format, format::a8r8g8b8);
}

TEST(image_prepare, block_formats_stay_as_stored_or_decode) {
  std::string error;
  img::image dxt;
  ASSERT_TRUE(img::create_image(dxt, format::dxt1, image_type::texture, 8, 8, 1, 4, error));
  for (img::surface& s : dxt.surfaces) {
    // A dxt1 block has 8 bytes, the first two being an end point with its low byte first, so this
    // makes 0xF800. The other bytes have to be zero: index 0 then picks red for the whole block.
    for (std::size_t i = 0; i < s.bytes.size(); i += 8) s.bytes[i + 1] = 0xF8;  // red end point
  }
  img::texture_options options;  // stored format, full chain
  // A copy is prepared, so that the decoding case below still starts from all four stored levels.
  img::image kept = dxt;
  ASSERT_TRUE(img::prepare_texture(kept, options, error)) << error;
  EXPECT_EQ(kept.pixel_format, format::dxt1);
  EXPECT_EQ(kept.level_count, 4u);
  // Shortening the chain of the prepared image just drops levels, which needs no decoding.
  options.level_count = 1;
  ASSERT_TRUE(img::prepare_texture(kept, options, error)) << error;
  EXPECT_EQ(kept.level_count, 1u);

  // The level count of 1 still applies here, and leaving the block format forces a decode to plain
  // pixels.
  options.pixel_format = format::r5g6b5;
  ASSERT_TRUE(img::prepare_texture(dxt, options, error)) << error;
  EXPECT_EQ(dxt.pixel_format, format::r5g6b5);
  EXPECT_EQ(pixels_of(dxt), std::vector<std::uint32_t>(64, 0xFFFF0000));

  img::image plain = argb_image(4, 4, std::vector<std::uint32_t>(16, 0xFF000000));
  // The opposite direction would need a block encoder, so a plain image cannot become dxt5.
  options.pixel_format = format::dxt5;
  EXPECT_FALSE(img::prepare_texture(plain, options, error));
}

}  // namespace
