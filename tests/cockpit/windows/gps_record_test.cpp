// The GPS record's fix update, driven by the sources it reads each tick, and the display's
// formats.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cockpit/windows/chart_symbols.h"
#include "cockpit/windows/gps.h"
#include "platform/os/local_time.h"
#include "scene/scene_proxie.h"

namespace {

constexpr float pi = 3.14159265f;

// A source at (x, z) with a frame step of 0.5; fields not set here keep gps_source's defaults, so
// tests with a vehicle set those themselves.
gps_source at(float x, float z, std::uint32_t clock, float heading = 0.0f) {
  gps_source s;
  s.x = x;
  s.z = z;
  s.clock_ms = clock;
  s.heading = heading;
  s.frame_step = 0.5f;
  return s;
}

class gps_update : public ::testing::Test {
 protected:
  void SetUp() override {
    // Both are static and shared by all records, so values left by an earlier test could bring a
    // track point early or fake a passed waypoint.
    gps::track_accumulator = gps::last_goto_distance = 0.0f;
    saved_route_ = proxie.route;
    proxie.route = {};
  }
  void TearDown() override { proxie.route = saved_route_; }
  // A waypoint of the shared route at world (x, z).
  static void add_waypoint_at(float x, float z) {
    double lon = 0.0, lat = 0.0;
    proxie.world_to_geo(x, z, lon, lat);
    // Waypoints are stored from index 0 but targeted from 1, as 0 means no target: index n is
    // target n + 1.
    const int n = proxie.route.count++;
    proxie.route.longitude[n] = static_cast<float>(lon);
    proxie.route.latitude[n] = static_cast<float>(lat);
  }

 private:
  route saved_route_;
};

TEST_F(gps_update, MovesCountIntoCourseTripAndSpeedBelowHalfAnOriginCell) {
  const struct {
    const char* what;
    gps_source source;
    // The clock of 1000 makes the first step one second, and speed goes a tenth of the way to the
    // measured one, hence 300 m gives 30. Course is measured from +z toward +x, so east is pi / 2.
    float course, trip, speed;
  } cases[] = {
      {"300 m north of a new record's origin", at(0.0f, 300.0f, 1000), 0.0f, 300.0f, 30.0f},
      {"499 m east", at(499.0f, 0.0f, 1000), pi / 2.0f, 499.0f, 49.9f},
      {"500 m east is a jump", at(500.0f, 0.0f, 1000), 0.0f, 0.0f, 0.0f},
      {"standing still shows the heading", at(0.05f, 0.0f, 1000, 1.0f), 1.0f, 0.05f, 0.005f},
      {"drifting west shows the drift", at(-0.3f, 0.0f, 1000, 1.0f), -pi / 2.0f, 0.3f, 0.03f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    gps g;
    g.update_from(c.source);
    EXPECT_NEAR(g.course, c.course, 1e-5f);
    EXPECT_NEAR(g.trip, c.trip, 1e-3f);
    EXPECT_NEAR(g.speed, c.speed, 1e-4f);
    EXPECT_EQ(g.last_update, 1000u);
    EXPECT_FLOAT_EQ(g.x, c.source.x);  // the position is taken even on a jump
  }
}

TEST_F(gps_update, SpeedComesWithinATenthAfterTwentyTwoUpdates) {
  gps g;
  float z = 0.0f;
  for (int n = 1; n <= 22; ++n) {
    z += 10.0f;
    g.update_from(at(0.0f, z, static_cast<std::uint32_t>(1000 * n)));
    // Each update leaves nine tenths of the error: 10 * 0.9^21 is about 1.09, 10 * 0.9^22 about
    // 0.98.
    if (n == 21) {
      EXPECT_GT(std::fabs(g.speed - 10.0f), 1.0f);
    }
  }
  EXPECT_LT(std::fabs(g.speed - 10.0f), 1.0f);
}

TEST_F(gps_update, TrackDropsTheOldestHundredPointsPastNineHundredTwentyFour) {
  gps g;
  float z = 0.0f;
  double first_kept = 0.0;
  for (int n = 1; n <= 925; ++n) {
    // 30 m exceeds the 25 m between track points, so each update adds one.
    z += 30.0f;
    g.update_from(at(0.0f, z, static_cast<std::uint32_t>(1000 * n)));
    ASSERT_LE(g.track_end, 924) << n;
    if (n == 101) first_kept = g.track[100].y;  // the live point moved on, then stayed
  }
  // Update 925 made point 925 and dropped 0..99 in the same update.
  EXPECT_EQ(g.track_end, 825);
  EXPECT_FLOAT_EQ(g.track[0].y, static_cast<float>(first_kept));
  EXPECT_FLOAT_EQ(g.track[825].y, g.latitude);
  EXPECT_EQ(g.track[825].colour, g.colours[gps::track_colour]);
}

TEST_F(gps_update, RecordsShareTheTrackAccumulator) {
  gps a, b;
  a.update_from(at(0.0f, 20.0f, 1000));
  EXPECT_EQ(a.track_end, 0);
  // The 20 m of a stay in the shared sum, so b gets a point after 10 m of its own. The sum then
  // restarts at 0 without carrying the extra 5 m.
  b.update_from(at(0.0f, 10.0f, 1000));  // 20 + 10 m passes 25 m
  EXPECT_EQ(b.track_end, 1);
  EXPECT_FLOAT_EQ(gps::track_accumulator, 0.0f);
}

TEST_F(gps_update, TargetsOutsideTheRouteBecomeNoneAndChangesRestartTheLegTime) {
  for (int i = 0; i < 3; ++i) add_waypoint_at(0.0f, 1000.0f * static_cast<float>(i + 1));
  for (int next : {-3, 4}) {
    gps g;
    gps_source s = at(0.0f, 0.0f, 1000);
    s.has_vehicle = true;
    s.next_waypoint = next;
    g.update_from(s);
    EXPECT_EQ(g.goto_waypoint, 0) << next;
    EXPECT_EQ(g.leg_time, 0.0f);
  }
  gps g;
  gps_source s = at(0.0f, 0.0f, 1000);
  s.has_vehicle = true;
  s.next_waypoint = 2;
  g.update_from(s);
  EXPECT_EQ(g.leg_time, 0.0f);  // a new target
  EXPECT_NEAR(g.goto_distance, 2000.0f, 0.5f);
  EXPECT_NEAR(g.goto_bearing, 0.0f, 1e-3f);
  s.clock_ms = 2000;
  g.update_from(s);
  // The clock stands still here, yet the leg time grows by another frame step: 0.5 + 0.5 = 1.
  g.update_from(s);
  EXPECT_FLOAT_EQ(g.leg_time, 1.0f);  // one frame step a tick, whatever the time between
  s.next_waypoint = 3;
  g.update_from(s);
  EXPECT_EQ(g.leg_time, 0.0f);
}

TEST_F(gps_update, PassingAWaypointAdvancesTheTargetOnlyWithoutAVehicle) {
  add_waypoint_at(0.0f, 100.0f);
  add_waypoint_at(0.0f, 300.0f);
  // Distances to the waypoint are 60, 10, 8 and 30 m. The rise from 8 to 30 marks the pass, while
  // the first 60 does not, though it exceeds the stored 0. With a vehicle the target follows its
  // next_waypoint, which stays 1.
  const float path[] = {40.0f, 90.0f, 108.0f, 130.0f};  // closest at 108, then away
  for (const bool vehicle : {false, true}) {
    SCOPED_TRACE(vehicle);
    gps::last_goto_distance = 0.0f;
    gps g;
    g.goto_waypoint = 1;
    std::vector<int> targets;
    std::uint32_t clock = 0;
    for (float z : path) {
      gps_source s = at(0.0f, z, clock += 1000);
      s.has_vehicle = vehicle;
      s.next_waypoint = 1;
      g.update_from(s);
      targets.push_back(g.goto_waypoint);
    }
    EXPECT_EQ(targets, vehicle ? std::vector<int>({1, 1, 1, 1}) : std::vector<int>({1, 1, 1, 2}));
  }
  // Past the last waypoint there is no target.
  gps g;
  g.goto_waypoint = 2;
  // With 0 stored, the 10 m to waypoint 2 counts as moving away, so the target advances to 3, past
  // the count of 2, and becomes 0.
  gps::last_goto_distance = 0.0f;
  g.update_from(at(0.0f, 290.0f, 1000));
  EXPECT_EQ(g.goto_waypoint, 0);
}

TEST(gps_formats, AnglesCoordinatesElevationAndTimes) {
  const float to_radians = pi / 180.0f;
  // Degrees are cut toward zero before wrapping: -0.4 gives 0, while -1.5 gives -1 and so 359.
  EXPECT_EQ(whole_degrees(-0.4f * to_radians), 0);
  EXPECT_EQ(whole_degrees(-1.5f * to_radians), 359);
  EXPECT_EQ(whole_degrees(359.9f * to_radians), 359);
  char text[32];
  format_dms(-0.5f, 'N', 'S', text, sizeof text);
  EXPECT_STREQ(text, "00:30:00S");
  format_dms(151.25f, 'E', 'W', text, sizeof text);
  EXPECT_STREQ(text, "151:15:00E");
  const float offset = proxie.origin_offset[1];
  // The origin's height is added first: -50 + 100 = 50 m, or 164 ft.
  proxie.origin_offset[1] = 100.0f;
  format_elevation(-50.0f, text, sizeof text);
  proxie.origin_offset[1] = offset;
  EXPECT_STREQ(text, "ELEV 164 ft");
  // The distance is divided by speed * 3600, giving hours: 3600 / 1800 = 2. At a standstill the
  // divisor is held at 1, so the result stays finite.
  EXPECT_FLOAT_EQ(time_to_go(1852.0f, 0.0f), 1852.0f);  // at least 1 for the speed term
  EXPECT_FLOAT_EQ(time_to_go(3600.0f, 0.5f), 2.0f);
  EXPECT_FLOAT_EQ(arrival_hour(3.0f, 23.0f), 2.0f);  // across midnight
  format_hours(1.5f, text, sizeof text);
  EXPECT_STREQ(text, "01:30:00");
}

TEST(local_time, TheUsersFormatsInWindows1252CutToTheBuffer) {
  const platform::os::local_date_time t{2026, 12, 18, 14, 5, 9};
  const struct {
    const char* locale;
    const char* time;
    const char* date;
  } cases[] = {{"C", "14:05:09", "12/18/26"}, {"de_DE.UTF-8", "14:05:09", "18.12.2026"}};
  for (const auto& c : cases) {
    if (!platform::os::use_time_locale(c.locale)) {
      ADD_FAILURE() << c.locale << " is not installed";
      continue;
    }
    char out[120];
    EXPECT_EQ(platform::os::format_local_time(t, out, sizeof out), std::strlen(c.time));
    EXPECT_STREQ(out, c.time) << c.locale;
    platform::os::format_local_date(t, out, sizeof out);
    EXPECT_STREQ(out, c.date) << c.locale;
    // Room for four characters and the terminator: the time is cut to "14:0", and the count
    // returned is what was written, not the full length that snprintf would give.
    char small[5];
    EXPECT_EQ(platform::os::format_local_time(t, small, sizeof small), 4u);
    EXPECT_STREQ(small, std::string(c.time).substr(0, 4).c_str());
  }
  // The program's own numbers stay in "C".
  char number[16];
  // The German locale, if installed, was set last, so a decimal comma here would show the time
  // locale leaking into number formatting.
  std::snprintf(number, sizeof number, "%3.1f", 2.5);
  EXPECT_STREQ(number, "2.5");
  platform::os::use_time_locale(nullptr);
}

}  // namespace
