// The land's per-frame rebuilds and the service object's object-list loader: the objects are
// built on a loader thread under the waiting patterns, and every wait leaves the loading screen
// down and quiet clear for the frames after it.
#include <gtest/gtest.h>

#include <string>

#include "app/d3d_app.h"
#include "app/graphics.h"
#include "app/gui.h"
#include "scene/scene_proxie.h"
#include "scene_graph/frame.h"
#include "objects_fixture.h"

namespace {

using namespace scenery_test;

class LandUpdate : public object_scene_test {
 protected:
  void SetUp() override {
    object_scene_test::SetUp();
    file("house.x");
    read(line("house.x", centre + 10.0f, centre));
    move_camera(centre);
  }
  void TearDown() override {
    proxie.objects_step = 1000.0f;
    object_scene_test::TearDown();
  }
  // The camera's update tells the land where it is: still inside the loaded scenery.
  void move_camera(float x) const {
    put_camera(x, centre);
    world.camera.update(0.0f, 0.0f);
  }
  bool house_built() const { return entry(0).frame != nullptr; }
  static void expect_waits_ended() {
    EXPECT_FALSE(graphics_record.progress_on);
    EXPECT_EQ(proxie.quiet, 0);
  }
};

TEST_F(LandUpdate, TheFirstFrameAndEveryLongMoveBuildTheObjectsNearTheCamera) {
  world.land.update();  // the rebuild position starts far away
  EXPECT_TRUE(house_built());
  expect_waits_ended();

  // A far move (over two steps) takes the house out of range; a near one brings it back.
  proxie.objects_step = 100.0f;
  const struct {
    float x;
    bool built;
  } moves[] = {{centre + 450.0f, false}, {centre + 290.0f, true}};
  for (const auto& m : moves) {
    move_camera(m.x);
    world.land.update();
    EXPECT_EQ(house_built(), m.built) << m.x;
    EXPECT_EQ(proxie.scenery_loaded, 1);
    expect_waits_ended();
  }
}

TEST_F(LandUpdate, NightfallReleasesTheObjectsAndBuildsThemAgain) {
  world.land.update();
  ASSERT_TRUE(house_built());
  const frame* day_house = entry(0).frame;
  proxie.night = 1;
  world.land.update();
  EXPECT_TRUE(house_built());
  EXPECT_NE(entry(0).frame, day_house) << "released, then made again";
  EXPECT_EQ(world.land.objects_night, 1);
  expect_waits_ended();
}

TEST_F(LandUpdate, TheObjectLoaderReadsTheListsAgainAndBuildsThem) {
  for (int run = 0; run < 2; ++run) {
    proxie.run_object_loader();
    ASSERT_EQ(world.land.object_count, 1) << "the old entries cleared first";
    EXPECT_TRUE(house_built());
    expect_waits_ended();
  }
}

}  // namespace
