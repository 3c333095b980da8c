// Thermals: the lift profile at points around and above the column, its lean with the wind, the
// column's height and drift refreshed by the update, and the tube built while thermals are shown
// and hit by a ray.
#include <gtest/gtest.h>

#include <cmath>

#include "app/d3d_app.h"
#include "platform/math/math.h"
#include "scene/scene_proxie.h"
#include "scenery/thermal.h"
#include "scenery_fixture.h"

namespace {

using platform::math::vector3;

// Sets up one thermal with known wind, cloud base and radii and compares its lift, drift and tube
// with values worked out by hand. make creates the thermal, fills in its numbers and calls init;
// after a later change the tests call update before they ask lift_at or hit_ray again. Wind, cloud
// base and the display switch belong to shared objects, so SetUp fixes them for each test, and
// TearDown releases the thermal and resets them before the base class cleans up.
class ThermalTest : public scenery_test::land_device_test {
 protected:
  void SetUp() override {
    land_device_test::SetUp();
    saved_wind[0] = proxie.wind_x;
    saved_wind[1] = proxie.wind_z;
    proxie.wind_x = proxie.wind_z = 0.0f;
    proxie.cloud_base = 800.0f;
    app.see_thermals = 0;
  }
  void TearDown() override {
    release_thermal(&t);
    proxie.wind_x = saved_wind[0];
    proxie.wind_z = saved_wind[1];
    proxie.cloud_base = 800.0f;
    app.see_thermals = 0;
    land_device_test::TearDown();
  }
  // A thermal standing at (x, y, z): base radius 100, top radius 200, rise 10.
  thermal& make(float x, float y, float z) {
    EXPECT_FALSE(platform::os::failed(create_thermal(nullptr, &t)));
    t->set_position(x, y, z);
    t->base_radius = 100.0f;
    t->top_radius = 200.0f;
    t->rise = 10.0f;
    // Comes last because the height, the widening and the drift are derived from the fields set
    // above.
    EXPECT_TRUE(t->init());
    return *t;
  }
  float lift(float x, float y, float z) const {
    // lift_at adds to its argument, so the sum has to start at 0.
    float l = 0.0f;
    t->lift_at(x, y, z, l);
    return l;
  }
  thermal* t = nullptr;
  float saved_wind[2] = {};
};

TEST_F(ThermalTest, LiftFollowsTheProfileAndFadesInTheBandAboveTheCloudBase) {
  make(1000.0f, 0.0f, 2000.0f);
  EXPECT_EQ(t->kind, kind_thermal);
  EXPECT_STREQ(t->name, "[Thermal]");
  EXPECT_FLOAT_EQ(t->height, 800.0f);
  EXPECT_FLOAT_EQ(t->radius_growth, 100.0f / 800.0f);
  // The profile is rise x exp(-q^2 / 1.5) x cos(1.5 q), q being the distance over the radius at
  // that height. At q = 1 a rise of 10 leaves about 0.36; beyond q = 1.05 the cosine is negative
  // and the air sinks.
  const float at_one = std::exp(-1.0f / 1.5f) * std::cos(1.5f);
  struct point {
    const char* where;
    float dx, y, dz;
    float expected;
  };
  // Halfway up the radius is 100 + 400 x 0.125 = 150. At three radii the formula alone would give
  // about -0.005, outside the tolerance, so the 0 there tests a cut-off. The band reaches from 800
  // to 1100: at 950 the factor is 150 / 300.
  const point points[] = {
      {"on the axis below the cloud base", 0.0f, 300.0f, 0.0f, 10.0f},
      {"one base radius out at the base", 0.0f, 0.0f, -100.0f, 10.0f * at_one},
      {"one radius out halfway up (the column widens)", 150.0f, 400.0f, 0.0f, 10.0f * at_one},
      {"sinking air beyond the core", 148.0f, 0.0f, 0.0f,
       10.0f * std::exp(-1.48f * 1.48f / 1.5f) * std::cos(1.5f * 1.48f)},
      {"three radii out", 300.0f, 0.0f, 0.0f, 0.0f},
      {"at the cloud base plus half the band", 0.0f, 950.0f, 0.0f, 5.0f},
      {"at the top of the band", 0.0f, 1100.0f, 0.0f, 0.0f},
      {"above the band", 0.0f, 1500.0f, 0.0f, 0.0f},
  };
  for (const point& p : points) {
    SCOPED_TRACE(p.where);
    EXPECT_NEAR(lift(1000.0f + p.dx, p.y, 2000.0f + p.dz), p.expected, 1e-4f);
  }
  float l = 1.5f;
  t->lift_at(1000.0f, 100.0f, 2000.0f, l);
  EXPECT_NEAR(l, 11.5f, 1e-4f) << "the lift is added to what the caller holds";
}

TEST_F(ThermalTest, TheColumnLeansDownwindAndFollowsTheCloudBase) {
  proxie.wind_x = 4.0f;
  proxie.wind_z = -2.0f;
  make(0.0f, 0.0f, 0.0f);
  // Drift is wind over rise, 4 / 10 here: metres sideways for each metre climbed.
  EXPECT_FLOAT_EQ(t->drift_x, 0.4f);
  EXPECT_FLOAT_EQ(t->drift_z, -0.2f);
  EXPECT_NEAR(lift(200.0f, 500.0f, -100.0f), 10.0f, 1e-4f) << "the core 500 m up is downwind";
  // The axis is 224 m away at this height and the radius 162.5 m, a ratio of 1.38 and so in the
  // sinking ring.
  EXPECT_LT(lift(0.0f, 500.0f, 0.0f), 0.0f) << "above the base the air sinks";

  // The base 30 m below the cloud base: the column is 50 m high all the same.
  proxie.cloud_base = 30.0f;
  t->update();
  EXPECT_FLOAT_EQ(t->height, 50.0f);
  // The widening is worked out again from the new height: (200 - 100) / 50.
  EXPECT_FLOAT_EQ(t->radius_growth, 2.0f);
  // The cloud base follows the origin's height offset.
  proxie.cloud_base = 800.0f;
  proxie.origin_offset[1] = 300.0f;
  t->update();
  EXPECT_FLOAT_EQ(t->height, 500.0f);
  // TearDown in this class leaves origin_offset alone, so the test puts it back.
  proxie.origin_offset[1] = 0.0f;
}

TEST_F(ThermalTest, AColumnWithoutRiseOrRadiusAddsNoNaN) {
  proxie.wind_x = 5.0f;
  make(0.0f, 0.0f, 0.0f);
  t->rise = 0.0f;
  t->update();
  // The drift must not become 5 / 0 when there is no rise.
  EXPECT_FLOAT_EQ(t->drift_x, 0.0f);
  EXPECT_FLOAT_EQ(lift(0.0f, 100.0f, 0.0f), 0.0f);
  t->rise = 10.0f;
  t->base_radius = 0.0f;
  t->top_radius = 0.0f;
  t->update();
  EXPECT_FLOAT_EQ(lift(0.0f, 0.0f, 0.0f), 0.0f) << "no 0 / 0 at the axis";
  EXPECT_FLOAT_EQ(lift(0.0f, -10.0f, 0.0f), 0.0f);
}

TEST_F(ThermalTest, TheTubeIsBuiltOnlyWhileShownAndStopsRays) {
  make(0.0f, 0.0f, 0.0f);
  EXPECT_EQ(t->vertex_count, 0) << "thermals hidden: no tube";
  const vector3 east{1.0f, 0.0f, 0.0f};
  frame* hit = nullptr;
  float distance = 0.0f;
  EXPECT_FALSE(t->hit_ray(east, {-1000.0f, 100.0f, 0.0f}, hit, distance));

  app.see_thermals = 1;
  proxie.wind_x = 0.1f;
  t->update();
  ASSERT_EQ(t->vertex_count, thermal::tube_vertices);
  // The lean is 0.1 / 10 = 0.01 per metre, which makes 8 m at the top. The box therefore runs from
  // -192 to 208 in x.
  EXPECT_FLOAT_EQ(t->top_offset_x, 800.0f * 0.01f);
  EXPECT_NEAR(t->box_min.x, -200.0f + 8.0f, 1e-3f);
  EXPECT_NEAR(t->box_max.x, 200.0f + 8.0f, 1e-3f);
  EXPECT_FLOAT_EQ(t->box_max.y, 800.0f);
  // The radius is the box's whole diagonal, not half of it.
  EXPECT_NEAR(t->radius, platform::math::length(t->box_max - t->box_min), 1e-3f);
  EXPECT_LT(t->scroll_v, 0.0f) << "the texture scrolls up with the rise";

  // A ray from the west at 100 m meets the near wall, whose radius there is 112.5 m.
  ASSERT_TRUE(t->hit_ray(east, {-1000.0f, 100.0f, 0.0f}, hit, distance));
  EXPECT_EQ(hit, t);
  // The distance comes back negative, hence the sign. The lean moves the wall 1 m east at this
  // height, which the tolerance of 2 allows for.
  EXPECT_NEAR(-distance, 1000.0f - 112.5f, 2.0f);
  EXPECT_NEAR(platform::math::length({proxie.last_hit_normal[0], proxie.last_hit_normal[1],
                                      proxie.last_hit_normal[2]}),
              1.0f, 1e-4f);
  // Cleared so that the last check can show that a miss leaves hit unwritten.
  hit = nullptr;
  EXPECT_FALSE(t->hit_ray(east, {-1000.0f, 100.0f, 2000.0f}, hit, distance)) << "far beside";
  EXPECT_FALSE(t->hit_ray({-1.0f, 0.0f, 0.0f}, {-1000.0f, 100.0f, 0.0f}, hit, distance))
      << "the tube lies behind the ray";
  EXPECT_EQ(hit, nullptr);
}

}  // namespace
