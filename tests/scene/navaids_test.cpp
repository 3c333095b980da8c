// The navaid list read from the current scenery's navaids.txt: the importer's lines, the kinds,
// skipped lines, names cut to fit, an empty or missing file, and a bad number ending the list.
#include <gtest/gtest.h>

#include <string>

#include "scene/scene_proxie.h"
#include "support/temp_folder.h"

namespace {

// Writes short navaids.txt texts into a temporary folder and checks what the global proxie makes
// of them. SetUp names the scenery isle, read puts the text in that scenery's folder and has
// proxie parse it, and the tests then look at navaid_count and the navaids array. As proxie
// outlives each test, TearDown clears the scenery name.
class Navaids : public ::testing::Test {
 protected:
  void SetUp() override { std::snprintf(proxie.scenery_name, sizeof proxie.scenery_name, "isle"); }
  void TearDown() override { proxie.scenery_name[0] = '\0'; }
  bool read(const std::string& text) {
    folder.write("scenery/isle/navaids.txt", text);
    return proxie.read_navaids();
  }
  test_support::temp_folder folder;
};

const std::string importer_header =
    "// Kestrune - NavAids File \n// \n// Type\tName\tFreq\tEast\tNorth\tHdg\tRange \n"
    "// ----\t----\t----\t-----\t-----\t---\t----- \n";

TEST_F(Navaids, StationLinesAndTheLinesSkipped) {
  // The first word sets the kind: ADF 1, VOR 2, ILS 3, other words 0, lower-case vor included. A
  // line that starts with a space or a digit is skipped, so of Spaced, Digit and Kept only the
  // last counts, while a line that starts with the byte C4 is kept.
  const struct {
    std::string text;
    int count;
    int kind;
    const char* name;
    float frequency, heading;
  } cases[] = {
      {importer_header + "ADF\tBeacon\t350.00\t1.500000\t2.250000\t0\t100000\n", 1, 1, "Beacon",
       350.0f, 0.0f},
      {importer_header + "ILS\tRwy09\t110.30\t1.5\t2.25\t92.50\t100000\r\n", 1, 3, "Rwy09",
       110.3f, 92.5f},
      {"VOR Vee 113.9 1 2 0 100000\n", 1, 2, "Vee", 113.9f, 0.0f},
      {"NDB Old 400 1 2 0 5000\n", 1, 0, "Old", 400.0f, 0.0f},
      {"vor low 113.9 1 2 0 100000\n", 1, 0, "low", 113.9f, 0.0f},
      {" ADF Spaced 350 1 2 0 1\n9ADF Digit 350 1 2 0 1\nADF Kept 351 1 2 0 1\n", 1, 1, "Kept",
       351.0f, 0.0f},
      {"ADF " + std::string(30, 'N') + " 350 1 2 0 1\n", 1, 1, "NNNNNNNNNNNNNNNNNNNNNNN", 350.0f,
       0.0f},
      {"\xC4NDB Umlaut 300 1 2 0 1\n", 1, 0, "Umlaut", 300.0f, 0.0f},
      {"", 0, 0, "", 0.0f, 0.0f},
      {importer_header, 0, 0, "", 0.0f, 0.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_TRUE(read(c.text));
    ASSERT_EQ(proxie.navaid_count, c.count);
    // Entry 0 is checked even when the count is 0: earlier cases have filled it, so a read must
    // also wipe old entries.
    const navaid& n = proxie.navaids[0];
    EXPECT_EQ(n.kind, c.kind);
    EXPECT_STREQ(n.name, c.name);
    EXPECT_FLOAT_EQ(n.frequency, c.frequency);
    EXPECT_FLOAT_EQ(n.heading, c.heading);
  }
}

TEST_F(Navaids, TheNumbersAndTheGroundUnderTheStation) {
  // Ground heights are relative to the shifted origin, so the elevation has to add these 1000 m
  // back.
  proxie.origin_offset[1] = 1000.0f;
  ASSERT_TRUE(read("VOR Vee 113.90 1.5 2.25 0 90000\n"));
  const navaid& n = proxie.navaids[0];
  EXPECT_FLOAT_EQ(n.longitude, 1.5f);
  EXPECT_FLOAT_EQ(n.latitude, 2.25f);
  EXPECT_FLOAT_EQ(n.range, 90000.0f);
  float x = 0.0f, z = 0.0f, ground = 0.0f;
  proxie.geo_to_world(1.5, 2.25, x, z);
  proxie.get_ground_height(x, z, ground);
  EXPECT_FLOAT_EQ(n.elevation, ground + 1000.0f);
  // TearDown does not reset the offset, so the test does.
  proxie.origin_offset[1] = 0.0f;
}

TEST_F(Navaids, ABadNumberEndsTheListWithItsStationCounted) {
  // The bad word stands in the East column; 1e99 is a number but too large for a float. Station
  // Two still counts and Three is never reached, which gives 2.
  for (const char* bad : {"x", "inf", "nan", "1e99"}) {
    SCOPED_TRACE(bad);
    ASSERT_TRUE(read(std::string("ADF One 350 1 2 0 1\nVOR Two 114 ") + bad +
                     " 2 0 1\nILS Three 110 1 2 3 1\n"));
    ASSERT_EQ(proxie.navaid_count, 2);
    EXPECT_STREQ(proxie.navaids[1].name, "Two");
    EXPECT_FLOAT_EQ(proxie.navaids[1].frequency, 114.0f);
    EXPECT_EQ(proxie.navaids[1].latitude, 0.0f) << "the rest stays 0";
  }
}

TEST_F(Navaids, AMissingFileGivesFalseAndAnEmptyList) {
  // Fills the list first, so that an empty one afterwards shows the failed read cleared it.
  ASSERT_TRUE(read("ADF One 350 1 2 0 1\n"));
  std::snprintf(proxie.scenery_name, sizeof proxie.scenery_name, "elsewhere");
  EXPECT_FALSE(proxie.read_navaids());
  EXPECT_EQ(proxie.navaid_count, 0);
  EXPECT_STREQ(proxie.navaids[0].name, "");
}

}  // namespace
