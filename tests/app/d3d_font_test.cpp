// Bitmap fonts: atlas sizes and contents, the cache files, text layout into glyph quads
// (checked against a font with known glyph sizes), the batch limit and measuring.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>

#include "app/d3d_font.h"
#include "support/temp_folder.h"

namespace {

std::uint16_t texel(const d3d_font& f, int x, int y) {
  const auto& bytes = f.atlas.surfaces[0].bytes;
  const std::size_t at = 2 * (static_cast<std::size_t>(y) * f.texture_width + x);
  return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

// The texels of a glyph's rectangle, row by row.
std::vector<std::uint16_t> glyph_texels(const d3d_font& f, int byte) {
  const d3d_font::glyph_rect& g = f.glyphs[byte - d3d_font::first_glyph];
  const float side = static_cast<float>(f.texture_width);
  std::vector<std::uint16_t> out;
  for (int y = std::lround(g.v1 * side); y < std::lround(g.v2 * side); ++y) {
    for (int x = std::lround(g.u1 * side); x < std::lround(g.u2 * side); ++x) {
      out.push_back(texel(f, x, y));
    }
  }
  return out;
}

TEST(FontAtlas, SideFollowsTheHeightAndTheDeviceLimit) {
  struct row {
    std::uint32_t points, max_side, side;
    float ratio;
    bool every_glyph_inside;
  };
  const row rows[] = {
      {12, 4096, 256, 1.0f, true},
      {20, 4096, 512, 1.0f, true},  // 256 by the height, doubled so that every glyph fits
      {20, 256, 256, 1.0f, false},  // no room to grow: the last rows are clipped
      {21, 4096, 512, 1.0f, true},
      {41, 4096, 1024, 1.0f, true},
      {50, 512, 512, 0.5f, true},  // wanted 1024: the side and the font scale by half
  };
  for (const row& r : rows) {
    d3d_font f("NULL", r.points, 0);
    ASSERT_TRUE(f.create_atlas(r.max_side)) << r.points;
    EXPECT_EQ(f.texture_width, r.side) << r.points;
    EXPECT_EQ(f.texture_height, r.side);
    EXPECT_EQ(f.atlas.width, r.side);
    EXPECT_EQ(f.atlas.pixel_format, platform::image::format::a4r4g4b4);
    EXPECT_FLOAT_EQ(f.size_ratio, r.ratio);
    const bool inside = std::all_of(f.glyphs.begin(), f.glyphs.end(),
                                    [](const d3d_font::glyph_rect& g) { return g.v2 <= 1.0f; });
    EXPECT_EQ(inside, r.every_glyph_inside) << r.points;
  }
}

TEST(FontAtlas, ACutAtlasScalesTheFontWithIt) {
  // 50 points at half the resolution are 25 points at the full one: the same pixel glyphs.
  d3d_font cut("NULL", 50, 0);
  d3d_font plain("NULL", 25, 0);
  ASSERT_TRUE(cut.create_atlas(512));
  ASSERT_TRUE(plain.create_atlas(4096));
  for (const int byte : {' ', 'W', 'g'}) {
    const auto& a = cut.glyphs[byte - 32];
    const auto& b = plain.glyphs[byte - 32];
    EXPECT_FLOAT_EQ((a.u2 - a.u1) * 512.0f, (b.u2 - b.u1) * 512.0f) << byte;
    EXPECT_FLOAT_EQ((a.v2 - a.v1) * 512.0f, (b.v2 - b.v1) * 512.0f) << byte;
  }
}

TEST(FontAtlas, GlyphsAreWhiteOnTransparentWithTheTwoSubstitutions) {
  d3d_font f("NULL", 18, d3d_font::flag_bold);
  ASSERT_TRUE(f.create_atlas(4096));
  int inked = 0;
  for (std::uint32_t y = 0; y < f.texture_height; ++y) {
    for (std::uint32_t x = 0; x < f.texture_width; ++x) {
      const std::uint16_t t = texel(f, static_cast<int>(x), static_cast<int>(y));
      ASSERT_TRUE(t == 0 || (t & 0x0FFF) == 0x0FFF) << x << "," << y;
      inked += t != 0;
    }
  }
  EXPECT_GT(inked, 1000);
  // "|" shows byte 169 and "~" the degree sign, byte 176.
  EXPECT_EQ(glyph_texels(f, '|'), glyph_texels(f, 169));
  EXPECT_EQ(glyph_texels(f, '~'), glyph_texels(f, 176));
  EXPECT_NE(glyph_texels(f, '~'), glyph_texels(f, '-'));
  // The space glyph is blank; "M" is not.
  const auto space = glyph_texels(f, ' ');
  EXPECT_TRUE(std::all_of(space.begin(), space.end(), [](std::uint16_t t) { return t == 0; }));
  const auto m = glyph_texels(f, 'M');
  EXPECT_TRUE(std::any_of(m.begin(), m.end(), [](std::uint16_t t) { return t != 0; }));
}

TEST(FontCache, RoundTripsTheAtlasAndTheMetrics) {
  test_support::temp_folder folder;
  std::filesystem::create_directory("graphics");
  d3d_font saved("NULL", 12, d3d_font::flag_bold | d3d_font::flag_italic);
  ASSERT_TRUE(saved.create_atlas(4096));
  ASSERT_TRUE(saved.save_cache("bold12"));
  EXPECT_EQ(std::filesystem::file_size("graphics/bold12.ddx"), 3684u);

  d3d_font loaded("other", 1, 0);
  ASSERT_TRUE(loaded.load_cache("bold12"));
  EXPECT_STREQ(loaded.face, "NULL");
  EXPECT_EQ(loaded.height, 12u);
  EXPECT_EQ(loaded.flags, 3u);
  EXPECT_EQ(loaded.texture_width, 256u);
  EXPECT_EQ(loaded.texture_height, 256u);
  EXPECT_FLOAT_EQ(loaded.size_ratio, 1.0f);
  for (int i = 0; i < d3d_font::glyph_count; ++i) {
    EXPECT_EQ(loaded.glyphs[i].u2, saved.glyphs[i].u2);
    EXPECT_EQ(loaded.glyphs[i].v2, saved.glyphs[i].v2);
  }
  EXPECT_EQ(loaded.atlas.pixel_format, platform::image::format::a4r4g4b4);
  EXPECT_EQ(loaded.atlas.surfaces[0].bytes, saved.atlas.surfaces[0].bytes);
}

TEST(FontCache, RefusesMissingFilesAndNamesThatLeaveTheFolder) {
  test_support::temp_folder folder;
  std::filesystem::create_directory("graphics");
  d3d_font f("NULL", 10, 0);
  ASSERT_TRUE(f.create_atlas(4096));
  EXPECT_FALSE(f.save_cache("../escape"));
  EXPECT_FALSE(f.save_cache("a\\b"));
  EXPECT_FALSE(std::filesystem::exists("escape.ddx"));
  EXPECT_FALSE(f.load_cache("absent"));

  // A short metrics file replaces only the fields it reaches.
  ASSERT_TRUE(f.save_cache("short"));
  std::filesystem::resize_file("graphics/short.ddx", 84);
  d3d_font g("kept", 99, 7);
  g.texture_width = 123;
  ASSERT_TRUE(g.load_cache("short"));
  EXPECT_STREQ(g.face, "NULL");
  EXPECT_EQ(g.height, 10u);
  EXPECT_EQ(g.flags, 7u);
  EXPECT_EQ(g.texture_width, 123u);
}

// --- layout, on a font whose glyphs are all 8 x 16 pixels of a 256-texel atlas ---

constexpr float glyph_w = 2.0f * 8.0f / 640.0f;  // at scale 1 in a 640 x 480 viewport
constexpr float glyph_h = 2.0f * 16.0f / 480.0f;

std::unique_ptr<d3d_font> grid_font() {
  auto f = std::make_unique<d3d_font>("NULL", 10, 0);
  f->texture_width = f->texture_height = 256;
  for (int i = 0; i < d3d_font::glyph_count; ++i) {
    const float u = static_cast<float>(i % 32) * 8.0f / 256.0f;
    const float v = static_cast<float>(i / 32) * 16.0f / 256.0f;
    f->glyphs[i] = {u, v, u + 8.0f / 256.0f, v + 16.0f / 256.0f};
  }
  return f;
}

struct box {
  int glyphs = 0;
  float left = 1e9f, bottom = 1e9f, right = -1e9f, top = -1e9f;
};

box bounds(std::span<const textured_vertex> v) {
  box b;
  b.glyphs = static_cast<int>(v.size() / 6);
  for (const textured_vertex& p : v) {
    b.left = std::min(b.left, p.x);
    b.right = std::max(b.right, p.x);
    b.bottom = std::min(b.bottom, p.y);
    b.top = std::max(b.top, p.y);
  }
  return b;
}

struct area {
  float x1 = 0.0f, y1 = 0.0f, x2 = 1.0f, y2 = 1.0f;
};

TEST(TextLayout, PlacesGlyphBoxesByTheFlags) {
  struct row {
    const char* name;
    const char* text;
    std::uint32_t flags;
    area in;
    box expected;
  };
  const float w = glyph_w;
  const float h = glyph_h;
  const float c = 0.5f;  // centre of the unit rectangle
  const row rows[] = {
      {"from the first corner", "AB", 0, {}, {2, 0, 0, 2 * w, h}},
      {"centred", "AB", 1, {}, {2, c - w, c - h / 2, c + w, c + h / 2}},
      {"centred vertically", "AB", 4, {}, {2, 0, c - h / 2, 2 * w, c + h / 2}},
      {"line feed", "A\nBC", 4, {0, -1, 1, 1}, {3, 0, -2 * h, 2 * w, 0}},
      // The first line's bottom lies half the block's height below the centre.
      {"centred lines go down", "A\nB", 1, {-1, -1, 1, 1}, {2, -w / 2, -2 * h, w / 2, 0}},
      {"tab and return neither draw nor move", "A\tB\rC", 0, {}, {3, 0, 0, 3 * w, h}},
      {"empty", "", 1, {}, {}},
      // B's centre lies beyond the right side: only A is drawn, whole.
      {"clipped by glyph centres", "AB", 0, {0, 0, 1.2f * w, 1}, {1, 0, 0, w, h}},
      {"upper bytes draw but measure nothing",
       "A\xE9",
       1,
       {-1, -1, 1, 1},
       {2, -w / 2, -h / 2, 1.5f * w, h / 2}},
  };
  auto f = grid_font();
  for (const row& r : rows) {
    const box b = bounds(f->draw_text({}, r.in.x1, r.in.y1, r.in.x2, r.in.y2, r.text, r.flags, 0, 0,
                                      1, 1, 0xFF000000));
    SCOPED_TRACE(r.name);
    EXPECT_EQ(b.glyphs, r.expected.glyphs);
    if (b.glyphs == 0) continue;
    // Corners off the pixel grid snap toward zero by less than a pixel.
    EXPECT_NEAR(b.left, r.expected.left, 1.001f / 640.0f);
    EXPECT_NEAR(b.bottom, r.expected.bottom, 1.001f / 480.0f);
    EXPECT_NEAR(b.right, r.expected.right, 1.001f / 640.0f);
    EXPECT_NEAR(b.top, r.expected.top, 1.001f / 480.0f);
  }
}

TEST(TextLayout, WrapBreaksBetweenGlyphsOntoTheNextLine) {
  auto f = grid_font();
  // Two glyphs fit a line, spaces or not: "C D" goes below "AB" from the same start.
  const auto v = f->draw_text({}, 0, -1, 2.4f * glyph_w, 1, "ABCD", 8 | 4, 0, 0, 1, 1, 0);
  ASSERT_EQ(v.size(), 24u);
  EXPECT_FLOAT_EQ(v[12].x, v[0].x);
  EXPECT_NEAR(v[12].y, v[0].y - glyph_h, 1e-6f);
  EXPECT_NEAR(v[18].x, v[0].x + glyph_w, 1e-6f);
}

TEST(TextLayout, GlyphQuadsCarryTheirAtlasCornersScaleAndColour) {
  auto f = grid_font();
  const auto v = f->draw_text({1280, 960}, 0.5f, 0.25f, 1, 1, "!", 0, 0, 0, 2, 3, 0x80FF0000);
  ASSERT_EQ(v.size(), 6u);
  const d3d_font::glyph_rect& g = f->glyphs['!' - 32];
  const float x = v[0].x;
  const float y = v[0].y;
  const float gw = 2.0f * 8.0f * 2.0f / 1280.0f;
  const float gh = 2.0f * 16.0f * 3.0f / 960.0f;
  const textured_vertex expected[6] = {
      {x, y, 0, 0, g.u1, g.v2},      {x, y + gh, 0, 0, g.u1, g.v1},
      {x + gw, y, 0, 0, g.u2, g.v2}, {x + gw, y + gh, 0, 0, g.u2, g.v1},
      {x + gw, y, 0, 0, g.u2, g.v2}, {x, y + gh, 0, 0, g.u1, g.v1}};
  for (int i = 0; i < 6; ++i) {
    EXPECT_NEAR(v[i].x, expected[i].x, 1e-6f) << i;
    EXPECT_NEAR(v[i].y, expected[i].y, 1e-6f) << i;
    EXPECT_EQ(v[i].u, expected[i].u) << i;
    EXPECT_EQ(v[i].v, expected[i].v) << i;
    EXPECT_EQ(v[i].colour, 0x80FF0000u);
    EXPECT_EQ(v[i].z, 0.0f);
  }
  // The start snaps toward zero onto the pixel grid, never by more than a pixel.
  EXPECT_LE(x, 0.5f);
  EXPECT_GT(x, 0.5f - 1.001f / 1280.0f);
}

TEST(GlyphBatch, KeepsTheFirst10239GlyphsUntilFlushed) {
  auto f = grid_font();
  const std::string line(1000, 'x');
  f->begin();
  for (int i = 0; i < 11; ++i) f->queue_text_at({}, -1, 0, line.c_str(), 0, 1, 1);
  EXPECT_EQ(f->triangle_count, 2 * 10239);
  EXPECT_EQ(f->queued().size(), 6u * 10239);
  // The batch's count survives a text drawn at once; a flush hands it over and empties it.
  f->draw_text({}, 0, 0, 1, 1, "abc", 0, 0, 0, 1, 1, 0);
  EXPECT_EQ(f->triangle_count, 2 * 10239);
  EXPECT_EQ(f->flush().size(), 6u * 10239);
  EXPECT_EQ(f->triangle_count, 0);
  EXPECT_TRUE(f->queued().empty());
  f->queue_text({}, -1, -1, 1, 1, "ab", 0, 0.1f, 0.2f, 1, 1, 0);
  const box b = bounds(f->queued());
  EXPECT_EQ(b.glyphs, 2);
  // The offset applies without centring, from the corner snapped by less than a pixel.
  EXPECT_NEAR(b.left, -1 + 0.1f, 1.001f / 640.0f);
  EXPECT_NEAR(b.bottom, -1 + 0.2f, 1.001f / 480.0f);
}

TEST(TextMeasure, WidestLineAndOneLineHeightPerLine) {
  auto f = grid_font();
  text_size size{5, 5};
  EXPECT_FALSE(f->measure(nullptr, &size));
  EXPECT_FALSE(f->measure("a", nullptr));
  EXPECT_EQ(size.width, 5);
  struct row {
    const char* text;
    int width, height;
  };
  for (const row r : {row{"", 0, 16}, row{"AB\nABC", 24, 32}, row{"A\xC4\xFF", 8, 16},
                      row{"\tA\r", 8, 16}, row{"\n", 0, 32}}) {
    ASSERT_TRUE(f->measure(r.text, &size));
    EXPECT_EQ(size.width, r.width) << r.text;
    EXPECT_EQ(size.height, r.height) << r.text;
  }
}

}  // namespace
