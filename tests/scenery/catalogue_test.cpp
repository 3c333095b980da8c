// The scenery catalogue (folders with a grid, their bounds from the header, largest span first)
// and the automatic switch to the smallest scenery under the camera as it is placed.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "app/d3d_app.h"
#include "app/graphics.h"
#include "app/gui.h"
#include "scene/scene.h"
#include "scene/scene_proxie.h"
#include "scenery_fixture.h"

namespace {

using namespace scenery_test;

grid_spec bounded(double west, double south, double east, double north) {
  grid_spec g;
  g.west = west, g.south = south, g.east = east, g.north = north;
  return g;
}

class Catalogue : public land_test {};

TEST_F(Catalogue, FoldersWithAGridAreListedLargestSpanFirstTiesInNameOrder) {
  write_grid(folder, "small", bounded(10.5, 0.5, 10.6, 0.6), plane(8, 8, 1, 0, 0));
  write_grid(folder, "B_tie", bounded(20, 0, 21, 1), plane(8, 8, 1, 0, 0));
  write_grid(folder, "a_tie", bounded(30, 0, 31, 1), plane(8, 8, 1, 0, 0));
  write_grid(folder, "Big", bounded(10, 0, 12, 2), plane(8, 8, 1, 0, 0));
  write_grid(folder, std::string(45, 'n'), bounded(0, 0, 5, 5), plane(8, 8, 1, 0, 0));
  folder.write("scenery/old/old.hdr", header_text(bounded(0, 0, 50, 50)));  // no samples
  folder.write("scenery/loose.hdr", header_text(bounded(0, 0, 60, 60)));    // not a folder
  folder.write("scenery/plain/plain.bin", "xx");
  folder.write("scenery/plain/plain.hdr", "title = a\nb\nc\nno equals here\n4 = 3\n5 = 7\n6=2\n");
  world.land.scan_sceneries();
  ASSERT_EQ(world.land.catalogue_count, 5);
  // "plain": its fourth line has no "=" (west 0), so east 7 makes it the largest span.
  const char* order[] = {"plain", "Big", "a_tie", "B_tie", "small"};
  for (int i = 0; i < 5; ++i) EXPECT_STREQ(world.land.catalogue_names[i], order[i]) << i;
  EXPECT_EQ(world.land.catalogue_west[0], 0.0f);
  EXPECT_EQ(world.land.catalogue_south[0], 3.0f);
  EXPECT_EQ(world.land.catalogue_east[0], 7.0f);
  EXPECT_EQ(world.land.catalogue_north[0], 2.0f);
  EXPECT_EQ(world.land.catalogue_west[1], 10.0f);
  EXPECT_EQ(world.land.catalogue_north[1], 2.0f);
  EXPECT_NE(app.log_text().find(std::string(45, 'n')), std::string::npos);
}

// Switching as the camera is placed: "big" holds "small"; "broken" lacks its rules.
class Switching : public land_device_test {
 protected:
  void SetUp() override {
    land_device_test::SetUp();
    write_scenery("big", bounded(10, 0, 10.02, 0.02), plane(8, 8, 1, 0, 0));
    write_scenery("small", bounded(10.005, 0.005, 10.01, 0.01), plane(8, 8, 1, 0, 0));
    write_grid(folder, "broken", bounded(20, 0, 20.01, 0.01), plane(8, 8, 1, 0, 0));
    world.land.scan_sceneries();
    ASSERT_EQ(world.land.catalogue_count, 3);
    world.land.init();
    world.camera.publish();
    app.use_scn_scan = 0;
  }
  void TearDown() override {
    app.use_scn_scan = 0;
    land_device_test::TearDown();
  }
  static void place(double lon, double lat) { proxie.set_position(lon, lat, 300.0f); }
  static int entry(const char* name) {
    for (int i = 0; i < world.land.catalogue_count; ++i)
      if (std::strcmp(world.land.catalogue_names[i], name) == 0) return i;
    return -1;
  }
  // The camera's own geographic position, as the land converts it.
  static void camera_geo(double& lon, double& lat) {
    const platform::math::vector3 p = world.camera.world_position();
    world.land.local_to_geo(p.x, p.z, lon, lat);
  }
};

TEST_F(Switching, TheSmallestSceneryUnderTheCameraIsLoadedAndTheCameraKeepsItsPlace) {
  const std::uint32_t drawn = graphics_record.loading_screens_drawn;
  place(10.0075, 0.0075);
  EXPECT_STREQ(proxie.scenery_name, "small");
  // On the loader's thread the scenery's own texts are only stored; a load under 500 ms is
  // never redrawn, and the wait leaves no loading screen behind.
  EXPECT_EQ(graphics_record.loading_screens_drawn, drawn);
  EXPECT_FALSE(graphics_record.progress_on || graphics_record.splash_on);
  EXPECT_EQ(proxie.quiet, 0);
  double lon = 0.0, lat = 0.0;
  camera_geo(lon, lat);
  EXPECT_NEAR(lon, 10.0075, 1e-6);
  EXPECT_NEAR(lat, 0.0075, 1e-6);

  place(10.015, 0.015);  // out of "small", still in "big"
  EXPECT_STREQ(proxie.scenery_name, "big");
  camera_geo(lon, lat);
  EXPECT_NEAR(lon, 10.015, 1e-6);
  EXPECT_NEAR(lat, 0.015, 1e-6);
}

TEST_F(Switching, InsideTheLoadedSceneryOnlyTheScanLooksForASmallerOne) {
  place(10.015, 0.015);
  ASSERT_STREQ(proxie.scenery_name, "big");
  place(10.0075, 0.0075);
  EXPECT_STREQ(proxie.scenery_name, "big") << "still inside the loaded one";
  app.use_scn_scan = 1;
  place(10.0076, 0.0075);
  EXPECT_STREQ(proxie.scenery_name, "small");
}

TEST_F(Switching, BoundsAreStrictTheSameSceneryIsNotReloadedAndLeavingAllUnloads) {
  place(10.015, 0.015);
  ASSERT_STREQ(proxie.scenery_name, "big");
  app.use_scn_scan = 1;
  proxie.camera_east = world.land.catalogue_west[entry("small")];  // on its west bound
  proxie.camera_north = 0.0075f;
  world.land.auto_switch_scenery();
  EXPECT_STREQ(proxie.scenery_name, "big");

  proxie.loading_message("%s", "before");
  place(10.016, 0.015);
  EXPECT_EQ(proxie.loading_text_copy(), "before") << "no load of the scenery already there";

  place(10.05, 0.05);
  EXPECT_STREQ(proxie.scenery_name, "");
  EXPECT_EQ(proxie.scenery_loaded, 0);
  EXPECT_EQ(world.land.heights, nullptr);
}

TEST_F(Switching, AFailedLoadSeatsNoOriginInAGridItDoesNotHave) {
  proxie.camera_east = 20.005f;
  proxie.camera_north = 0.005f;
  proxie.origin_offset[0] = 3000.0f;
  proxie.origin_offset[2] = 4000.0f;
  world.land.auto_switch_scenery();
  EXPECT_EQ(proxie.scenery_loaded, 0);
  EXPECT_NE(app.log_text().find("Failed to load scenery file"), std::string::npos);
  EXPECT_EQ(proxie.origin_offset[0], 0.0f) << "as the reset left it";
  EXPECT_EQ(proxie.origin_offset[2], 0.0f);
  EXPECT_TRUE(std::isfinite(proxie.origin_offset[0]));
}

TEST_F(Switching, NaNBoundsHoldNoCamera) {
  world.land.catalogue_west[entry("big")] = std::nanf("");
  world.land.catalogue_north[entry("small")] = std::nanf("");
  proxie.camera_east = 10.0075f;
  proxie.camera_north = 0.0075f;
  world.land.auto_switch_scenery();
  EXPECT_EQ(proxie.scenery_loaded, 0);
}

}  // namespace
