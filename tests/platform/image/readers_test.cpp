// The image readers and writers on small files built in the tests: pixel values of every
// supported layout, DDS round trips of every format and texture type, and malformed files.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "image_fixtures.h"

namespace {

using namespace image_fixtures;
using img::format;
using img::image_type;

struct decoded_case {
  const char* name;
  bytes file;
  format expected_format;
  std::uint32_t width, height;
  std::vector<std::uint32_t> pixels;  // top row first
};

// A failed ASSERT leaves this helper only, so the caller's loop goes on with the next case, and
// the trace tells which one failed. The size is asserted before the pixels because a wrong size
// makes their comparison meaningless.
void expect_decodes(const decoded_case& c) {
  SCOPED_TRACE(c.name);
  img::image image;
  std::string error;
  ASSERT_TRUE(img::read(c.file, image, error)) << error;
  EXPECT_EQ(image.pixel_format, c.expected_format);
  ASSERT_EQ(image.width, c.width);
  ASSERT_EQ(image.height, c.height);
  EXPECT_EQ(pixels_of(image), c.pixels);
}

// Stored rows run bottom-up unless the height is negative, so in most cases the first stored row
// is expected last. Formats follow the file: palettes and 32-bit pixels become x8r8g8b8, 24-bit
// pixels stay r8g8b8, and 16-bit ones depend on the masks.
TEST(image_readers, bmp_layouts) {
  // In run data a nonzero count repeats an index, while 0 introduces an escape: 0 ends the row, 1
  // ends the image, 2 moves right and up, and 3 or more copies that many indices. So 2, 1, 0, 0 in
  // a row three wide gives white, white and the untouched index 0. In the 4-bit case, 3, 0x12
  // alternates 1, 2, 1 and the literal adds 2, 1, 2; the sixth pixel falls outside the width of
  // five and is dropped.
  const std::vector<decoded_case> cases = {
      {"1 bit, bottom-up",
       bmp_file(3, 2, 1, {{0b10100000}, {0b01000000}}, {0x000000, 0xFFFFFF}),
       format::x8r8g8b8,
       3,
       2,
       {0xFF000000, 0xFFFFFFFF, 0xFF000000, 0xFFFFFFFF, 0xFF000000, 0xFFFFFFFF}},
      {"4 bit, short palette",
       bmp_file(3, 1, 4, {{0x20, 0x10}}, {0xFF0000, 0x00FF00, 0x0000FF}),
       format::x8r8g8b8,
       3,
       1,
       {0xFF0000FF, 0xFFFF0000, 0xFF00FF00}},
      {"8 bit, top-down",
       bmp_file(2, -2, 8, {{1, 0}, {0, 1}}, {0x112233, 0x445566}),
       format::x8r8g8b8,
       2,
       2,
       {0xFF445566, 0xFF112233, 0xFF112233, 0xFF445566}},
      {"24 bit, bottom-up",
       bmp_file(2, 2, 24, {{1, 2, 3, 4, 5, 6}, {7, 8, 9, 10, 11, 12}}),
       format::r8g8b8,
       2,
       2,
       {0xFF090807, 0xFF0C0B0A, 0xFF030201, 0xFF060504}},
      {"32 bit ignores the fourth byte",
       bmp_file(1, 1, 32, {{0x10, 0x20, 0x30, 0x00}}),
       format::x8r8g8b8,
       1,
       1,
       {0xFF302010}},
      {"16 bit plain is 5-5-5",
       bmp_file(1, 1, 16, {{0x00, 0x7C}}),
       format::x1r5g5b5,
       1,
       1,
       {0xFFFF0000}},
      {"16 bit 5-6-5 masks",
       bmp_file(2, 1, 16, {{0xE0, 0x07, 0x1F, 0x00}}, {}, 3, {0xF800, 0x7E0, 0x1F}),
       format::r5g6b5,
       2,
       1,
       {0xFF00FF00, 0xFF0000FF}},
      {"8 bit runs",
       bmp_file(3, 2, 8, {{2, 1, 0, 0, 0, 3, 2, 0, 2, 0, 0, 1}}, {0, 0xFFFFFF, 0xFF0000}, 1),
       format::x8r8g8b8,
       3,
       2,
       {0xFFFF0000, 0xFF000000, 0xFFFF0000, 0xFFFFFFFF, 0xFFFFFFFF, 0xFF000000}},
      {"8 bit runs with a move",
       bmp_file(2, 2, 8, {{0, 2, 1, 1, 1, 1, 0, 1}}, {0, 0xFFFFFF}, 1),
       format::x8r8g8b8,
       2,
       2,
       {0xFF000000, 0xFFFFFFFF, 0xFF000000, 0xFF000000}},
      {"4 bit runs",
       bmp_file(5, 1, 4, {{3, 0x12, 0, 3, 0x21, 0x20, 0, 1}}, {0, 0xFFFFFF, 0xFF0000}, 2),
       format::x8r8g8b8,
       5,
       1,
       {0xFFFFFFFF, 0xFFFF0000, 0xFFFFFFFF, 0xFFFF0000, 0xFFFFFFFF}},
      {"32 bit masks in another order",
       bmp_file(1, 1, 32, {{0x10, 0x20, 0x30, 0x40}}, {}, 3, {0xFF, 0xFF00, 0xFF0000}),
       format::x8r8g8b8,
       1,
       1,
       {0xFF102030}},
  };
  for (const decoded_case& c : cases) expect_decodes(c);
}

// Descriptor bit 0x20 means top row first, 0x10 means right to left, and the low four bits count
// alpha bits. The 16-bit case depends on that count: 0x7C00 has its top bit clear and becomes
// transparent red, 0x801F becomes opaque blue.
TEST(image_readers, tga_layouts) {
  // A packet byte with its high bit set repeats one pixel, otherwise it precedes raw pixels; the
  // low seven bits are the count less one. So 0x81 repeats a pixel twice, 0x00 brings one raw
  // pixel, and 0x83 fills all of a 2 x 2 image, across the row end.
  const std::vector<decoded_case> cases = {
      {"24 bit raw, bottom-up",
       tga_file(2, 2, 2, 24, 0, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}),
       format::r8g8b8,
       2,
       2,
       {0xFF090807, 0xFF0C0B0A, 0xFF030201, 0xFF060504}},
      {"32 bit run-length, top-down",
       tga_file(10, 3, 1, 32, 0x28, {0x81, 1, 2, 3, 4, 0x00, 5, 6, 7, 8}),
       format::a8r8g8b8,
       3,
       1,
       {0x04030201, 0x04030201, 0x08070605}},
      {"a run crosses rows",
       tga_file(10, 2, 2, 24, 0x20, {0x83, 9, 8, 7}),
       format::r8g8b8,
       2,
       2,
       {0xFF070809, 0xFF070809, 0xFF070809, 0xFF070809}},
      {"8 bit grey",
       tga_file(3, 2, 1, 8, 0x20, {0x00, 0x80}),
       format::l8,
       2,
       1,
       {0xFF000000, 0xFF808080}},
      {"colour-mapped",
       tga_file(1, 2, 1, 8, 0x20, {1, 0}, {0x10, 0x20, 0x30, 0x40, 0x50, 0x60}, 24),
       format::x8r8g8b8,
       2,
       1,
       {0xFF605040, 0xFF302010}},
      {"16 bit with an alpha bit",
       tga_file(2, 2, 1, 16, 0x21, {0x00, 0x7C, 0x1F, 0x80}),
       format::a1r5g5b5,
       2,
       1,
       {0x00FF0000, 0xFF0000FF}},
      {"right to left",
       tga_file(3, 2, 1, 8, 0x30, {0x11, 0x22}),
       format::l8,
       2,
       1,
       {0xFF222222, 0xFF111111}},
      {"run-length grey",
       tga_file(11, 2, 1, 8, 0x20, {0x01, 0x40, 0x41}),
       format::l8,
       2,
       1,
       {0xFF404040, 0xFF414141}},
  };
  for (const decoded_case& c : cases) expect_decodes(c);
}

// PNG stores red first, the reverse of BMP and TGA, so bytes 0x10, 0x20, 0x30 must come out as
// 0x102030. RGB widens to x8r8g8b8, and grey stays at one byte per pixel.
TEST(image_readers, png_colour_types) {
  const std::vector<decoded_case> cases = {
      {"RGB",
       png_file(2, 1, 2, {{0x10, 0x20, 0x30, 0x40, 0x50, 0x60}}),
       format::x8r8g8b8,
       2,
       1,
       {0xFF102030, 0xFF405060}},
      {"RGBA",
       png_file(1, 2, 6, {{1, 2, 3, 0x80}, {4, 5, 6, 0}}),
       format::a8r8g8b8,
       1,
       2,
       {0x80010203, 0x00040506}},
      {"grey",
       png_file(2, 2, 0, {{0, 255}, {64, 128}}),
       format::l8,
       2,
       2,
       {0xFF000000, 0xFFFFFFFF, 0xFF404040, 0xFF808080}},
  };
  for (const decoded_case& c : cases) expect_decodes(c);
}

// Fills every surface with bytes that differ from surface to surface.
void fill_pattern(img::image& image) {
  // Set once for the whole image and not per surface, so surfaces of equal size get different
  // bytes and a swapped face or level is noticed. The fixed start makes each run repeatable.
  std::uint32_t seed = 12345;
  for (img::surface& s : image.surfaces) {
    for (std::uint8_t& b : s.bytes) {
      seed = seed * 1103515245u + 12345u;
      // Takes bits 16 to 23, because the low bits of such a generator repeat after a short period.
      b = static_cast<std::uint8_t>(seed >> 16);
    }
  }
}

TEST(image_dds, round_trips_every_format_and_type) {
  struct shape {
    image_type type;
    std::uint32_t width, height, depth, levels;
  };
  // The shapes cover a full chain, sides that are no multiple of a block (5 x 3 needs two partly
  // used blocks), cube faces with several levels, and a volume whose depth of 8 sets the chain
  // length: 8, 4, 2, 1.
  const shape shapes[] = {{image_type::texture, 8, 4, 1, 4},
                          {image_type::texture, 5, 3, 1, 1},
                          {image_type::cube_texture, 4, 4, 1, 3},
                          {image_type::volume_texture, 4, 2, 8, 4}};
  // Walks the enumerators by value, so the formats from r8g8b8 to dxt5 must stay contiguous; one
  // added between them is tested without a change here.
  for (int f = static_cast<int>(format::r8g8b8); f <= static_cast<int>(format::dxt5); ++f) {
    for (const shape& s : shapes) {
      const auto fmt = static_cast<format>(f);
      SCOPED_TRACE(std::string(img::format_name(fmt)) + " type " +
                   std::to_string(static_cast<int>(s.type)) + " " + std::to_string(s.width));
      img::image original;
      std::string error;
      ASSERT_TRUE(
          img::create_image(original, fmt, s.type, s.width, s.height, s.depth, s.levels, error))
          << error;
      fill_pattern(original);
      bytes file;
      ASSERT_TRUE(img::write_dds(original, file, error)) << error;
      img::image back;
      ASSERT_TRUE(img::read(file, back, error)) << error;
      EXPECT_EQ(back.pixel_format, fmt);
      EXPECT_EQ(back.type, s.type);
      EXPECT_EQ(back.face_count, original.face_count);
      EXPECT_EQ(back.level_count, s.levels);
      EXPECT_EQ(back.depth, s.depth);
      // The loop below indexes both lists together, so a differing count has to stop the test
      // first.
      ASSERT_EQ(back.surfaces.size(), original.surfaces.size());
      // Raw bytes are compared, not colours, so the unused bits of the x formats must survive as
      // well.
      for (std::size_t i = 0; i < back.surfaces.size(); ++i)
        EXPECT_EQ(back.surfaces[i].bytes, original.surfaces[i].bytes) << "surface " << i;
    }
  }
}

// One 4 x 4 block file of the given format, the block's bytes given.
img::image one_block(format f, const bytes& block) {
  // The block travels through a written and reread file, so the decoding tests also depend on the
  // DDS writer and reader.
  img::image image;
  std::string error;
  EXPECT_TRUE(img::create_image(image, f, image_type::texture, 4, 4, 1, 1, error));
  // Replaces the whole surface, so the block must have the format's size: 8 bytes for dxt1, 16 for
  // dxt3 and dxt5.
  image.surfaces[0].bytes = block;
  bytes file;
  EXPECT_TRUE(img::write_dds(image, file, error));
  img::image back;
  EXPECT_TRUE(img::read(file, back, error)) << error;
  return back;
}

TEST(image_dds, decodes_dxt_blocks) {
  // Red and blue end points; texels 0..3 use indices 0..3, the rest index 0.
  const bytes four_colour = {0x00, 0xF8, 0x1F, 0x00, 0b11100100, 0, 0, 0};
  // Indices take two bits each from the low end, so 0b11100100 reads as 0, 1, 2, 3. The end points
  // are 0xF800 and 0x001F, and the larger one first selects four colours.
  auto texels = pixels_of(one_block(format::dxt1, four_colour));
  EXPECT_EQ(texels[0], 0xFFFF0000u);
  EXPECT_EQ(texels[1], 0xFF0000FFu);
  // Index 2 is two thirds red and one third blue: 170 and 85, or 0xAA and 0x55. Index 3 has the
  // shares reversed.
  EXPECT_EQ(texels[2], 0xFFAA0055u);
  EXPECT_EQ(texels[3], 0xFF5500AAu);
  EXPECT_EQ(texels[15], 0xFFFF0000u);

  // End points in the other order select the three-colour mode with transparent black.
  const bytes three_colour = {0x1F, 0x00, 0x00, 0xF8, 0b11100100, 0, 0, 0};
  // Index 2 is now the plain average, 255 / 2 cut down to 0x7F.
  texels = pixels_of(one_block(format::dxt1, three_colour));
  EXPECT_EQ(texels[2], 0xFF7F007Fu);
  EXPECT_EQ(texels[3], 0x00000000u);

  // DXT3: explicit 4-bit alpha; the colour block always has four colours.
  bytes dxt3 = {0x8F, 0, 0, 0, 0, 0, 0, 0};
  dxt3.insert(dxt3.end(), three_colour.begin(), three_colour.end());
  // Alpha nibbles are read low first: 0xF gives 0xFF for texel 0 and 8 gives 0x88 for texel 1. The
  // colour bytes are those of the three-colour case, yet index 3 now yields a mix, one third blue
  // and two thirds red.
  texels = pixels_of(one_block(format::dxt3, dxt3));
  EXPECT_EQ(texels[0], 0xFF0000FFu);
  EXPECT_EQ(texels[1], 0x88FF0000u);
  EXPECT_EQ(texels[3] >> 24, 0u);
  EXPECT_EQ(texels[3] & 0xFFFFFFu, 0xAA0055u);

  // DXT5: eight interpolated alphas when a0 > a1, six plus 0 and 255 otherwise.
  const bytes alpha_indices = {0b11010000, 0b00000011, 0, 0, 0, 0};  // texel 0:0, 1:2, 2:7, 3:1
  bytes dxt5 = {255, 0};
  dxt5.insert(dxt5.end(), alpha_indices.begin(), alpha_indices.end());
  dxt5.insert(dxt5.end(), four_colour.begin(), four_colour.end());
  // Three-bit indices run on across byte borders; texel 2 takes two bits from the first byte and
  // one from the second. Index 2 gives 6 * 255 / 7 = 218 and index 7 gives 255 / 7 = 36, both cut
  // down.
  texels = pixels_of(one_block(format::dxt5, dxt5));
  EXPECT_EQ(texels[0] >> 24, 255u);
  EXPECT_EQ(texels[1] >> 24, 218u);
  EXPECT_EQ(texels[2] >> 24, 36u);
  EXPECT_EQ(texels[3] >> 24, 0u);
  dxt5[0] = 0;
  dxt5[1] = 255;
  // With the end points swapped, index 2 is one fifth of the way to 255, which is 51, and index 7
  // stands for a fixed 255.
  texels = pixels_of(one_block(format::dxt5, dxt5));
  EXPECT_EQ(texels[1] >> 24, 51u);
  EXPECT_EQ(texels[2] >> 24, 255u);
}

// The pixel bytes stay as written and just the header's masks change, so the reader has to move
// the components itself to deliver a8r8g8b8.
TEST(image_dds, reads_masked_layouts_as_32_bit_colour) {
  img::image original = argb_image(2, 1, {0x80112233, 0xFF445566});
  bytes file;
  std::string error;
  ASSERT_TRUE(img::write_dds(original, file, error));
  // Swap the red and blue masks: the stored bytes now mean B and R the other way round.
  file[92] = 0xFF;
  // Masks are stored low byte first, so byte 94 is the third byte of the red mask at 92. The red
  // mask changes from 0x00FF0000 to 0x000000FF.
  file[94] = 0x00;
  // The blue mask at 100 changes the other way. Green and alpha keep theirs.
  file[100] = 0x00;
  file[102] = 0xFF;
  img::image back;
  ASSERT_TRUE(img::read(file, back, error)) << error;
  EXPECT_EQ(back.pixel_format, format::a8r8g8b8);
  EXPECT_EQ(pixels_of(back), (std::vector<std::uint32_t>{0x80332211, 0xFF665544}));
}

TEST(image_jpeg, round_trips_colour_and_grey) {
  std::vector<std::uint32_t> quadrants(32 * 32);
  const std::uint32_t colours[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF};
  for (std::uint32_t y = 0; y < 32; ++y) {
    // Row 20, column 5 gives 1 * 2 + 0 = 2, blue. Each quadrant covers whole 8 x 8 JPEG blocks.
    for (std::uint32_t x = 0; x < 32; ++x) quadrants[y * 32 + x] = colours[(y / 16) * 2 + x / 16];
  }
  bytes file;
  std::string error;
  ASSERT_TRUE(img::write_jpeg(argb_image(32, 32, quadrants), 95, file, error)) << error;
  img::image back;
  ASSERT_TRUE(img::read(file, back, error)) << error;
  EXPECT_EQ(back.pixel_format, format::x8r8g8b8);
  const auto texels = pixels_of(back);
  for (int q = 0; q < 4; ++q) {
    // Samples the middle of each quadrant, away from edges where compression blurs colours.
    // Quadrant 3 is read at row 24, column 24.
    const std::uint32_t got = texels[(8 + (q / 2) * 16) * 32 + 8 + (q % 2) * 16];
    // Steps through blue, green and red. Alpha is left out, as JPEG stores none.
    for (int k = 0; k < 24; k += 8) {
      EXPECT_NEAR(static_cast<int>((got >> k) & 0xFF), static_cast<int>((colours[q] >> k) & 0xFF),
                  12)
          << "quadrant " << q;
    }
  }

  img::image grey;
  ASSERT_TRUE(img::create_image(grey, format::l8, image_type::texture, 5, 3, 1, 1, error));
  // Values rise from 100 to 114, and 5 x 3 fills no whole block, so the padding of the edge block
  // must not leak into the visible part.
  for (std::size_t i = 0; i < grey.surfaces[0].bytes.size(); ++i)
    grey.surfaces[0].bytes[i] = static_cast<std::uint8_t>(100 + i);
  ASSERT_TRUE(img::write_jpeg(grey, 100, file, error)) << error;
  ASSERT_TRUE(img::read(file, back, error)) << error;
  EXPECT_EQ(back.pixel_format, format::l8);
  // The size is asserted so that the index below maps to the same texel in both images.
  ASSERT_EQ(back.width, 5u);
  ASSERT_EQ(back.height, 3u);
  for (std::size_t i = 0; i < back.surfaces[0].bytes.size(); ++i)
    EXPECT_NEAR(back.surfaces[0].bytes[i], 100 + static_cast<int>(i), 3) << i;
}

TEST(image_files, reads_what_was_written_and_reports_a_missing_file) {
  // The process id keeps test processes that run at the same time from sharing a file.
  const auto path = std::filesystem::temp_directory_path() /
                    ("image_files_" + std::to_string(::getpid()) + ".dds");
  bytes file;
  std::string error;
  ASSERT_TRUE(img::write_dds(argb_image(1, 1, {0x12345678}), file, error));
  ASSERT_TRUE(img::write_file(path.string(), file, error)) << error;
  img::image back;
  EXPECT_TRUE(img::read_file(path.string(), back, error)) << error;
  EXPECT_EQ(pixels_of(back), std::vector<std::uint32_t>{0x12345678});
  // Removing the file both cleans up and sets the stage for the next read, which uses the same
  // path and must fail.
  std::filesystem::remove(path);
  EXPECT_FALSE(img::read_file(path.string(), back, error));
  EXPECT_FALSE(error.empty());
}

// Valid small files of each kind, for the malformed cases below.
bytes small_dds() {
  // With its full chain of three levels the file has 128 header bytes and 64 + 16 + 4 pixel bytes.
  // A claimed fourth level is therefore one too many.
  bytes file;
  std::string error;
  img::image image = argb_image(4, 4, std::vector<std::uint32_t>(16, 0xFF808080));
  EXPECT_TRUE(img::generate_mips(image, 0, error));
  EXPECT_TRUE(img::write_dds(image, file, error));
  return file;
}
bytes small_jpeg() {
  bytes file;
  std::string error;
  EXPECT_TRUE(img::write_jpeg(argb_image(16, 8, std::vector<std::uint32_t>(128, 0xFF336699)), 90,
                              file, error));
  return file;
}
// Rows of three bytes are padded to four, so the last byte of this file is padding; a file without
// it must still be refused.
bytes small_bmp() {
  return bmp_file(3, 2, 8, {{0, 1, 0}, {1, 0, 1}}, {0x000000, 0xFFFFFF});
}
bytes small_bmp_runs() {
  return bmp_file(3, 2, 8, {{2, 1, 0, 0, 0, 3, 2, 0, 2, 0, 0, 1}}, {0, 0xFFFFFF, 0xFF0000}, 1);
}
// One run of four pixels fills the first row and one raw packet of four fills the second, so a cut
// at the end hits the raw packet.
bytes small_tga() {
  return tga_file(10, 4, 2, 24, 0, {0x83, 1, 2, 3, 0x03, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
}
// The last 20 bytes are the 4-byte Adler-32, the 4-byte chunk CRC and the 12-byte closing chunk.
// Cutting them leaves the pixel bytes complete but unverified, which still has to fail.
bytes small_png() {
  return png_file(2, 2, 2, {{1, 2, 3, 4, 5, 6}, {7, 8, 9, 10, 11, 12}});
}

// Takes the file by value, so the caller's copy stays valid for further cases. at() throws on an
// offset beyond the end, so a wrong offset cannot pass unnoticed.
bytes patched(bytes file, std::size_t at, std::initializer_list<std::uint8_t> values) {
  for (std::uint8_t v : values) file.at(at++) = v;
  return file;
}
bytes cut(bytes file, std::size_t size) {
  file.resize(size);
  return file;
}

// Offset of the frame header's height field in a baseline JPEG.
std::size_t jpeg_frame_size_offset(const bytes& file) {
  // Starts behind the two-byte start marker.
  for (std::size_t i = 2; i + 1 < file.size(); ++i) {
    // The marker is followed by two length bytes and one precision byte, which puts the height at
    // 5 and the width at 7, both high byte first.
    if (file[i] == 0xFF && file[i + 1] == 0xC0) return i + 5;
  }
  ADD_FAILURE() << "no frame header";
  return 0;
}

// Most cases change one field of a file that is otherwise valid, so the refusal can be traced to
// that field. Patches follow each format's byte order: 0x00, 0x40 is 16384 in DDS, BMP and TGA,
// and 0x3E, 0x80 is 16000 in JPEG.
TEST(image_readers, refuse_malformed_files_with_a_reason) {
  const bytes dds = small_dds(), jpeg = small_jpeg(), bmp = small_bmp(), tga = small_tga();
  const bytes png = small_png();
  const std::size_t sof = jpeg_frame_size_offset(jpeg);
  // The oversized claims come with very little data, which the reader has to notice. The PNG that
  // is 20000 wide is different: its row is complete, so the width alone must be refused. The PNG
  // claiming 4000 rows is well formed with correct checksums, but its stream holds a single row.
  const struct {
    const char* name;
    bytes file;
  } cases[] = {
      {"empty", {}},
      {"text", bytes{'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l',
                     'd', '!', ' ', 't', 'h', 'i', 's', ' ', 'i', 's'}},
      {"DDS header only", cut(dds, 128)},
      {"DDS claims 16384 x 16384", patched(dds, 12, {0x00, 0x40, 0, 0, 0x00, 0x40, 0, 0})},
      {"DDS wider than the limit", patched(dds, 16, {0x21, 0x4E, 0, 0})},
      {"DDS zero width", patched(dds, 16, {0, 0, 0, 0})},
      {"DDS more levels than the chain", patched(dds, 28, {4})},
      {"DDS cube with one face", patched(dds, 112, {0x00, 0x06, 0, 0})},
      {"DDS unknown compression", patched(dds, 80, {0x04, 0, 0, 0, 'A', 'T', 'I', '2'})},
      {"DDS bad header size", patched(dds, 4, {100})},
      {"BMP rows cut", cut(bmp, bmp.size() - 1)},
      {"BMP wider than the limit", patched(bmp, 18, {0xA0, 0x86, 0x01, 0x00})},
      {"BMP claims 16384 x 16384", patched(bmp, 18, {0x00, 0x40, 0, 0, 0x00, 0x40, 0, 0})},
      {"BMP 4-bit runs on 8 bits", patched(bmp, 30, {2})},
      {"BMP runs without their end", bmp_file(2, 1, 8, {{2, 1}}, {0, 0xFFFFFF}, 1)},
      {"BMP runs claim 16384 x 16384",
       patched(small_bmp_runs(), 18, {0x00, 0x40, 0, 0, 0x00, 0x40, 0, 0})},
      {"BMP 7 bits", patched(bmp, 28, {7})},
      {"BMP pixels beyond the end", patched(bmp, 10, {0xFF, 0xFF, 0, 0})},
      {"BMP masks on 8 bits", patched(bmp, 30, {3})},
      {"TGA runs cut", cut(tga, tga.size() - 2)},
      {"TGA claims 16384 x 16384", patched(tga, 12, {0x00, 0x40, 0x00, 0x40})},
      {"TGA wider than the limit", patched(tga, 12, {0xFF, 0xFF})},
      {"TGA 12 bits", patched(tga, 16, {12})},
      {"PNG pixels cut", cut(png, png.size() - 20)},
      {"PNG wider than the limit", png_file(20000, 1, 0, {bytes(20000)})},
      {"PNG fewer rows than claimed", png_file(16, 4000, 0, {bytes(16)})},
      {"JPEG cut in half", cut(jpeg, jpeg.size() / 2)},
      {"JPEG without its end", cut(jpeg, jpeg.size() - 2)},
      {"JPEG garbage after the start", bytes{0xFF, 0xD8, 0xFF, 0x00, 1, 2, 3, 4, 5}},
      {"JPEG claims 16000 x 16000", patched(jpeg, sof, {0x3E, 0x80, 0x3E, 0x80})},
  };
  // EXPECT lets the remaining cases run after a failure, and the new error string ties each
  // message to its own file.
  for (const auto& c : cases) {
    img::image image;
    std::string error;
    EXPECT_FALSE(img::read(c.file, image, error)) << c.name;
    EXPECT_FALSE(error.empty()) << c.name;
  }
}

TEST(image_readers, every_prefix_that_cuts_pixel_data_fails) {
  // A PNG whose pixel data is complete decodes without its closing 12-byte chunk.
  const struct {
    const char* name;
    bytes file;
    // How many closing bytes a reader may do without. Prefixes that reach into this tail are not
    // tested.
    std::size_t optional_tail;
  } files[] = {{"DDS", small_dds(), 0}, {"BMP", small_bmp(), 0},  {"BMP runs", small_bmp_runs(), 0},
               {"TGA", small_tga(), 0}, {"PNG", small_png(), 12}, {"JPEG", small_jpeg(), 0}};
  for (const auto& [name, file, optional_tail] : files) {
    img::image image;
    std::string error;
    // The whole file must be readable first, otherwise the refusals below would prove nothing
    // about the cuts.
    ASSERT_TRUE(img::read(file, image, error)) << name << ": " << error;
    // Starts with the empty file and stops one byte short of the required part. For the PNG of 82
    // bytes the longest prefix tried is 69, which lacks the last byte of the pixel chunk's CRC.
    for (std::size_t size = 0; size < file.size() - optional_tail; ++size) {
      const bytes prefix(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(size));
      EXPECT_FALSE(img::read(prefix, image, error)) << name << " cut to " << size;
    }
  }
}

}  // namespace
