// The world map of Create Situation: its scales, the offset and geographic conversions, the
// scenery and location picks, zoom limits, the start's altitude and heading, the coordinate
// texts, and the locations and titles files.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "scenery/land.h"
#include "windows/situation_map.h"

namespace {

// Checks the world map's arithmetic and file parsing directly, with no window or program running.
// Two tests start from the map placed here and follow points between control offsets, degrees and
// window positions. The rest call free functions on small hand-made tables and strings. Picks
// return an entry's index plus one, so 0 means nothing was hit.
situation_map placed_map() {
  situation_map m;
  m.place(0.28f, 0.11f, 0.88f, 1.01f);  // the window's map control
  return m;
}

TEST(SituationMap, TheFirstMapShowsTheWorldAtZoomTwo) {
  const situation_map m = placed_map();
  // The last two placement numbers are half extents: the map is 1.76 wide, so 360 degrees span
  // 2.64 at zoom 2.
  EXPECT_FLOAT_EQ(360.0f * m.scale_x, 1.5f * 2.0f * 0.88f) << "one and a half map widths";
  EXPECT_FLOAT_EQ(180.0f * m.scale_y, 2.0f * 1.01f) << "exactly the map's height";
  float lon = 0.0f, lat = 0.0f, x = 0.0f, y = 0.0f;
  m.geo_of(m.half_width, m.half_height, lon, lat);
  EXPECT_FLOAT_EQ(lon, 0.0001f);
  m.geo_of(0.3f, 1.5f, lon, lat);
  m.point_of(lon, lat, x, y);
  EXPECT_NEAR(x - (m.centre_x - m.half_width), 0.3f, 1e-5f) << "offsets from the lower-left";
  EXPECT_NEAR(y - (m.centre_y - m.half_height), 1.5f, 1e-5f);
}

TEST(SituationMap, ZoomRecentresOnTheMarkAndStopsAtItsLimits) {
  situation_map m = placed_map();
  // Halfway from the centre to the right edge: 0.44 / (2.64 / 360) is 60 degrees east of the
  // centre.
  float ox = m.half_width + 0.44f, oy = m.half_height;
  float lon = 0.0f, lat = 0.0f;
  m.geo_of(ox, oy, lon, lat);
  m.zoom_at(ox, oy, 1.25f);
  EXPECT_FLOAT_EQ(m.zoom, 2.5f);
  EXPECT_FLOAT_EQ(m.centre_longitude, lon);
  EXPECT_FLOAT_EQ(ox, m.half_width) << "the mark back at the centre";
  // A hundred steps overshoot either limit by far, so the zoom must land on the limit itself.
  for (int i = 0; i < 100; ++i) m.zoom_at(ox, oy, 1.25f);
  EXPECT_FLOAT_EQ(m.zoom, situation_map::max_zoom);
  for (int i = 0; i < 100; ++i) m.zoom_at(ox, oy, 0.75f);
  EXPECT_FLOAT_EQ(m.zoom, situation_map::min_zoom);
}

TEST(SituationMap, APressKeepsTheSelectedSceneryUnlessItIsADoubleClick) {
  auto l = std::make_unique<land>();
  const struct {
    const char* name;
    float west, south, east, north;
  } catalogue[] = {{"wide", 140.0f, 10.0f, 150.0f, 20.0f}, {"inner", 147.0f, 12.0f, 148.0f, 13.0f},
                   {"globe", -180.0f, -90.0f, 180.0f, 90.0f}};
  for (const auto& c : catalogue) {
    // The expected picks rely on this order: wide is 1, inner 2, globe 3.
    const int i = l->catalogue_count++;
    std::strcpy(l->catalogue_names[i], c.name);
    l->catalogue_west[i] = c.west;
    l->catalogue_south[i] = c.south;
    l->catalogue_east[i] = c.east;
    l->catalogue_north[i] = c.north;
  }
  EXPECT_EQ(pick_scenery(*l, 147.5f, 12.5f, 0, false), 2) << "the smallest holding the point";
  EXPECT_EQ(pick_scenery(*l, 147.5f, 12.5f, 1, false), 1) << "a single click keeps the selection";
  EXPECT_EQ(pick_scenery(*l, 147.5f, 12.5f, 1, true), 2) << "a double click goes down";
  // The point lies on wide's southern edge, which does not count as inside.
  EXPECT_EQ(pick_scenery(*l, 145.0f, 10.0f, 0, false), 0) << "on the edge, and 360 never counts";
}

TEST(SituationMap, LocationsHitWithinTheirMarkers) {
  const map_location locations[] = {{147.0f, 12.0f, 7.0f}};
  const float sx = 100.0f, sy = 50.0f;
  // Dividing by the scale turns window units into degrees, which brackets the marker's half size
  // near 0.02 by 0.025. Floats near 147 step by about 0.000015 degrees, so much tighter margins
  // would round away.
  EXPECT_EQ(find_location(locations, 1, 147.0f + 0.019f / sx, 12.0f + 0.024f / sy, sx, sy), 1);
  EXPECT_EQ(find_location(locations, 1, 147.0f + 0.021f / sx, 12.0f, sx, sy), 0);
  EXPECT_EQ(find_location(locations, 1, 147.0f, 12.0f - 0.026f / sy, sx, sy), 0);
  EXPECT_FLOAT_EQ(start_heading(7.0f), 7.0f - 6.2831853f);
  EXPECT_FLOAT_EQ(start_altitude(true, true), 1.0f);
  EXPECT_FLOAT_EQ(start_altitude(true, false), 0.0f);
  EXPECT_FLOAT_EQ(start_altitude(false, false), 100.0f);
}

TEST(SituationMap, CoordinatesReadInDegreesMinutesAndSeconds) {
  char text[24];
  format_latitude(-33.5f, text);
  EXPECT_STREQ(text, "33:30:00S");
  format_longitude(151.25f, text);
  EXPECT_STREQ(text, "151:15:00E");
  // The whole degrees are zero here, so the W must come from the sign of the input, not from the
  // degrees.
  format_longitude(-0.5f, text);
  EXPECT_STREQ(text, "00:30:00W");
}

TEST(SituationMap, LocationsAndTitlesStopWhereTheirFilesSay) {
  auto locations = std::make_unique<map_location[]>(map_entries);
  EXPECT_EQ(read_locations("147.6 12.1 1.5\n147.7 12.2 7\n0 0 0\n147.8 12.3 0\n", locations.get()),
            2);
  EXPECT_FLOAT_EQ(locations[1].heading, 7.0f);
  // A number that is not finite ends the reading, and the valid record after it is not counted.
  EXPECT_EQ(read_locations("147.6 12.1 1.5 nan 1 1 147 12 0", locations.get()), 1);
  std::string many;
  for (int i = 0; i < 1100; ++i) many += "1 1 1\n";
  EXPECT_EQ(read_locations(many, locations.get()), map_entries);

  auto titles = std::make_unique<map_title[]>(map_entries);
  const std::string long_title(60, 'x');
  // The carriage return and the leading spaces are dropped and the blank line is skipped, while
  // the line without numbers ends the reading.
  EXPECT_EQ(read_titles("147.6 12.1    Harbour town\r\n\n147.7 12.2 " + long_title + "\nno numbers\n"
                        "1 1 after the stop\n",
                        titles.get()),
            2);
  EXPECT_STREQ(titles[0].text, "Harbour town");
  EXPECT_EQ(std::strlen(titles[1].text), 39u);
}

}  // namespace
