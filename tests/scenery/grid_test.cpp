// The elevation grid's reader (header values by position, the checks on sizes and bounds, the
// row stretch, missing and short samples) and the sea floor made where the grid has no depths.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "app/d3d_app.h"
#include "scene/scene.h"
#include "scene/scene_proxie.h"
#include "scenery/elevation_grid.h"
#include "scenery_fixture.h"

namespace {

using namespace scenery_test;

class Grid : public land_test {
 protected:
  // Writes the grid as scenery "g" and reads it as the load does.
  bool read(const grid_spec& g, const std::vector<std::int16_t>& samples) {
    write_grid(folder, "g", g, samples);
    std::strcpy(proxie.scenery_name, "g");
    return world.land.read_elevation_grid();
  }
  std::int16_t at(int r, int c) const { return world.land.heights[r * world.land.cols + c]; }
};

TEST_F(Grid, HeaderValuesCountByPosition) {
  const struct header_case {
    const char* what;
    std::string title, format;
    double elev_min;
    int rows;
    bool read, has_depth;
    float spacing;  // -1: unchanged from no grid
  } cases[] = {
      {"plain", "plain", "int16", 0.0, 8, true, false, 138.9f},
      {"has_depth title", "sea_has_depth_1", "int16", 0.0, 8, true, true, 138.9f},
      {"minimum above 2 m", "plain", "int16", 2.5, 8, true, true, 138.9f},
      // The spacing and the default depth come before the format check.
      {"other format", "plain", "int32", 0.0, 8, false, false, 138.9f},
      // "my grid": the values after the title move by one token.
      {"blank in title", "my grid", "int16", 0.0, 8, false, false, -1.0f},
      {"no rows", "plain", "int16", 0.0, 0, false, false, -1.0f},
  };
  for (const header_case& c : cases) {
    SetUp();
    grid_spec g;
    g.title = c.title;
    g.format = c.format;
    g.elev_min = c.elev_min;
    g.rows = c.rows;
    EXPECT_EQ(read(g, plane(8, 8, 10, 1, 0)), c.read) << c.what;
    EXPECT_EQ(world.land.has_depth, c.has_depth) << c.what;
    if (c.spacing > 0.0f) {
      EXPECT_NEAR(world.land.spacing, c.spacing, 0.05f) << c.what;
      EXPECT_FLOAT_EQ(proxie.outside_height, -3.0f * world.land.spacing) << c.what;
    } else {
      EXPECT_EQ(world.land.spacing, 200.0f) << c.what;
      EXPECT_EQ(proxie.outside_height, -100.0f) << c.what;
    }
    TearDown();
  }
}

TEST_F(Grid, SizesAndBoundsThatMakeNoGridAreRefused) {
  const struct bounds_case {
    const char* what;
    int rows, cols;
    double west, south, east, north;
  } cases[] = {
      {"one row", 1, 8, 10, 0, 10.01, 0.01},
      {"too many columns", 2, 40000, 10, 0, 10.01, 0.01},
      {"too many samples", 16384, 16384, 10, 0, 10.01, 0.01},
      {"north not above south", 8, 8, 10, 0.01, 10.01, 0.01},
      {"east below west", 8, 8, 10.01, 0, 10, 0.01},
      {"not a number", 8, 8, 10, 0, 10.01, std::nan("")},
  };
  for (const bounds_case& c : cases) {
    grid_spec g;
    g.rows = c.rows;
    g.cols = c.cols;
    g.west = c.west, g.south = c.south, g.east = c.east, g.north = c.north;
    EXPECT_FALSE(read(g, {})) << c.what;
    EXPECT_EQ(world.land.heights, nullptr) << c.what;
  }
}

// Every row is stretched about its centre column c = 4 by 1 / cos(latitude): at 60 degrees
// columns 3, 4, 5 take source columns 2, 4, 6, the rest lies outside and takes the default
// depth, which for a grid this coarse (55560 m rows) is the lowest sample.
TEST_F(Grid, RowsStretchAboutTheirCentreByTheirLatitude) {
  grid_spec g;
  g.title = "stretch_has_depth";
  g.rows = 5, g.cols = 9;
  g.south = 60.0, g.north = 62.5;  // rows at 60, 60.5, 61, 61.5, 62 degrees
  std::vector<std::int16_t> samples = {5, 8,  8,  11, 14, 20, 26, 30, 40,   // 60
                                       0, 10, 20, 30, 40, 50, 60, 70, 80};  // 60.5
  samples.resize(45, 7);
  ASSERT_TRUE(read(g, samples));
  const std::int16_t d = -32768;
  const std::int16_t expected[2][9] = {
      {d, d, d, 8, 14, 26, d, d, d},
      // 1 / cos(60.5) = 2.0308: positions 1.9692 and 6.0308 between their samples.
      {d, d, d, 19, 40, 60, d, d, d},
  };
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 9; ++c) EXPECT_EQ(at(r, c), expected[r][c]) << r << "," << c;
}

TEST_F(Grid, MissingSamplesReadAsZeroAndAShortFileEndsInZeros) {
  grid_spec g;
  g.title = "short_has_depth";
  g.missing = -999;
  std::vector<std::int16_t> samples = plane(8, 8, 10, 1, 0);
  samples[2 * 8 + 3] = -999;
  samples.resize(5 * 8 + 2);  // two samples into row 5
  ASSERT_TRUE(read(g, samples));
  EXPECT_EQ(at(2, 3), 0);
  EXPECT_EQ(at(2, 4), 14);
  EXPECT_EQ(at(5, 1), 11);
  EXPECT_EQ(at(5, 2), 0);
  EXPECT_EQ(at(7, 6), 0);
  EXPECT_EQ(at(7, 0), static_cast<std::int16_t>(-3.0f * world.land.spacing));
  const std::string log = app.log_text();
  EXPECT_NE(log.find("ends early"), std::string::npos);
  EXPECT_EQ(log.find("ends early"), log.rfind("ends early")) << "logged once";
}

// A hand-made 6 x 6 grid with the default depth -100 (D), so the shallow depth is -10 (d):
// a small island in the middle, a sample below sea level beside it, one land sample on the
// border. Border water becomes D; water beside land d, the rest D; then three passes, row by
// row in place, average every sample that is not d and does not lie on dry land (itself and
// its four neighbours at or above 0): the island, all coast, sinks under water.
TEST(WaterDepth, TheSeaFloorFollowsTheBorderTheCoastAndThreeSmoothingPasses) {
  std::vector<std::int16_t> h = {
      0, 0,  0,  0,  0, 0,  //
      0, 0,  5,  0,  0, 0,  //
      0, 0,  50, 20, 0, 0,  //
      0, -5, 8,  0,  0, 0,  //
      0, 0,  0,  0,  0, 0,  //
      0, 0,  0,  0,  0, 9,  //
  };
  apply_water_depth(h.data(), 6, 6, -100.0f);
  const std::vector<std::int16_t> expected = {
      -100, -100, -100, -100, -100, -100,  //
      -100, -10,  -28,  -10,  -55,  -100,  //
      -100, -10,  -7,   -6,   -10,  -100,  //
      -100, -10,  -6,   -10,  -50,  -100,  //
      -100, -55,  -10,  -50,  -75,  -100,  //
      -100, -100, -100, -100, -100, 9,     //
  };
  EXPECT_EQ(h, expected);
}

TEST_F(Grid, AGridWithDepthsKeepsItsSamples) {
  grid_spec g;
  g.title = "has_depth";
  std::vector<std::int16_t> samples = plane(8, 8, -40, 0, 0);
  samples[3 * 8 + 3] = 30;
  ASSERT_TRUE(read(g, samples));
  world.land.apply_water_depth();
  EXPECT_EQ(at(3, 3), 30);
  EXPECT_EQ(at(4, 4), -40);
  EXPECT_EQ(at(0, 2), -40);
}

}  // namespace
