// The terrain's volume textures on the device (64 texels a side): the rules' textures as slices
// at every mip size, white where a texture is missing, the detail textures and their fallback,
// and the shading from the colour gradients with the sun overhead.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "app/d3d_app.h"
#include "platform/gfx/resources.h"
#include "scene/scene.h"
#include "scene/scene_proxie.h"
#include "scenery_fixture.h"

namespace {

using namespace scenery_test;
namespace gfx = platform::gfx;

int count_of(const std::string& text, const std::string& part) {
  int n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// Rule i's texture has four quadrants of its own colours; rule 1's file is missing.
std::uint32_t quadrant_colour(int rule, int x, int y, int edge) {
  const int q = (x >= edge / 2 ? 1 : 0) + (y >= edge / 2 ? 2 : 0);
  return 0xFF000000u | static_cast<std::uint32_t>(0x10 + 0x20 * rule) << 16 |
         static_cast<std::uint32_t>(0x30 + 0x30 * q) << 8 | 0x40u;
}

class Volumes : public land_device_test {
 protected:
  void SetUp() override {
    land_device_test::SetUp();
    for (int rule : {0, 2}) {
      write_image(folder, "common/r" + std::to_string(rule) + ".dds", 64, 64,
                  [rule](int x, int y) { return quadrant_colour(rule, x, y, 64); });
    }
    world.land.read_scenery_txt("3 300\n0 1 0 1 1 r0.dds\n0 1 0 1 1 r1.dds\n0 1 0 1 1 r2.dds\n0\n",
                                "scenery.txt");
    ASSERT_EQ(world.land.texture_size, 64);
  }
  // Texel (x, y) of slice `slice` of a volume.
  static std::uint32_t texel(gfx::volume_texture* v, int slice, int x, int y) {
    gfx::locked_box box;
    EXPECT_EQ(v->lock_box(0, box, 0), platform::os::s_ok);
    std::uint32_t t = 0;
    std::memcpy(
        &t,
        static_cast<std::uint8_t*>(box.bits) + slice * box.slice_pitch + y * box.row_pitch + x * 4,
        4);
    v->unlock_box(0);
    return t;
  }
};

TEST_F(Volumes, EachSlotHoldsOneMipSizeOfEveryRuleAndWhiteForAMissingFile) {
  ASSERT_TRUE(world.land.create_volume_textures());
  for (int level = 0; level < 5; ++level) {
    gfx::volume_texture* v = world.land.volume_textures[level];
    ASSERT_NE(v, nullptr);
    const int edge = 64 >> level;
    EXPECT_EQ(v->width(0), static_cast<std::uint32_t>(edge));
    EXPECT_EQ(v->depth(0), 16u);
    for (int rule : {0, 2}) {
      for (const auto& [x, y] :
           {std::pair{0, 0}, {edge - 1, 0}, {0, edge - 1}, {edge - 1, edge - 1}}) {
        EXPECT_EQ(texel(v, rule, x, y), quadrant_colour(rule, x, y, edge)) << level << " " << rule;
      }
    }
    EXPECT_EQ(texel(v, 1, edge / 2, edge / 2), 0xFFFFFFFFu) << level;
  }
  EXPECT_EQ(count_of(app.log_text(), "Could not find r1.dds"), 1);
}

TEST_F(Volumes, DetailTexturesFallBackToDenseAndThenToWhite) {
  ASSERT_TRUE(world.land.create_dense_textures());
  gfx::volume_texture* dense = world.land.volume_textures[5];
  ASSERT_NE(dense, nullptr);
  EXPECT_EQ(dense->width(0), 64u);
  for (int rule = 0; rule < 3; ++rule) EXPECT_EQ(texel(dense, rule, 10, 10), 0xFFFFFFFFu);
  EXPECT_EQ(count_of(app.log_text(), "Could not find dense.jpg"), 3);

  app.clear_log();
  write_image(folder, "graphics/dense.jpg", 64, 64, [](int, int) { return 0xFF505050u; });
  write_image(folder, "common/dense_r2.dds", 64, 64, [](int, int) { return 0xFF203040u; });
  ASSERT_TRUE(world.land.create_dense_textures());
  EXPECT_EQ(world.land.volume_textures[5], dense) << "the volume is reused";
  EXPECT_EQ(texel(dense, 0, 10, 10), 0xFF505050u);
  EXPECT_EQ(texel(dense, 1, 10, 10), 0xFF505050u);
  EXPECT_EQ(texel(dense, 2, 10, 10), 0xFF203040u);
  EXPECT_TRUE(app.log_text().empty());
}

// With the sun straight overhead every texel is multiplied by m.y, m the unit vector of its
// brightness steps east and south and the weight 192: a flat texture only becomes opaque.
TEST_F(Volumes, TheShadingScalesByTheGradientAndARebuildTakesItAway) {
  write_image(folder, "common/r0.dds", 64, 64, [](int x, int) {
    const std::uint32_t v = 10 + 3 * static_cast<std::uint32_t>(x);  // grey rising eastwards
    return 0xFF000000u | v << 16 | v << 8 | v;
  });
  write_image(folder, "common/r2.dds", 64, 64, [](int, int) { return 0x80406080u; });
  ASSERT_TRUE(world.land.create_volume_textures());
  proxie.hour = 15.5f;
  world.land.apply_bump();
  gfx::volume_texture* v = world.land.volume_textures[0];
  const float inside = 192.0f / std::sqrt(9.0f * 9.0f + 192.0f * 192.0f);  // steps of 3 x 3
  const auto grey = [](std::uint32_t t) { return t & 0xFF; };
  EXPECT_EQ(grey(texel(v, 0, 20, 7)), static_cast<std::uint32_t>((10 + 3 * 20) * inside));
  EXPECT_EQ(texel(v, 0, 20, 7) >> 24, 255u);
  // The last column's neighbour is the next row's first texel: a steep step down.
  const float edge = 192.0f / std::hypot(3.0f * (10 - 199), 192.0f);
  EXPECT_EQ(grey(texel(v, 0, 63, 7)), static_cast<std::uint32_t>(199 * edge));
  // The last row keeps the shade of the row above, last column too.
  EXPECT_EQ(grey(texel(v, 0, 63, 63)), static_cast<std::uint32_t>(199 * edge));
  EXPECT_EQ(texel(v, 2, 5, 5), 0xFF406080u);
  EXPECT_EQ(texel(v, 1, 5, 5), 0xFFFFFFFFu);
  EXPECT_EQ(world.land.bump_hour, 15.5f);

  ASSERT_TRUE(world.land.create_volume_textures());
  EXPECT_EQ(grey(texel(v, 0, 20, 7)), 10u + 3u * 20u);
  EXPECT_EQ(texel(v, 2, 5, 5), 0x80406080u);
}

}  // namespace
