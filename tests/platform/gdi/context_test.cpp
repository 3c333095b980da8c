// Drawing into a context, checked on its pixels: text placement and colour, background
// fills, pen widths, fills, rotated drawing through the world transform and the layout of
// draw_text.
#include "platform/gdi/context.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>

namespace platform::gdi {
namespace {

// Pixels are 0xAARRGGBB; fills and text leave the alpha at FF.
constexpr std::uint32_t white = 0xFFFFFFFF;

// The bounding box of the pixels that pass a test, and how many there are.
struct ink_box {
  // The edges are inclusive. With no ink, left and top stay at the largest value and right and
  // bottom at -1, so a test that expects ink should not rely on the edges alone.
  int left = INT32_MAX, top = INT32_MAX, right = -1, bottom = -1, count = 0;
};

// Visits each pixel once; `is_ink` receives the raw value, alpha included.
ink_box find_ink(const context& dc, const std::function<bool(std::uint32_t)>& is_ink) {
  ink_box box;
  for (int y = 0; y < dc.height(); ++y) {
    for (int x = 0; x < dc.width(); ++x) {
      if (!is_ink(dc.pixel(x, y))) continue;
      box.left = std::min(box.left, x);
      box.top = std::min(box.top, y);
      box.right = std::max(box.right, x);
      box.bottom = std::max(box.bottom, y);
      ++box.count;
    }
  }
  return box;
}

ink_box find_non_white(const context& dc) {
  return find_ink(dc, [](std::uint32_t p) { return p != white; });
}

context white_context(int width, int height) {
  std::optional<context> dc = context::create(width, height);
  EXPECT_TRUE(dc.has_value());
  // A new context is transparent black, which would count as ink, so it is painted white over its
  // whole area first.
  dc->fill_rect({0, 0, width, height}, {{255, 255, 255}});
  // Moves the context out of the optional instead of copying it.
  return std::move(*dc);
}

TEST(gdi_context, creation_checks_the_size) {
  EXPECT_FALSE(context::create(0, 10));
  EXPECT_FALSE(context::create(10, -1));
  // Too wide although positive: there is an upper limit on the size as well.
  EXPECT_FALSE(context::create(100000, 10));
  const std::optional<context> dc = context::create(3, 2);
  ASSERT_TRUE(dc);
  EXPECT_EQ(dc->pixel(2, 1), 0u);  // starts transparent black
  // Reading outside gives 0 and is not an error, the same value as an untouched pixel.
  EXPECT_EQ(dc->pixel(3, 0), 0u);  // outside
}

TEST(gdi_context, text_line_at_its_place_in_its_colour) {
  context dc = white_context(240, 80);
  dc.select(font::create({.height = 18, .weight = 700}));
  dc.set_text_color({255, 0, 0});
  // Without this the text cell's background would be filled too, and the ink box would measure the
  // cell instead of the letters.
  dc.set_background_mode(background_mode::transparent);
  ASSERT_TRUE(dc.text_out(20, 30, "Horizon 45"));

  const text_metrics m = dc.metrics();
  const extent size = dc.text_extent("Horizon 45");
  const ink_box ink = find_non_white(dc);
  ASSERT_GT(ink.count, 0);
  // The first letter may stand a few pixels inside its cell, but never left of the given position.
  EXPECT_GE(ink.left, 20);
  EXPECT_LE(ink.left, 23);
  EXPECT_GE(ink.top, 30);
  EXPECT_LE(ink.top, 30 + m.internal_leading + 3);
  // The given y is the top of the cell, so the baseline lies `ascent` rows below it and the last
  // inked row is one above that.
  EXPECT_NEAR(ink.bottom, 30 + m.ascent - 1, 1);  // no descenders: the ink stands on the baseline
  EXPECT_LE(ink.right, 20 + size.width);
  EXPECT_GE(ink.right, 20 + size.width - 4);

  // Text pixels are red blended over white, and the stems are pure red.
  const ink_box reddish = find_ink(dc, [](std::uint32_t p) {
    // Blending red over white leaves red at 255 and lowers green and blue equally, so a
    // half-covered pixel is about (255, 127, 127). Unequal green and blue would mean coloured
    // fringes.
    const std::uint32_t r = p >> 16 & 0xFF, g = p >> 8 & 0xFF, b = p & 0xFF;
    return p != white && r == 255 && g == b;
  });
  // Equal counts mean that no inked pixel falls outside the red-to-white range.
  EXPECT_EQ(reddish.count, ink.count);
  EXPECT_GT(find_ink(dc, [](std::uint32_t p) { return p == 0xFFFF0000; }).count, 20);
}

TEST(gdi_context, opaque_background_fills_the_text_cell) {
  context dc = white_context(100, 60);
  // The background mode is left alone, so this also shows that a new context fills the background.
  dc.set_text_color({255, 255, 0});
  dc.set_background_color({0, 0, 127});
  const extent size = dc.text_extent("x");
  ASSERT_TRUE(dc.text_out(10, 10, "x"));
  constexpr std::uint32_t blue = 0xFF00007F;
  // The cell is half open: it includes its top left corner and ends one pixel before x + width and
  // y + height. The pixels just outside must stay white.
  EXPECT_EQ(dc.pixel(10, 10), blue);
  EXPECT_EQ(dc.pixel(10 + size.width - 1, 10 + size.height - 1), blue);
  EXPECT_EQ(dc.pixel(10 + size.width, 10), white);
  EXPECT_EQ(dc.pixel(10, 10 + size.height), white);
  EXPECT_EQ(dc.pixel(9, 10), white);
}

TEST(gdi_context, pen_width_sets_the_rows_a_line_covers) {
  // The rows start at 20 - width / 2, so an even width puts its extra row above the line: width 4
  // covers 18 to 21. Width 0 draws like width 1.
  const struct {
    int width, first_row, last_row;
  } cases[] = {{0, 20, 20}, {1, 20, 20}, {2, 19, 20}, {3, 19, 21}, {4, 18, 21}};
  for (const auto& c : cases) {
    context dc = white_context(80, 40);
    dc.select(pen{pen_style::solid, c.width, {0, 0, 0}});
    dc.move_to(10, 20);
    dc.line_to(60, 20);
    const ink_box ink = find_non_white(dc);
    EXPECT_EQ(ink.top, c.first_row) << "width " << c.width;
    EXPECT_EQ(ink.bottom, c.last_row) << "width " << c.width;
    // The box only shows how far the ink reaches; these two pixels in the middle show that the
    // outer rows are fully black and not blended.
    EXPECT_EQ(dc.pixel(35, c.first_row), 0xFF000000u);
    EXPECT_EQ(dc.pixel(35, c.last_row), 0xFF000000u);
  }
}

TEST(gdi_context, pen_styles_dash_thin_lines_only) {
  // A dash period of 18 + 6 = 24 pixels fits 4 times into 96, which lights 4 * 18 = 72. The wide
  // pen's round ends lengthen the line by about 3 pixels, hence 3 rows of 99.
  const struct {
    pen_style style;
    int width;
    int lit;  // pixels of a 96-pixel line
  } cases[] = {
      {pen_style::solid, 1, 96},    {pen_style::dash, 1, 72},  // 18 on, 6 off
      {pen_style::dot, 1, 48},      {pen_style::null, 1, 0},
      {pen_style::dash, 3, 3 * 99},  // wide pens draw solid, with round ends
  };
  for (const auto& c : cases) {
    context dc = white_context(120, 20);
    dc.select(pen{c.style, c.width, {0, 0, 0}});
    dc.move_to(10, 10);
    dc.line_to(106, 10);
    // Counts pure black only, so blended edge pixels do not add to the total.
    const int lit = find_ink(dc, [](std::uint32_t p) { return p == 0xFF000000; }).count;
    // The tolerance grows with the pen: 2 pixels for thin lines, 6 for the wide one, whose round
    // ends are only partly covered.
    EXPECT_NEAR(lit, c.lit, c.width * 2) << int(c.style) << " width " << c.width;
  }
}

TEST(gdi_context, null_pen_moves_without_drawing) {
  context dc = white_context(100, 100);
  dc.select(pen{pen_style::null, 1, {}});
  dc.move_to(0, 0);
  // Draws nothing but still moves the current position to (50, 50), where the next line starts.
  dc.line_to(50, 50);
  dc.select(pen{pen_style::solid, 1, {0, 0, 255}});
  dc.line_to(50, 90);
  const ink_box ink = find_non_white(dc);
  EXPECT_EQ(ink.left, 50);
  EXPECT_EQ(ink.right, 50);
  EXPECT_EQ(ink.top, 50);
  // Row 89 is enough, so the test does not depend on whether the end point itself is drawn.
  EXPECT_GE(ink.bottom, 89);
  EXPECT_EQ(dc.pixel(50, 70), 0xFF0000FFu);
}

TEST(gdi_context, fill_rect_covers_left_and_top_but_not_right_and_bottom) {
  context dc = white_context(60, 60);
  dc.fill_rect({10, 20, 30, 25}, {{84, 52, 14}});
  // The right edge 35 lies left of the left edge 40; the edges are not swapped to make a
  // rectangle.
  dc.fill_rect({40, 40, 35, 50}, {{0, 0, 0}});  // inverted: nothing
  const ink_box ink = find_non_white(dc);
  // Right and bottom are exclusive: 10 to 30 fills columns 10 to 29 and 20 to 25 fills rows 20 to
  // 24.
  EXPECT_EQ(ink.left, 10);
  EXPECT_EQ(ink.top, 20);
  EXPECT_EQ(ink.right, 29);
  EXPECT_EQ(ink.bottom, 24);
  EXPECT_EQ(ink.count, 20 * 5);
  // 84, 52, 14 in hexadecimal are 54, 34, 0E, which also fixes the order of the channels.
  EXPECT_EQ(dc.pixel(10, 20), 0xFF54340Eu);
}

TEST(gdi_context, world_transform_rotates_lines_about_a_point) {
  const float pi = std::numbers::pi_v<float>;
  // The point lands at (50 + 30 cos a, 50 + 30 sin a): for pi / 6 that is (76, 65). As y grows
  // downwards, positive angles turn clockwise on the screen.
  const struct {
    float angle;
    int end_x, end_y;  // where the logical point (30, 0) lands
  } cases[] = {{0.0f, 80, 50}, {pi / 6, 76, 65}, {pi / 2, 50, 80}, {pi, 20, 50}};
  for (const auto& c : cases) {
    context dc = white_context(100, 100);
    // The transform also moves the origin, so the logical point (0, 0) is the pixel (50, 50).
    ASSERT_TRUE(dc.set_world_transform(rotation_about(c.angle, 50.0f, 50.0f)));
    dc.move_to(0, 0);
    dc.line_to(30, 0);
    const ink_box ink = find_non_white(dc);
    // One end of the line is always at 50, so the box must span from 50 to the expected end,
    // whichever side that is on.
    EXPECT_NEAR(std::min(ink.left, 50), std::min(c.end_x, 50), 1) << c.angle;
    EXPECT_NEAR(std::max(ink.right, 50), std::max(c.end_x, 50), 1) << c.angle;
    EXPECT_NEAR(std::min(ink.top, 50), std::min(c.end_y, 50), 1) << c.angle;
    EXPECT_NEAR(std::max(ink.bottom, 50), std::max(c.end_y, 50), 1) << c.angle;
    EXPECT_NEAR(ink.count, 30, 3) << c.angle;  // one pixel wide, 30 long
  }
}

TEST(gdi_context, world_transform_applies_to_fills_and_can_be_restored) {
  context dc = white_context(100, 100);
  const transform saved = dc.world_transform();
  const transform rotated = rotation_about(std::numbers::pi_v<float> / 4, 50.0f, 50.0f);
  ASSERT_TRUE(dc.set_world_transform(rotated));
  EXPECT_EQ(dc.world_transform().m12, rotated.m12);
  // The half side of 10 reaches 10 * 1.414 = 14.1 along the axes once turned by 45 degrees, so
  // (62, 50) is inside. The pixel (59, 59) is about 12.7 from the centre towards a side only 10
  // away, so it is outside.
  dc.fill_rect({-10, -10, 10, 10}, {{0, 0, 0}});  // a diamond about (50, 50)
  EXPECT_EQ(dc.pixel(50, 50), 0xFF000000u);
  EXPECT_EQ(dc.pixel(62, 50), 0xFF000000u);  // along a diagonal of the square
  EXPECT_EQ(dc.pixel(59, 59), white);        // where its corner would be unrotated

  // A matrix that flattens everything to one point has no inverse; it is refused through the
  // return value.
  EXPECT_FALSE(dc.set_world_transform({0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f}));  // singular
  ASSERT_TRUE(dc.set_world_transform(saved));
  // With the saved transform back, the rectangle lands at the untransformed top left corner.
  dc.fill_rect({0, 0, 2, 2}, {{0, 0, 0}});
  EXPECT_EQ(dc.pixel(1, 1), 0xFF000000u);
  EXPECT_EQ(dc.pixel(2, 2), white);
}

TEST(gdi_context, draw_text_aligns_a_single_line) {
  const rect area{0, 0, 200, 60};
  const struct {
    unsigned format;
    const char* name;
  } cases[] = {
      {text_format::left | text_format::top, "left top"},
      {text_format::center | text_format::vcenter, "centre"},
      {text_format::right | text_format::bottom, "right bottom"},
  };
  for (const auto& c : cases) {
    context dc = white_context(area.right, area.bottom);
    dc.set_background_mode(background_mode::transparent);
    const extent size = dc.text_extent("HHHH");
    const text_metrics m = dc.metrics();
    // Works out where the text cell should start from the measured size: centred text of width 60
    // in 200 starts at (200 - 60) / 2 = 70. Without a centre or right flag it starts at 0.
    const int cell_x = (c.format & text_format::center)  ? (area.right - size.width) / 2
                       : (c.format & text_format::right) ? area.right - size.width
                                                         : 0;
    const int cell_y = (c.format & text_format::vcenter)  ? (area.bottom - size.height) / 2
                       : (c.format & text_format::bottom) ? area.bottom - size.height
                                                          : 0;
    // `draw_text` takes the rectangle by reference and may change it, so each case gets its own
    // copy.
    rect r = area;
    EXPECT_EQ(dc.draw_text("HHHH", r, c.format | text_format::single_line), size.height);
    const ink_box ink = find_non_white(dc);
    // The ink may lie a few pixels inside the cell on either side, because the letters have some
    // space around them.
    EXPECT_GE(ink.left, cell_x) << c.name;
    EXPECT_LE(ink.left, cell_x + 3) << c.name;
    EXPECT_LE(ink.right, cell_x + size.width) << c.name;
    EXPECT_GE(ink.right, cell_x + size.width - 4) << c.name;
    // H has no descender, so its lowest row stands on the baseline as in the `text_out` test.
    EXPECT_NEAR(ink.bottom, cell_y + m.ascent - 1, 1) << c.name;
  }
}

TEST(gdi_context, draw_text_breaks_lines) {
  // A tiny context is enough, since this test reads the returned height and rectangle and no
  // pixels.
  std::optional<context> dc = context::create(10, 10);
  ASSERT_TRUE(dc);
  const int h = dc->metrics().height;
  const auto width = [&](const char* text) { return dc->text_extent(text).width; };
  // Two spare pixels fit "alpha beta" but not another word, which gives two lines. A word wider
  // than the rectangle stays whole, and without `word_break` the text does not wrap. "\r\n" is one
  // break, a lone "\r" is one too, "\n\n" leaves an empty line between, and empty text still
  // counts as one line. `single_line` ignores breaks.
  const struct {
    const char* text;
    unsigned format;
    int rect_width;
    int lines;
    int widest;
  } cases[] = {
      {"alpha beta gamma", text_format::word_break, width("alpha beta") + 2, 2,
       width("alpha beta")},
      {"alpha beta gamma", text_format::word_break, width("alpha") + 1, 3, width("gamma")},
      {"alpha beta gamma", 0, 10, 1, width("alpha beta gamma")},
      {"abcdefghijkl", text_format::word_break, 10, 1, width("abcdefghijkl")},
      {"one\ntwo\r\nthree\rfour", 0, 100, 4, width("three")},
      {"a\n\nb", 0, 100, 3, width("a") > width("b") ? width("a") : width("b")},
      {"one\ntwo", text_format::single_line, 100, 1, width("one\ntwo")},
      {"", 0, 100, 1, 0},
  };
  for (const auto& c : cases) {
    // Starts one row high and away from the origin, so the results show that the bottom is worked
    // out and the top left corner kept.
    rect r{5, 7, 5 + c.rect_width, 8};
    EXPECT_EQ(dc->draw_text(c.text, r, c.format | text_format::calc_rect), c.lines * h) << c.text;
    EXPECT_EQ(r.left, 5);
    EXPECT_EQ(r.top, 7);
    // The right edge follows the widest line in both directions: it shrinks when the text is
    // narrower and grows when an unbroken word sticks out.
    EXPECT_EQ(r.right, 5 + c.widest) << c.text;
    EXPECT_EQ(r.bottom, 7 + c.lines * h) << c.text;
  }
}

TEST(gdi_context, draw_text_wraps_onto_the_next_line_and_clips) {
  context dc = white_context(200, 100);
  dc.set_background_mode(background_mode::transparent);
  const int h = dc.metrics().height;
  // Wide enough for two of the three words, so "gamma" has to wrap.
  rect r{0, 0, dc.text_extent("alpha beta").width + 2, 100};
  dc.draw_text("alpha beta gamma", r, text_format::word_break);
  const ink_box ink = find_non_white(dc);
  EXPECT_GE(ink.bottom, h);  // "gamma" went onto the second line
  // Ink below row 2 * h would mean a third line.
  EXPECT_LT(ink.bottom, 2 * h);
  EXPECT_LT(ink.right, r.right);

  context clipped = white_context(200, 60);
  rect narrow{10, 10, 40, 40};
  // Eight wide letters need far more than the 30 columns available. The background stays opaque
  // here, so the fill reaches up to the exact clipping edge instead of stopping at some letter's
  // last pixel.
  clipped.draw_text("WWWWWWWW", narrow, text_format::single_line);
  EXPECT_EQ(find_non_white(clipped).right, 39);  // the background fill stops at the rectangle
  context unclipped = white_context(200, 60);
  unclipped.draw_text("WWWWWWWW", narrow, text_format::single_line | text_format::no_clip);
  // With `no_clip` the same text runs past the rectangle's edge at 40, which shows that the
  // clipping above, and not the text's length, set the limit.
  EXPECT_GT(find_non_white(unclipped).right, 60);
}

}  // namespace
}  // namespace platform::gdi
