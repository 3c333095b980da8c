// The BMP and PNG writers: what they write reads back with the same pixels, rows in their order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/image/image.h"

namespace {

namespace img = platform::image;

// Checks the file's size as well as a round trip through the general reader, so a wrong row length
// shows up even where the reader would tolerate it.
TEST(BmpWriter, WritesRowsThatReadBackAsGiven) {
  img::image picture;
  std::string error;
  ASSERT_TRUE(img::create_image(picture, img::format::x8r8g8b8, img::image_type::texture, 3, 2, 1,
                                1, error));
  const std::uint32_t colours[6] = {0xFF102030, 0xFF405060, 0xFF708090,
                                    0xFFA0B0C0, 0xFFD0E0F0, 0xFF010203};
  img::encode_pixels(img::format::x8r8g8b8, colours, picture.surfaces[0].bytes.data(), 6);
  std::vector<std::uint8_t> file;
  ASSERT_TRUE(img::write_bmp(picture, file, error)) << error;
  // A row of three pixels at three bytes is 9 bytes, padded to 12. Two rows make 24 bytes after 54
  // bytes of headers, 78 in all.
  EXPECT_EQ(file.size(), 54u + 2u * 12u) << "rows padded to four bytes";

  img::image back;
  ASSERT_TRUE(img::read(file, back, error)) << error;
  ASSERT_EQ(back.width, 3u);
  ASSERT_EQ(back.height, 2u);
  std::uint32_t read[6] = {};
  img::decode_pixels(back.pixel_format, back.surfaces[0].bytes.data(), read, 6);
  // The top byte is masked off because the file's three bytes a pixel carry no alpha.
  for (int i = 0; i < 6; ++i) EXPECT_EQ(read[i] & 0xFFFFFF, colours[i] & 0xFFFFFF) << i;

  img::image compressed;
  compressed.pixel_format = img::format::dxt1;
  EXPECT_FALSE(img::write_bmp(compressed, file, error));
}

TEST(PngWriter, WritesOpaqueRowsThatReadBackAsGivenFromAnyColourFormat) {
  // The alphas 0x80 and 0x00 are there to show that colour is neither scaled by alpha nor dropped:
  // 0x00708090 must still come back as 708090.
  const std::uint32_t colours[6] = {0x80102030, 0xFF405060, 0x00708090,
                                    0xFFA0B0C0, 0xFFD0E0F0, 0xFF010203};
  for (const img::format f : {img::format::a8r8g8b8, img::format::x8r8g8b8}) {
    img::image picture;
    std::string error;
    ASSERT_TRUE(img::create_image(picture, f, img::image_type::texture, 3, 2, 1, 1, error));
    img::encode_pixels(f, colours, picture.surfaces[0].bytes.data(), 6);
    std::vector<std::uint8_t> file;
    ASSERT_TRUE(img::write_png(picture, file, error)) << error;

    img::image back;
    ASSERT_TRUE(img::read_png(file, back, error)) << error;
    ASSERT_EQ(back.width, 3u);
    ASSERT_EQ(back.height, 2u);
    EXPECT_EQ(back.pixel_format, img::format::x8r8g8b8) << "written without alpha";
    std::uint32_t read[6] = {};
    img::decode_pixels(back.pixel_format, back.surfaces[0].bytes.data(), read, 6);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(read[i] & 0xFFFFFF, colours[i] & 0xFFFFFF) << i;
  }

  std::string error;
  img::image compressed;
  // Only the format is set here, and the call must return false with a message rather than write
  // something.
  compressed.pixel_format = img::format::dxt1;
  std::vector<std::uint8_t> file;
  EXPECT_FALSE(img::write_png(compressed, file, error));
  EXPECT_FALSE(error.empty());
}

}  // namespace
