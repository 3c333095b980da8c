// Fonts: the rounding of mul_div, sizes at 96 dots per inch, the default faces and the
// integral advances that measuring relies on.
#include "platform/gdi/font.h"

#include <gtest/gtest.h>

#include <climits>

namespace platform::gdi {
namespace {

// A result of -1 has two meanings here: the rounded quotient of -1 * 1 / 2, and the failure value
// for a zero denominator or a quotient that does not fit an int. INT_MAX * 2 / 2 must still give
// INT_MAX, so the product has to be held wider than 32 bits before dividing.
TEST(gdi_font, mul_div_rounds_half_away_from_zero) {
  const struct {
    int number, numerator, denominator, result;
  } cases[] = {
      {10, 96, 72, 13},   {8, 96, 72, 11},     {12, 96, 72, 16},         {18, 96, 72, 24},
      {1, 1, 2, 1},       {-1, 1, 2, -1},      {1, -1, 2, -1},           {5, 1, 3, 2},
      {7, 1, 0, -1},      {INT_MAX, 2, 1, -1}, {INT_MAX, 2, 2, INT_MAX}, {INT_MIN, -1, 1, -1},
      {6, 1, INT_MIN, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(mul_div(c.number, c.numerator, c.denominator), c.result)
        << c.number << " * " << c.numerator << " / " << c.denominator;
  }
}

TEST(gdi_font, character_height_follows_points_at_96_dpi) {
  for (const int points : {8, 10, 12, 18}) {
    const font f = font::create({.height = font_height_from_points(points)});
    ASSERT_TRUE(f.valid());
    const text_metrics& m = f.metrics();
    // Points measure the characters without the internal leading, so that is taken off the cell
    // height first. For 10 points the target is 10 * 96 / 72.0 = 13.33, and the tolerance of 1.0
    // absorbs the rounding to whole pixels.
    const int character_height = m.height - m.internal_leading;
    EXPECT_NEAR(character_height, points * 96 / 72.0, 1.0) << points << " points";
    EXPECT_EQ(m.ascent + m.descent, m.height);
    EXPECT_GT(m.internal_leading, 0);
    EXPECT_EQ(f.text_extent("Ag").height, m.height);
  }
}

TEST(gdi_font, positive_height_is_the_cell_height) {
  for (const int height : {16, 18, 24}) {
    const font f = font::create({.height = height, .weight = 700});
    ASSERT_TRUE(f.valid());
    EXPECT_NEAR(f.metrics().height, height, 1.0);
  }
}

TEST(gdi_font, default_faces) {
  // The face is the four-letter string "NULL", not a null pointer. With it the pitch flag alone
  // decides between the two families.
  const font sans = font::create({.height = -13, .face = "NULL"});
  const font mono = font::create({.height = -13, .fixed_pitch = true, .face = "NULL"});
  ASSERT_TRUE(sans.valid() && mono.valid());
  EXPECT_EQ(sans.family(), "DejaVu Sans");
  EXPECT_EQ(mono.family(), "DejaVu Sans Mono");
  EXPECT_EQ(mono.text_extent("iii").width, mono.text_extent("WWW").width);
  EXPECT_LT(sans.text_extent("iii").width, sans.text_extent("WWW").width);
  // A face that is not installed still gives a font.
  EXPECT_TRUE(font::create({.height = 16, .weight = 700, .face = "Arial"}).valid());
}

TEST(gdi_font, advances_are_whole_pixels_that_add_up) {
  const font normal = font::create({.height = -13});
  const font bold = font::create({.height = -13, .weight = 700});
  ASSERT_TRUE(normal.valid() && bold.valid());
  EXPECT_EQ(normal.text_extent("").width, 0);
  // The sum matches only if advances are whole pixels and nothing, such as kerning, changes the
  // width across the split.
  EXPECT_EQ(normal.text_extent("Heading 270").width,
            normal.text_extent("Heading").width + normal.text_extent(" 270").width);
  EXPECT_GT(bold.text_extent("Heading 270").width, normal.text_extent("Heading 270").width);
  // A lone 0x80 byte is not valid UTF-8, so the text has to be read in a single-byte code page.
  EXPECT_GT(normal.text_extent("\x80").width, 0);  // the euro sign has a glyph
}

TEST(gdi_font, empty_font_measures_nothing) {
  // A height that cannot be met gives back an invalid font, so callers have to check valid().
  EXPECT_FALSE(font::create({.height = -100000}).valid());
  const font none;
  EXPECT_FALSE(none.valid());
  EXPECT_EQ(none.text_extent("abc").width, 0);
  EXPECT_EQ(none.metrics().height, 0);
}

}  // namespace
}  // namespace platform::gdi
