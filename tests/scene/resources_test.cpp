// The service object's resources that need no device: the simulation date, the visibility
// through the fog layers, the turbulence field, pick rays and the clipboard.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "app/d3d_app.h"
#include "platform/os/messages.h"
#include "platform/os/random.h"
#include "scene/scene_proxie.h"
#include "scene/view_rays.h"

namespace {

struct date_case {
  float day, hour;
  int year, month, date, h, minute, second;
};

TEST(SimDate, ConvertsTheDayCountToACalendarOf365DayYears) {
  constexpr float unit = 24.0f / 365.0f;  // one day
  const date_case cases[] = {
      {0.0f, 13.5f, 2005, 1, 1, 13, 30, 0},
      {24.0f, 0.0f, 2006, 1, 1, 0, 0, 0},
      {31 * unit, 12.0f, 2005, 1, 31, 12, 0, 0},
      {32 * unit, 12.0f, 2005, 2, 1, 12, 0, 0},
      {59 * unit, 12.0f, 2005, 2, 28, 12, 0, 0},
      {60 * unit, 12.0f, 2005, 3, 1, 12, 0, 0},
      {23.99f, 12.0f, 2005, 12, 31, 12, 0, 0},
      {24.0f * 21 + 350 * unit, 6.25f, 2026, 12, 16, 6, 15, 0},
      {-1.0f, -6.25f, 2004, 12, 16, 6, 15, 0},  // the time of day is taken as a size
      {-250.0f, 23.999f, 1995, 1, 1, 23, 59, 56},
  };
  auto p = std::make_unique<scene_proxie>();
  for (const date_case& c : cases) {
    p->day = c.day;
    p->hour = c.hour;
    sim_date d;
    d.milliseconds = 7;
    p->get_sim_date(d);
    EXPECT_EQ(d.year, c.year) << c.day;
    EXPECT_EQ(d.month, c.month) << c.day;
    EXPECT_EQ(d.day, c.date) << c.day;
    EXPECT_EQ(d.day_of_week, 0) << c.day;
    EXPECT_EQ(d.hour, c.h) << c.hour;
    EXPECT_EQ(d.minute, c.minute) << c.hour;
    EXPECT_EQ(d.second, c.second) << c.hour;
    EXPECT_EQ(d.milliseconds, 0);
  }
}

TEST(SimDate, ClockDatesReadBack) {
  auto p = std::make_unique<scene_proxie>();
  const sim_date dates[] = {{2005, 1, 0, 1, 0, 0},
                            {2026, 2, 0, 28, 23, 59},
                            {2026, 3, 0, 1, 10, 45},
                            {2030, 12, 0, 30, 7, 5}};
  for (const sim_date& local : dates) {
    p->set_date_from(local, true, true);
    EXPECT_FLOAT_EQ(p->hour, local.hour + local.minute / 60.0f);
    sim_date d;
    p->get_sim_date(d);
    EXPECT_EQ(d.year, local.year);
    EXPECT_EQ(d.month, local.month);
    EXPECT_EQ(d.day, local.day);
    EXPECT_EQ(d.hour, local.hour);
  }
  // The last day of a year counts a whole year and reads back as the next one's first.
  p->set_date_from({2026, 12, 0, 31, 0, 0}, true, false);
  EXPECT_FLOAT_EQ(p->day, 22 * 24.0f);
  // Each part is set only when asked for.
  p->day = 5.0f;
  p->hour = 3.0f;
  p->set_date_from({2026, 6, 0, 1, 10, 30}, false, true);
  EXPECT_FLOAT_EQ(p->day, 5.0f);
  EXPECT_FLOAT_EQ(p->hour, 10.5f);
  p->set_date_from({2026, 6, 0, 1, 20, 0}, true, false);
  EXPECT_FLOAT_EQ(p->hour, 10.5f);
}

class Visibility : public ::testing::Test {
 protected:
  void SetUp() override {
    p->fog_alt = 1000.0f;
    p->fog_air = 2000.0f;
    p->fog_max = 50000.0f;
    p->fog_sea = 30.0f;
    p->tide_alt = 0.0f;
    app.visibility = 12345.0f;
  }
  void TearDown() override {
    app.fog_mode = 0;
    app.terrain_pass_flags[0] = 0;
    app.visibility = 10000.0f;
  }
  std::unique_ptr<scene_proxie> p = std::make_unique<scene_proxie>();
};

TEST_F(Visibility, FollowsThePathThroughTheLayer) {
  struct fog_case {
    int mode;
    bool layered;
    float origin_y, altitude, camera, expected;
  };
  const fog_case cases[] = {
      {0, false, 0, 100, 5000, 12345},  // no layered fog: the pass's visibility
      {1, false, 0, 100, 5000, 12345},     {0, true, 0, 1500, 2000, 50000},  // above the layer
      {1, true, 0, 100, 900, 2000},                                          // inside it
      {0, true, 0, 0, 2000, 4000},          // 2000 m, half of them inside
      {0, true, 0, 2000, 0, 4000},          // either way round
      {0, true, 0, 999.5f, 100000, 50000},  // a sliver inside: capped above
      {0, true, 500, 600, 700, 50000},      // the layer's top moves with the origin
      {0, true, 500, 0, 400, 2000},        {2, false, 0, -50, -10, 30},  // refraction: under water
      {2, true, 0, 10, 20, 2000},  // above the water: the low layer
      {2, false, 0, -10, 10, 60},  // through the surface
  };
  for (const fog_case& c : cases) {
    app.fog_mode = c.mode;
    app.terrain_pass_flags[0] = c.layered;
    p->origin_offset[1] = c.origin_y;
    EXPECT_FLOAT_EQ(p->visibility_at(c.altitude, c.camera), c.expected)
        << c.mode << " " << c.altitude << " " << c.camera;
  }
}

TEST(BuffetField, TakesThreeDrawsPerEntryLastDrawFirst) {
  auto p = std::make_unique<scene_proxie>();
  platform::os::seed_random(1234);
  p->fill_buffet_field();
  platform::os::seed_random(1234);
  const auto unit = [](int r) { return 1.0f - 2.0f * r / 32767.0f; };
  for (const auto* entry : {p->buffet_field[0][0], p->buffet_field[0][1]}) {
    const int r1 = platform::os::random_int();
    const int r2 = platform::os::random_int();
    const int r3 = platform::os::random_int();
    EXPECT_FLOAT_EQ(entry[0], unit(r3));
    EXPECT_FLOAT_EQ(entry[1], unit(r2));
    EXPECT_FLOAT_EQ(entry[2], unit(r1));
  }
  float low = 1.0f, high = -1.0f;
  for (const auto& row : p->buffet_field) {
    for (const auto& entry : row) {
      for (float v : entry) {
        low = std::min(low, v);
        high = std::max(high, v);
      }
    }
  }
  EXPECT_GE(low, -1.0f);
  EXPECT_LT(low, -0.99f);  // the field spans the whole range
  EXPECT_LE(high, 1.0f);
  EXPECT_GT(high, 0.99f);
}

void expect_vector(const platform::math::vector3& v, float x, float y, float z) {
  EXPECT_NEAR(v.x, x, 1e-5f);
  EXPECT_NEAR(v.y, y, 1e-5f);
  EXPECT_NEAR(v.z, z, 1e-5f);
}

TEST(PickRay, RunsThroughThePixelFromAKnownCamera) {
  float x = 0.0f, y = 0.0f;
  screen_to_view(x, y, 0.0f, 0.0f, 640.0f, 480.0f);
  EXPECT_FLOAT_EQ(x, -1.0f);
  EXPECT_FLOAT_EQ(y, 1.0f);
  screen_to_view(x, y, 480.0f, 360.0f, 640.0f, 480.0f);
  EXPECT_FLOAT_EQ(x, 0.5f);
  EXPECT_FLOAT_EQ(y, -0.5f);

  // An eye at (10, 20, 30) looking east (+x) with up +y, so right is -z; a vertical field of
  // view of 90 degrees over an aspect of 2: projection x 0.5, y 1.
  pick_camera camera;
  camera.world.m[0][2] = -1.0f;
  camera.world.m[1][1] = 1.0f;
  camera.world.m[2][0] = 1.0f;
  camera.world.m[3][0] = 10.0f;
  camera.world.m[3][1] = 20.0f;
  camera.world.m[3][2] = 30.0f;
  camera.world.m[3][3] = 1.0f;
  camera.projection_x = 0.5f;
  camera.projection_y = 1.0f;
  camera.aspect = 2.0f;
  camera.width = 800.0f;
  camera.height = 400.0f;
  platform::math::vector3 direction, origin;
  pick_ray(direction, origin, 400.0f, 200.0f, true, camera);
  expect_vector(direction, 1.0f, 0.0f, 0.0f);
  expect_vector(origin, 10.0f, 20.0f, 30.0f);
  pick_ray(direction, origin, 0.0f, 0.0f, true, camera);  // top left: 2 left, 1 up
  expect_vector(direction, 1.0f, 1.0f, 2.0f);
  pick_ray(direction, origin, 800.0f, 300.0f, true, camera);
  expect_vector(direction, 1.0f, -0.5f, -2.0f);

  // The overlay: straight ahead from the point on the plane of width aspect and height 1.
  pick_ray(direction, origin, 800.0f, 0.0f, false, camera);
  expect_vector(direction, 0.0f, 0.0f, 1.0f);
  expect_vector(origin, 1.0f, 0.5f, 0.0f);
  pick_ray(direction, origin, 200.0f, 300.0f, false, camera);
  expect_vector(origin, -0.5f, -0.25f, 0.0f);
}

TEST(Clipboard, TakesTextsOnlyWhileTheWindowSystemIsUp) {
  auto p = std::make_unique<scene_proxie>();
  EXPECT_FALSE(p->copy_to_clipboard("1.5 2.5"));
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  ASSERT_TRUE(platform::os::init_windows());
  EXPECT_TRUE(p->copy_to_clipboard("1.5 2.5"));
  EXPECT_FALSE(p->copy_to_clipboard(nullptr));
  platform::os::shutdown_windows();
}

}  // namespace
