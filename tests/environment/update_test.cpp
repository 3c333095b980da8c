// The sky's frame update: the lighting at most every 100 ms and at once across the water's
// surface, and the time of day shifted between local and universal time on a view switch.
#include <gtest/gtest.h>

#include "environment/sky.h"
#include "scene/scene_proxie.h"

namespace {

class SkyUpdate : public ::testing::Test {
 protected:
  void SetUp() override {
    proxie.camera_north = 0.0f;
    proxie.camera_east = 0.0f;
    proxie.day = 0.0f;
    proxie.camera_alt = 10.0f;
    proxie.camera_above_water = 1;
    proxie.near_view = 1;
    proxie.near_view_alt = 25000.0f;
  }

  // One frame at clock time t (ms): the clock routine, then the sky's update.
  void frame_at(std::uint32_t t) {
    proxie.step_clock_at(t);
    sky_.update();
  }

  // Whether that frame lit the sky: the sun's elevation follows a jump of the time.
  bool lights_at(std::uint32_t t) {
    proxie.hour = proxie.hour < 12.0f ? 15.0f : 9.0f;
    const float before = proxie.sky_state[0];
    frame_at(t);
    return proxie.sky_state[0] != before;
  }

  sky sky_;
};

TEST_F(SkyUpdate, TheLightingRunsAtMostEvery100MillisecondsAndAtOnceAcrossTheSurface) {
  proxie.hour = 9.0f;
  EXPECT_TRUE(lights_at(10000)) << "the first frame lights";
  EXPECT_FALSE(lights_at(10050));
  EXPECT_FALSE(lights_at(10100)) << "100 ms is not more than 100 ms";
  EXPECT_TRUE(lights_at(10101));
  proxie.camera_above_water = 0;
  EXPECT_TRUE(lights_at(10111)) << "the camera went under water";
  EXPECT_FALSE(lights_at(10121));
  proxie.camera_above_water = 1;
  EXPECT_TRUE(lights_at(10131)) << "and came up again";
}

TEST_F(SkyUpdate, ASwitchOfViewShiftsTheTimeByTheLongitude) {
  proxie.camera_east = 30.0f;
  proxie.hour = 5.0f;
  frame_at(20000);  // the first update, in the near view
  proxie.camera_alt = 30000.0f;
  frame_at(20200);
  EXPECT_EQ(proxie.near_view, 0);
  EXPECT_NEAR(proxie.hour, 3.0f, 1e-3f) << "universal time in the globe view";
  frame_at(20300);
  EXPECT_NEAR(proxie.hour, 3.0f, 1e-3f) << "no shift without a switch";
  proxie.camera_alt = 10.0f;
  frame_at(20400);
  EXPECT_EQ(proxie.near_view, 1);
  EXPECT_NEAR(proxie.hour, 5.0f, 1e-3f) << "local time again";
}

TEST_F(SkyUpdate, TheProgramsFirstUpdateShiftsNoTime) {
  proxie.camera_east = 30.0f;
  proxie.hour = 12.0f;
  proxie.camera_alt = 30000.0f;  // placed above the globe view's height before the first frame
  frame_at(30000);
  EXPECT_EQ(proxie.near_view, 0);
  EXPECT_NEAR(proxie.hour, 12.0f, 1e-3f);
}

}  // namespace
