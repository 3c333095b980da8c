// The compiled-in resources of the overlay: the About and key-help texts, and the splash and
// loading pictures decoded into the textures made from them.
#include <gtest/gtest.h>

#include <string>

#include "app/graphics.h"
#include "platform/image/image.h"

namespace {

namespace img = platform::image;

TEST(GraphicsResources, TextResourcesCarryTheirWholeSize) {
  std::string about;
  ASSERT_TRUE(graphics::load_text_resource(175, about));
  EXPECT_NE(about.find("Kestrune"), std::string::npos);

  std::string keys;
  ASSERT_TRUE(graphics::load_text_resource(176, keys));
  std::size_t at = 0;
  // The groups of the keys that act so far, in their order.
  for (const char* heading : {"Simulation and time:", "Camera controls:", "Panels and screens:"}) {
    const std::string underline = std::string(heading) + "\n" +
                                  std::string(std::char_traits<char>::length(heading), '_') + "\n";
    const std::size_t found = keys.find(underline, at);
    ASSERT_NE(found, std::string::npos) << heading;
    at = found + underline.size();
  }
  // Every other line is a blank separator or a binding "key - action".
  std::size_t start = 0;
  int bindings = 0;
  while (start < keys.size()) {
    const std::size_t end = keys.find('\n', start);
    const std::string line = keys.substr(start, end - start);
    start = end == std::string::npos ? keys.size() : end + 1;
    if (line.empty() || line.back() == ':' || line.find_first_not_of('_') == std::string::npos) {
      continue;
    }
    EXPECT_NE(line.find(" - "), std::string::npos) << line;
    ++bindings;
  }
  EXPECT_GT(bindings, 30);

  std::string kept = "kept";
  EXPECT_FALSE(graphics::load_text_resource(999, kept));
  EXPECT_EQ(kept, "kept");
}

TEST(GraphicsResources, PicturesDecodeIntoPlainAndKeyedTextures) {
  img::image splash;
  ASSERT_TRUE(graphics::image_from_resource(171, false, 4096, splash));
  // 350 x 260 rounded up to powers of two, with a full mip chain.
  EXPECT_EQ(splash.width, 512u);
  EXPECT_EQ(splash.height, 512u);
  EXPECT_EQ(splash.level_count, img::full_mip_count(512, 512));
  EXPECT_EQ(splash.pixel_format, img::format::x8r8g8b8) << "a 24-bit bitmap in 32-bit texels";

  img::image keyed;
  ASSERT_TRUE(graphics::image_from_resource(171, true, 4096, keyed));
  EXPECT_EQ(keyed.pixel_format, img::format::a1r5g5b5);
  EXPECT_EQ(keyed.level_count, 1u);

  img::image loading;
  ASSERT_TRUE(graphics::image_from_resource(173, false, 256, loading));
  EXPECT_EQ(loading.width, 256u);  // kept within the device's limit

  img::image missing;
  EXPECT_FALSE(graphics::image_from_resource(999, false, 4096, missing));
  EXPECT_TRUE(missing.surfaces.empty());
}

}  // namespace
