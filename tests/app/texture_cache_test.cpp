// Textures from files: the load modes by their formats and texels, the cache's sharing and
// release, its failed and full slots, the marked, uncached, bump, normal-map, tile and filled
// builders.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "app/device_fixture.h"

namespace app_test {
namespace {

// Four texels: opaque black, a grey of brightness 300, a red, and white.
constexpr std::uint32_t quad[4] = {0xFF000000u, 0xFF646464u, 0xFFC80000u, 0xFFFFFFFFu};
std::uint32_t quad_texel(std::uint32_t x, std::uint32_t y) {
  return quad[(y * 2 + x) % 4];
}

class textures : public app_device {};

TEST_F(textures, modes_give_their_formats_and_alpha) {
  write_image("pic.bmp", 2, 2, quad_texel);
  write_image("pic.dds", 2, 2, quad_texel);
  struct row {
    const char* name;
    int mode;
    gfx::format fmt;
    std::uint32_t levels;
    std::uint32_t want[4];
  } rows[] = {
      {"pic.bmp", 0, gfx::format::r5g6b5, 2, {0xFF000000u, 0xFF636563u, 0xFFC60000u, 0xFFFFFFFFu}},
      {"pic.bmp",
       1,
       gfx::format::a1r5g5b5,
       2,
       {0x00000000u, 0xFF636363u, 0xFFC60000u, 0xFFFFFFFFu}},
      // White, alpha the mean brightness; black is keyed out first.
      {"pic.bmp",
       2,
       gfx::format::a8r8g8b8,
       1,
       {0x00FFFFFFu, 0x64FFFFFFu, 0x42FFFFFFu, 0xFFFFFFFFu}},
      // Colour kept, alpha half the summed brightness, at most 255.
      {"pic.bmp",
       3,
       gfx::format::a8r8g8b8,
       1,
       {0x00000000u, 0x96646464u, 0x64C80000u, 0xFFFFFFFFu}},
      // A ".dds" keeps its format and black stays opaque, whatever the mode.
      {"pic.dds",
       1,
       gfx::format::a8r8g8b8,
       2,
       {0xFF000000u, 0xFF646464u, 0xFFC80000u, 0xFFFFFFFFu}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(std::string(r.name) + " mode " + std::to_string(r.mode));
    gfx::texture* t = nullptr;
    ASSERT_TRUE(app.load_texture(r.name, &t, r.mode, true));
    EXPECT_EQ(t->get_format(), r.fmt);
    EXPECT_EQ(t->level_count(), r.levels);
    const auto got = texels(t);
    ASSERT_EQ(got.size(), 4u);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(got[i], r.want[i]) << "texel " << i;
    EXPECT_TRUE(app.release_texture(&t));
  }
}

TEST_F(textures, shading_lights_slopes_and_keeps_edges_and_transparent_neighbours) {
  // 4 x 4 grey 100 everywhere except texel (2, 1), 200: the texel left of it faces the light;
  // (1, 2) sits above black, which the colour key makes transparent.
  write_image("relief.bmp", 4, 4, [](std::uint32_t x, std::uint32_t y) {
    if (x == 2 && y == 1) return 0xFFC8C8C8u;
    if (x == 1 && y == 3) return 0xFF000000u;
    return 0xFF646464u;
  });
  gfx::texture* t = nullptr;
  ASSERT_TRUE(app.load_texture("relief.bmp", &t, 4, false));
  const auto got = texels(t);
  // (1, 1): slope (300, 200, 0) normalised sums to 1.387: 100 becomes 138.
  EXPECT_EQ(got[1 * 4 + 1], 0xFF8A8A8Au);
  // (2, 1): (-300, 200, -300) sums below 0: black, alpha kept.
  EXPECT_EQ(got[1 * 4 + 2], 0xFF000000u);
  // (2, 2): flat: (0, 200, 0) gives 1, unchanged.
  EXPECT_EQ(got[2 * 4 + 2], 0xFF646464u);
  EXPECT_EQ(got[2 * 4 + 1], 0xFF646464u);  // lower neighbour transparent
  EXPECT_EQ(got[0 * 4 + 2], 0xFF646464u);  // first row
  EXPECT_EQ(got[1 * 4 + 3], 0xFF646464u);  // last column
  app.release_texture(&t);
}

TEST_F(textures, cache_shares_by_name_and_mode_until_the_last_release) {
  write_image("pic.bmp", 2, 2, quad_texel);
  gfx::texture *a = nullptr, *b = nullptr, *c = nullptr, *d = nullptr;
  ASSERT_TRUE(app.load_texture("pic.bmp", &a, 0, true));
  ASSERT_TRUE(app.load_texture("pic.bmp", &b, 0, true));
  EXPECT_EQ(a, b);
  ASSERT_TRUE(app.load_texture("pic.bmp", &c, 1, true));  // another mode: another slot
  ASSERT_TRUE(app.load_texture("PIC.bmp", &d, 0, true));  // names compare with their case
  EXPECT_NE(c, a);
  EXPECT_NE(d, a);
  EXPECT_FALSE(app.release_texture(&a));
  EXPECT_EQ(a, nullptr);
  EXPECT_EQ(texels(b).size(), 4u);  // still alive
  EXPECT_TRUE(app.release_texture(&b));
  EXPECT_TRUE(app.release_texture(&c));
  EXPECT_TRUE(app.release_texture(&d));
  EXPECT_TRUE(app.release_texture(&d));  // null
  for (int i = 0; i < d3d_app::texture_slot_count; ++i) {
    EXPECT_EQ(app.texture_slot_textures[i], nullptr);
    EXPECT_EQ(app.texture_slot_refs[i], 0u);
  }
}

TEST_F(textures, failed_load_keeps_its_slot_and_is_not_tried_again) {
  gfx::texture* t = nullptr;
  EXPECT_FALSE(app.load_texture("missing.bmp", &t, 0, true));
  EXPECT_EQ(app.log_text(), "") << "the callers that care log the file";
  write_image("missing.bmp", 2, 2, quad_texel);
  EXPECT_FALSE(app.load_texture("missing.bmp", &t, 0, true));
  EXPECT_EQ(t, nullptr);
  EXPECT_TRUE(app.load_texture("missing.bmp", &t, 0, false));  // uncached loads read the file
  app.release_texture(&t);
}

TEST_F(textures, bad_files_fail_with_a_null_texture) {
  write_image("pic.bmp", 2, 2, quad_texel);
  const std::string good = folder_.read("pic.bmp");
  folder_.write("cut.bmp", good.substr(0, good.size() - 5));
  std::string lying = good;
  lying[16] = '\x7F';  // a width above 2^30
  lying[19] = '\x40';
  folder_.write("lying.bmp", lying);
  for (const char* name : {"cut.bmp", "lying.bmp", "..\\pic.bmp"}) {
    gfx::texture* t = nullptr;
    EXPECT_FALSE(app.load_texture(name, &t, 0, false)) << name;
    EXPECT_EQ(t, nullptr);
    EXPECT_EQ(app.log_text(), "") << name;
  }
}

TEST_F(textures, a_full_cache_loads_uncached_and_releases_at_once) {
  write_image("one.bmp", 1, 1, [](std::uint32_t, std::uint32_t) { return 0xFF102030u; });
  const std::string bytes = folder_.read("one.bmp");
  std::vector<gfx::texture*> held(d3d_app::texture_slot_count, nullptr);
  for (int i = 0; i < d3d_app::texture_slot_count; ++i) {
    const std::string name = "t" + std::to_string(i) + ".bmp";
    folder_.write(name, bytes);
    ASSERT_TRUE(app.load_texture(name.c_str(), &held[i], 0, true));
  }
  folder_.write("extra.bmp", bytes);
  gfx::texture *extra = nullptr, *again = nullptr;
  ASSERT_TRUE(app.load_texture("extra.bmp", &extra, 0, true));
  ASSERT_TRUE(app.load_texture("extra.bmp", &again, 0, true));
  EXPECT_NE(extra, again);  // never shared
  EXPECT_TRUE(app.release_texture(&extra));
  EXPECT_TRUE(app.release_texture(&again));
  // The cached ones are still shared.
  gfx::texture* shared = nullptr;
  ASSERT_TRUE(app.load_texture("t5.bmp", &shared, 0, true));
  EXPECT_EQ(shared, held[5]);
  EXPECT_FALSE(app.release_texture(&shared));
}

TEST_F(textures, marked_names_choose_the_mode_and_fall_back_to_jpg_then_dds) {
  write_image("m/a#b.jpg", 2, 2, quad_texel);
  write_image("m/c_d$.dds", 2, 2, quad_texel);
  write_image("m/plain.bmp", 2, 2, quad_texel);
  write_image("m/e=f.bmp", 2, 2, quad_texel);
  const struct {
    const char* name;
    int mode;
  } rows[] = {{"A#B.bmp", 3}, {"c_d$.bmp", 4}, {"plain.bmp", 0}, {"e=f.bmp", 2}, {"gone_.bmp", 0}};
  for (const auto& r : rows) {
    gfx::texture* t = nullptr;
    EXPECT_EQ(app.load_texture_marked("m", r.name, &t, true), r.mode) << r.name;
    EXPECT_EQ(t != nullptr, std::string(r.name) != "gone_.bmp") << r.name;
    app.release_texture(&t);
  }
  gfx::texture* t = nullptr;
  app.load_texture_marked("M", "A#B.bmp", &t, false);  // the path is lower-cased
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(texels(t)[0], 0x00000000u);  // mode 3: black keyed out
  app.release_texture(&t);
}

TEST_F(textures, uncached_loader_keeps_png_and_dds_formats_without_a_key) {
  write_image("a.png", 2, 2, quad_texel);
  write_image("a.jpg", 2, 2, quad_texel);
  for (const auto& [name, fmt] :
       {std::pair{"a.png", gfx::format::a8r8g8b8}, std::pair{"a.jpg", gfx::format::r5g6b5}}) {
    gfx::texture* t = nullptr;
    ASSERT_TRUE(app.load_texture_uncached(name, &t));
    EXPECT_EQ(t->get_format(), fmt);
    EXPECT_EQ(t->level_count(), 1u);
    EXPECT_EQ(texels(t)[0], 0xFF000000u);  // black stays opaque
    gfx::release(t);
  }
  // Full-colour loading keeps a ".png" in its own format in mode 0.
  app.full_color_loading = 1;
  gfx::texture* t = nullptr;
  ASSERT_TRUE(app.load_texture("a.png", &t, 0, false));
  EXPECT_EQ(t->get_format(), gfx::format::a8r8g8b8);
  app.release_texture(&t);
}

TEST_F(textures, bump_texture_from_offsets_or_from_the_wrapped_gradient) {
  // Blue heights 0, 40, 100, 200 along x, with rows 10 apart in red.
  const std::uint32_t heights[4] = {0, 40, 100, 200};
  write_image("bump.bmp", 4, 4, [&](std::uint32_t x, std::uint32_t y) {
    return 0xFF000000u | (y * 10 + 5) << 16 | heights[x];
  });
  gfx::texture *direct = nullptr, *gradient = nullptr;
  ASSERT_TRUE(app.load_bump_texture("bump.bmp", &direct, false, true, true));
  ASSERT_TRUE(app.load_bump_texture("bump.bmp", &gradient, true, false, true));
  EXPECT_NE(direct, gradient);
  EXPECT_EQ(direct->get_format(), gfx::format::v8u8);
  EXPECT_EQ(direct->level_count(), 1u);
  EXPECT_EQ(gradient->level_count(), 3u);
  const auto d = texels(direct);
  // u = blue + 128, v = red + 128, as bytes.
  EXPECT_EQ(d[1 * 4 + 2], (100u + 128u) | (15u + 128u) << 8);
  EXPECT_EQ(d[3 * 4 + 3], ((200u + 128u) & 255u) | (35u + 128u) << 8);
  const auto g = texels(gradient);
  const auto byte = [](int v) { return static_cast<std::uint32_t>(v & 255); };
  EXPECT_EQ(g[0], byte((40 - 200) / 2));  // wraps to the last column; no slope in y
  EXPECT_EQ(g[1], byte((100 - 0) / 2));
  EXPECT_EQ(g[3], byte((0 - 100) / 2));  // wraps to the first column
  app.release_texture(&direct);
  app.release_texture(&gradient);
}

TEST_F(textures, normal_map_of_the_blue_heights_has_a_key_of_its_own) {
  // Blue 0 in column 0, 200 elsewhere; row 3 is 50 lower.
  write_image("bump.bmp", 4, 4, [](std::uint32_t x, std::uint32_t y) {
    return 0xFF000000u | (x == 0 ? 0u : (y == 3 ? 150u : 200u));
  });
  gfx::texture* n = nullptr;
  ASSERT_TRUE(app.load_normal_map("bump.bmp", &n, true));
  EXPECT_EQ(n->get_format(), gfx::format::a8r8g8b8);
  const auto got = texels(n);
  // (0, 0): dx = 200 clamped to 127, dy = 0: len 284.87.
  EXPECT_EQ(got[0], 0xFF80F1E4u);
  // (3, 0): the right neighbour wraps to column 0: dx = -200 clamped to -127.
  EXPECT_EQ(got[3], 0xFF800EE4u);
  // (2, 2): dy = -50 to the row below: len 259.86; (2, 3): the row below wraps to row 0.
  EXPECT_EQ(got[2 * 4 + 2], 0xFF4E80FAu);
  EXPECT_EQ(got[3 * 4 + 2], 0xFFB180FAu);
  // A plain load of the same file is the image, not the normal map.
  gfx::texture* plain = nullptr;
  ASSERT_TRUE(app.load_texture("bump.bmp", &plain, 0, true));
  EXPECT_NE(plain, n);
  EXPECT_EQ(plain->get_format(), gfx::format::r5g6b5);
  app.release_texture(&plain);
  app.release_texture(&n);
}

TEST_F(textures, tiles_are_cut_column_by_column) {
  write_image("sheet.bmp", 4, 2,
              [](std::uint32_t x, std::uint32_t y) { return 0xFF000000u | x << 8 | y; });
  gfx::texture* tiles[4] = {};
  ASSERT_TRUE(app.load_texture_tiles("sheet.bmp", tiles, 2, 2));
  const struct {
    int index;
    std::uint32_t first;  // texel (0, 0) of the tile
  } rows[] = {{0, 0xFF000000u}, {1, 0xFF000001u}, {2, 0xFF000200u}, {3, 0xFF000201u}};
  for (const auto& r : rows) {
    ASSERT_NE(tiles[r.index], nullptr);
    EXPECT_EQ(tiles[r.index]->width(0), 2u);
    EXPECT_EQ(tiles[r.index]->height(0), 1u);
    EXPECT_EQ(texels(tiles[r.index]), (std::vector<std::uint32_t>{r.first, r.first + 0x100u}));
  }
  for (gfx::texture*& t : tiles) gfx::release(t);
  ASSERT_TRUE(app.load_texture_tiles("sheet.bmp", tiles, 1, 2));  // whole-width tiles
  EXPECT_EQ(tiles[0]->width(0), 4u);
  EXPECT_EQ(texels(tiles[1])[3], 0xFF000301u);
  gfx::release(tiles[0]);
  gfx::release(tiles[1]);
  EXPECT_FALSE(app.load_texture_tiles("sheet.bmp", tiles, 0, 1));
}

TEST_F(textures, filled_texture_holds_the_colour) {
  gfx::texture* t = nullptr;
  ASSERT_TRUE(app.create_filled_texture(&t, 4, 2, true, 0x80FFFF00u));
  EXPECT_EQ(t->get_format(), gfx::format::a8r8g8b8);
  EXPECT_EQ(t->level_count(), 1u);
  EXPECT_EQ(texels(t), std::vector<std::uint32_t>(8, 0x80FFFF00u));
  gfx::release(t);
  EXPECT_FALSE(app.create_filled_texture(&t, 0, 2, true, 0));
}

}  // namespace
}  // namespace app_test
