// The colour map file: the default world's copy of the built-in table, and what a file that
// cannot be read whole leaves behind (the whole built-in table, no partial one, no log line).
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "app/d3d_app.h"
#include "environment/sky.h"
#include "support/temp_folder.h"

namespace {

// Binary mode keeps the line ends as they are in the file. A file that cannot be opened gives an
// empty string.
std::string world_color_map() {
  std::ifstream in(std::string(KS_WORLD_DIR) + "/graphics/color_map.txt", std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Compares the whole struct as one run of 32-bit integers. This holds only while light_table is
// the first member and everything after it is std::int32_t too.
bool same_tables(const color_tables& a, const color_tables& b) {
  return std::equal(&a.light_table[0][0], &a.light_table[0][0] + sizeof a / sizeof(std::int32_t),
                    &b.light_table[0][0]);
}

// The text with its n-th (0-based) occurrence of `from` replaced.
std::string replace_nth(std::string text, const std::string& from, const std::string& to, int n) {
  // The search goes on one character past each find. If there are too few occurrences the test is
  // marked as failed and the text comes back unchanged.
  std::size_t at = text.find(from);
  for (int i = 0; i < n && at != std::string::npos; ++i) at = text.find(from, at + 1);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

TEST(ColorMap, TheDefaultWorldsFileIsTheBuiltInTable) {
  // Zeroed first, so the match can only come from what was parsed.
  color_tables read{};
  ASSERT_TRUE(parse_color_map(world_color_map(), read));
  EXPECT_TRUE(same_tables(read, built_in_color_tables));
}

TEST(ColorMap, AFileThatCannotBeReadWholeLeavesTheTablesAsTheyWere) {
  const std::string good = world_color_map();
  ASSERT_FALSE(good.empty());
  struct file_case {
    const char* name;
    std::string text;
    bool read;
  };
  // Tags are case-sensitive, and 4294967346 is 2^32 + 50, which would wrap round to a harmless 50
  // if the range were not checked. Reading ends at [high_sky], so whatever follows it does not
  // matter, and any white space separates the numbers.
  const file_case cases[] = {
      {"the fifth sky record tagged [Sky]", replace_nth(good, "[sky]", "[Sky]", 4), false},
      {"a word for a number", replace_nth(good, "255 127 63", "255 l27 63", 0), false},
      {"a number with a word glued on", replace_nth(good, "160 [fog]", "160x [fog]", 0), false},
      {"no [high_sky] record", good.substr(0, good.find("0 0 0 [high_sky]")), false},
      {"cut inside a record", good.substr(0, good.size() / 2), false},
      {"a number beyond 32 bits", replace_nth(good, "50 [sky]", "4294967346 [sky]", 0), false},
      {"an endless token", replace_nth(good, "[light]", std::string(100, '9') + " [light]", 0),
       false},
      {"text after [high_sky]", good + "anything at all 1 2 3 [light]\n", true},
      {"one record spread over lines", replace_nth(good, "16 32 48", "16\r\n32\t\t48", 0), true},
  };
  test_support::temp_folder folder;
  for (const file_case& c : cases) {
    SCOPED_TRACE(c.name);
    folder.write("graphics/color_map.txt", c.text);
    // A new sky for each case, so that no table values carry over from the case before.
    sky s;
    s.tables.high_fog[0] = 1;  // a mark that a partial read would overwrite
    EXPECT_EQ(s.read_color_map("graphics\\color_map.txt"), c.read);
    if (!c.read) {
      EXPECT_EQ(s.tables.high_fog[0], 1);
    }
  }
}

TEST(ColorMap, ColoursAreClampedAsTheyAreRead) {
  std::string text = world_color_map();
  // 300 and 999 come down to 255 and -4 goes up to 0, unlike a number beyond 32 bits, which
  // rejects the file. A leading plus sign is accepted.
  text = replace_nth(text, "16 32 48 255 50 [light]", "300 -4 48 999 50 [light]", 0);
  text = replace_nth(text, "127 165 225 [high_fog]", "+127 256 225 [high_fog]", 0);
  color_tables read{};
  ASSERT_TRUE(parse_color_map(text, read));
  const std::int32_t first[5] = {255, 0, 48, 255, 50};
  for (int c = 0; c < 5; ++c) EXPECT_EQ(read.light_table[0][c], first[c]) << c;
  EXPECT_EQ(read.high_fog[0], 127);
  EXPECT_EQ(read.high_fog[1], 255);
}

TEST(ColorMap, AtStartUpABadFileGivesTheWholeBuiltInTableWithoutALogLine) {
  test_support::temp_folder folder;
  // Only the last tag is damaged, so everything before it is readable. The nines in the file and
  // the nine put in the table below must both give way to the built-in values.
  folder.write("graphics/color_map.txt",
               replace_nth(world_color_map(), "0 0 0 [high_sky]", "9 9 9 [high_sky", 0));
  // Emptied so that a mention of the file found afterwards can only come from this init.
  app.clear_log();
  sky s;
  s.tables.high_sky[0] = 9;
  s.init();  // no device here: only the tables and the textures' log lines matter
  EXPECT_TRUE(same_tables(s.tables, built_in_color_tables));
  EXPECT_EQ(app.log_text().find("color_map"), std::string::npos) << app.log_text();
  s.release();
}

}  // namespace
