// The texture rules file, the "txt.bmp" texture map and the rule-based generator.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/d3d_app.h"
#include "scene/scene.h"
#include "scene/scene_proxie.h"
#include "scenery/texture_map.h"
#include "scenery_fixture.h"

namespace {

using namespace scenery_test;

// Checks three steps of texturing the ground: reading the rules text into world.land, packing a
// map of texture numbers into an 8-bit bitmap and back, and filling such a map from heights, rules
// and a list of draws. The parser tests pass text from memory and look at the resulting tables and
// the log; numbered_lines makes their surplus lines from a format that takes the line number
// twice. The bitmap and generator tests work on plain arrays, prefilled with 99 where an unwritten
// cell has to show.
std::string numbered_lines(int count, const char* format) {
  std::string text;
  char line[128];
  for (int i = 0; i < count; ++i) {
    std::snprintf(line, sizeof line, format, i, i);
    text += line;
  }
  return text;
}

class Rules : public land_test {};

// The tables keep 16 texture rules and 64 arrays while the text declares 20 and 70. Surplus lines
// must still be consumed, or the array count would be taken from the seventeenth texture line.
TEST_F(Rules, DeclaredLinesAreAllReadAndTheFirstOfEachKindKept) {
  // Set before the read, which scales the slope limits by it and squares them: 0.5 becomes (0.5 x
  // 10)^2 = 25.
  world.land.spacing = 10.0f;
  const std::string long_name(45, 'n');
  const std::string text = "20\t300\n" + numbered_lines(20, "%d\t500\t0.1\t0.5\t1\tt%d.jpg\n") +
                           "\n70\n" + numbered_lines(70, "1\t2\t30\t%d\t0x0C\ta%d.dds\n") +
                           "anything after the arrays";
  world.land.read_scenery_txt(text, "scenery.txt");
  EXPECT_EQ(world.land.texture_count, 16);
  EXPECT_EQ(world.land.array_count, 64);
  EXPECT_STREQ(world.land.texture_names[15], "t15.jpg");
  EXPECT_EQ(world.land.texture_rules[3].min_alt, 3.0f);
  EXPECT_EQ(world.land.texture_rules[3].max_alt, 500.0f);
  EXPECT_FLOAT_EQ(world.land.texture_rules[3].min_slope, 1.0f);  // (0.1 x 10)^2
  EXPECT_FLOAT_EQ(world.land.texture_rules[3].max_slope, 25.0f);
  EXPECT_STREQ(world.land.array_names[63], "a63.dds");
  EXPECT_EQ(world.land.array_params[63].count, 63.0f);
  EXPECT_EQ(world.land.array_bits[0], 0x0Cu);
  EXPECT_EQ(proxie.terrain_spacing[2], 300.0f);
  EXPECT_EQ(world.land.texture_slices, 16);
  EXPECT_TRUE(app.log_text().empty());
}

TEST_F(Rules, BitsTakeOrLeaveTheirPrefixMissingValuesAreZeroAndLongNamesAreRefused) {
  world.land.spacing = 10.0f;
  // Too long for a name field: the name stays empty, while the numbers on its line are kept.
  const std::string long_name(45, 'n');
  world.land.read_scenery_txt("2 250\n0 10 0 1 1 " + long_name + "\n5 6 0 1 1 " + long_name +
                                  "\n3\n1 1 1 1 0x0C a.dds\n1 1 1 1 C " + long_name + "\n4 5",
                              "scenery\\x\\scenery.txt");
  EXPECT_EQ(world.land.texture_count, 2);
  EXPECT_STREQ(world.land.texture_names[0], "");
  EXPECT_EQ(world.land.texture_rules[1].min_alt, 5.0f);
  EXPECT_EQ(world.land.array_count, 3);
  EXPECT_EQ(world.land.array_bits[0], 0x0Cu);
  // Both spellings are read as hexadecimal, so C and 0x0C give 12.
  EXPECT_EQ(world.land.array_bits[1], 0x0Cu);
  EXPECT_STREQ(world.land.array_names[1], "");
  EXPECT_EQ(world.land.array_params[2].width, 4.0f);  // the last line stops after two values
  EXPECT_EQ(world.land.array_params[2].radius, 0.0f);
  const std::string log = app.log_text();
  ASSERT_NE(log.find("scenery\\x\\scenery.txt"), std::string::npos);
  // Three names are refused, two textures and one array, yet the first and last match of the path
  // coincide.
  EXPECT_EQ(log.find("scenery.txt"), log.rfind("scenery.txt")) << "one line for the file";
}

TEST(TextureMapFile, ARoundTripKeepsEveryCellTheLastColumnToo) {
  // Eight columns fill a 4-byte aligned row exactly, ten are padded to 12.
  for (int cols : {8, 10}) {
    const int rows = 3;
    std::vector<std::uint8_t> map(rows * cols);
    // The values run from 1 to 16, so a cell that was zeroed instead of decoded cannot pass.
    for (std::size_t i = 0; i < map.size(); ++i) map[i] = static_cast<std::uint8_t>(i % 16 + 1);
    const std::vector<std::uint8_t> bytes = encode_texture_map(map.data(), rows, cols);
    const std::uint32_t stride = (cols + 3) / 4 * 4;
    // The headers (14 + 40 bytes) and 256 palette entries of 4 bytes make 1078; one more byte
    // shifts the cells. With 8 columns the size is 1078 + 1 + 24 = 1103 and the last cell is at
    // 1102, the final byte.
    ASSERT_EQ(bytes.size(), 1078u + 1u + rows * stride);
    EXPECT_EQ(bytes[1078 + 1 + 2 * stride + cols - 1], map.back()) << "the shifted last cell";
    EXPECT_EQ(bytes[54], 165);  // palette entry 0: blue, green, red, 0
    EXPECT_EQ(bytes[55], 91);
    EXPECT_EQ(bytes[56], 31);
    std::vector<std::uint8_t> back(rows * cols, 99);
    ASSERT_TRUE(decode_texture_map(bytes, rows, cols, back.data()));
    EXPECT_EQ(back, map) << cols;
  }
}

TEST(TextureMapFile, AnotherSizeFillsWhatBothHoldAndOtherBitmapsAreRefused) {
  std::vector<std::uint8_t> small(2 * 3, 7);
  std::vector<std::uint8_t> bytes = encode_texture_map(small.data(), 2, 3);
  std::vector<std::uint8_t> map(4 * 5, 99);
  ASSERT_TRUE(decode_texture_map(bytes, 4, 5, map.data()));
  const std::vector<std::uint8_t> expected = {7, 7, 7, 0, 0, 7, 7, 7, 0, 0,
                                              0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(map, expected);
  // The cells start at 1079, so two of the first row remain. The short file is still accepted, and
  // the cells it lacks become 0.
  bytes.resize(1078 + 1 + 2);  // cut inside the first row
  ASSERT_TRUE(decode_texture_map(bytes, 4, 5, map.data()));
  EXPECT_EQ(map[0], 7);
  EXPECT_EQ(map[2], 0);

  // Each call encodes afresh and changes one byte, so the checks do not affect one another.
  const auto refused = [&](std::size_t offset, std::uint8_t value) {
    std::vector<std::uint8_t> b = encode_texture_map(small.data(), 2, 3);
    b[offset] = value;
    return !decode_texture_map(b, 2, 3, map.data());
  };
  EXPECT_TRUE(refused(28, 24));    // 24 bits a pixel
  EXPECT_TRUE(refused(30, 1));     // compressed
  // The height takes bytes 22 to 25, lowest first, so 0x80 in the last one sets its sign.
  EXPECT_TRUE(refused(25, 0x80));  // negative height
  EXPECT_FALSE(decode_texture_map(std::vector<std::uint8_t>(57, 0), 2, 3, map.data()));
}

// Four cells (3 x 3 samples, the last row and column carry none) on a flat field at 10 m with
// the north-east corner higher.
class Generator : public ::testing::Test {
 protected:
  std::vector<std::uint8_t> run(const std::vector<texture_rule>& rules,
                                const std::vector<float>& draws) {
    std::vector<std::uint8_t> map(9, 99);
    generate_texture_map(heights.data(), 3, 3, rules.data(), static_cast<int>(rules.size()),
                         draws.data(), map.data());
    return map;
  }
  // Stored row by row: the last value is sample (2, 2), the far corner of cell (1, 1).
  std::vector<std::int16_t> heights = {10, 10, 10, 10, 10, 10, 10, 10, 40};
  const texture_rule low{0, 15, 0, 0, 1};  // flat and low
  const texture_rule any{0, 100, 0, 1e9f, 1};
};

TEST_F(Generator, TheFirstRuleWhoseConditionsAndDrawHoldWins) {
  const std::vector<float> half(texture_draws, 0.5f);
  // Cell (1, 1) has the altitude (10 + 40) / 2 = 25: only the second rule takes it.
  EXPECT_EQ(run({low, any}, half), (std::vector<std::uint8_t>{0, 0, 0, 0, 1, 0, 0, 0, 0}));
  texture_rule never = any;
  // Probability 0 stops the rule although its ranges cover all four cells. low is now rule 1, so
  // the flat cells get 1; cell (1, 1) matches nothing and gets 0, the same value as rule 0.
  never.probability = 0.0f;
  EXPECT_EQ(run({never, low}, half), (std::vector<std::uint8_t>{1, 1, 0, 1, 0, 0, 0, 0, 0}));
  EXPECT_EQ(run({never}, half), std::vector<std::uint8_t>(9, 0));
}

// With one draw per cell instead, draw 4 would fall to cell (1, 1), its first rule would win and
// the map would be all 0.
TEST_F(Generator, TheDrawAdvancesOncePerRuleExamined) {
  // Draw k = 1, 2, 3, ... in turn; only draw 4 accepts.
  std::vector<float> draws(texture_draws, 0.9f);
  draws[4] = 0.1f;
  texture_rule half = any;
  half.probability = 0.5f;
  // Cell 0 examines rules 0 and 1 (draws 1, 2), cell 1 draws 3, 4: its second rule wins.
  EXPECT_EQ(run({half, half}, draws), (std::vector<std::uint8_t>{0, 1, 0, 0, 0, 0, 0, 0, 0}));
}

}  // namespace
