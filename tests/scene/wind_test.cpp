// The air at a point: the wind from a speed and a direction, the slope lift over the terrain, the
// wind shadow behind other vehicles, the turbulence field, and where a one-shot effect starts.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <numbers>

#include "app/d3d_app.h"
#include "platform/os/random.h"
#include "scene/scene.h"
#include "scene/scene_proxie.h"
#include "scene_graph/frame.h"
#include "scene_vehicles.h"
#include "scenery/thermal.h"

namespace {

using scene_test::vector3;
constexpr float pi = std::numbers::pi_v<float>;
constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();
constexpr float tiny = std::numeric_limits<float>::denorm_min();  // positions beyond any cell

vector3 wind_at(float x, float y, float z) {
  vector3 v;
  proxie.get_local_wind(v, x, y, z);
  return v;
}

// The scene's air with no scenery (flat ground), its switches off, and a wind of 4 m/s along +z.
class Air : public scene_test::scene_vehicles {
 protected:
  void SetUp() override {
    scene_vehicles::SetUp();
    proxie.set_wind(4.0f, 0.0f);
    proxie.cloud_base = 800.0f;
    proxie.buffet_cell_size = 5.0f;
    proxie.buffet_scale_x = 1.0f;
    proxie.buffet_scale_y = 2.0f;
    proxie.buffet_drift[0] = proxie.buffet_drift[1] = 0.0f;
    platform::os::seed_random(25);
    proxie.fill_buffet_field();
  }
  void TearDown() override {
    app.use_buffet = app.use_wind_shadow = 0;
    delete[] world.land.heights;
    world.land.heights = nullptr;
    world.land.rows = world.land.cols = 0;
    world.land.spacing = land::no_grid_spacing;
    proxie.set_wind(1.0f, pi);
    world.sky.clouds.set_size(1000.0f);
    scene_vehicles::TearDown();
  }
  // A grid whose ground rises 15 m every 30 m eastwards from `base` at its west edge.
  static void slope(float base) {
    land& l = world.land;
    delete[] l.heights;
    l.rows = l.cols = 8;
    l.spacing = 30.0f;
    l.heights = new std::int16_t[64];
    for (int r = 0; r < 8; ++r)
      for (int c = 0; c < 8; ++c) l.heights[r * 8 + c] = static_cast<std::int16_t>(base + 15 * c);
  }
};

TEST_F(Air, TheWindDirectionIsBroughtIntoOneTurn) {
  const struct {
    float speed, direction;
    float dir, x, z;
  } cases[] = {
      {5.0f, -pi / 2.0f, 3.0f * pi / 2.0f, -5.0f, 0.0f},
      {2.0f, 2.0f * pi + 0.5f, 0.5f, 2.0f * std::sin(0.5f), 2.0f * std::cos(0.5f)},
      {3.0f, pi, pi, 0.0f, -3.0f},
      {3.0f, nan, pi, 0.0f, -3.0f},  // not a number: the wind stays as it was
      {inf, 1.0f, pi, 0.0f, -3.0f},
  };
  for (const auto& c : cases) {
    proxie.set_wind(c.speed, c.direction);
    EXPECT_NEAR(proxie.wind_dir, c.dir, 1e-5f) << c.direction;
    EXPECT_NEAR(proxie.wind_x, c.x, 1e-5f) << c.direction;
    EXPECT_NEAR(proxie.wind_z, c.z, 1e-5f) << c.direction;
  }
  const auto fresh = std::make_unique<scene_proxie>();
  EXPECT_NEAR(fresh->wind_x, 0.0f, 1e-6f);
  EXPECT_NEAR(fresh->wind_z, -1.0f, 1e-6f);
}

TEST_F(Air, AirBlowingUpASlopeRisesAndFadesWithHeightOverHighGround) {
  float lift = 7.0f;
  proxie.get_lift_at(10.0f, 5.0f, 10.0f, lift);
  EXPECT_EQ(lift, 0.0f);  // flat ground
  const vector3 flat = wind_at(10.0f, 5.0f, 10.0f);
  EXPECT_EQ(flat.x, proxie.wind_x);
  EXPECT_EQ(flat.y, 0.0f);
  EXPECT_EQ(flat.z, proxie.wind_z);

  const auto lift_at = [](float y) {
    float l = 0.0f;
    proxie.get_lift_at(105.0f, y, 105.0f, l);
    return l;
  };
  slope(100.0f);
  float ground = 0.0f;
  proxie.get_ground_height(105.0f, 105.0f, ground);
  ASSERT_GT(ground, 10.0f);
  proxie.set_wind(4.0f, pi / 2.0f);  // towards +x, up the slope
  const float up = lift_at(ground);
  EXPECT_GT(up, 0.0f);
  EXPECT_NEAR(lift_at(2.0f * ground), up / 2.0f, 1e-5f);
  proxie.set_wind(4.0f, 3.0f * pi / 2.0f);  // down the slope
  EXPECT_NEAR(lift_at(ground), -up, 1e-5f);
  // Ground below 10 m: the lift keeps its strength higher up.
  slope(-100.0f);
  proxie.get_ground_height(105.0f, 105.0f, ground);
  ASSERT_LT(ground, 10.0f);
  EXPECT_NEAR(lift_at(1000.0f), lift_at(ground + 1.0f), 1e-6f);
  EXPECT_EQ(lift_at(nan), lift_at(ground + 1.0f));
  float no_place = 3.0f;
  proxie.get_lift_at(nan, 0.0f, 105.0f, no_place);
  EXPECT_EQ(no_place, 0.0f);
}

TEST_F(Air, TheWindIsWeakerInTheLeeOfAVehicle) {
  app.use_wind_shadow = 1;
  add({}, 10.0f, {1.0f, 1.0f, 1.0f});
  const float free_wind = proxie.wind_z;
  const float lee = wind_at(0.0f, 0.0f, 5.0f).z;  // 5 m downwind
  EXPECT_LT(lee, free_wind);
  EXPECT_GT(lee, 0.25f * free_wind);
  EXPECT_EQ(wind_at(0.0f, 0.0f, -5.0f).z, free_wind);  // upwind
  EXPECT_EQ(wind_at(0.0f, 0.0f, 0.0f).z, free_wind);   // at the vehicle: no lee, no NaN
  // However many vehicles stand upwind, a quarter of the wind gets through.
  add({}, 10.0f, {1.0f, 1.0f, 1.0f});
  add({}, 10.0f, {1.0f, 1.0f, 1.0f});
  EXPECT_FLOAT_EQ(wind_at(0.0f, 0.0f, 5.0f).z, 0.25f * free_wind);
  // The vehicle in its step makes no lee for itself.
  remove_last();
  remove_last();
  proxie.stepping_vehicle = 0;
  EXPECT_EQ(wind_at(0.0f, 0.0f, 5.0f).z, free_wind);
}

TEST_F(Air, ThermalsUnderTheLandLiftAndTakeTheThermalSettings) {
  world.land.init();
  frame* other = nullptr;  // a transparent object that is no thermal
  create_frame(world.land.transps_frame, &other, "light");
  thermal* t = nullptr;
  ASSERT_EQ(create_thermal(world.land.transps_frame, &t), platform::os::s_ok);
  t->set_position(0.0f, 0.0f, 0.0f);   // radii 100 and 200, rise 10
  world.land.transps_frame->update();  // as every frame, from the cloud base and the wind
  const auto lift_at = [](float x) {
    float l = 0.0f;
    proxie.get_lift_at(x, 0.0f, 0.0f, l);
    return l;
  };
  EXPECT_FLOAT_EQ(lift_at(0.0f), 10.0f);  // the core
  EXPECT_NEAR(lift_at(100.0f), 10.0f * std::exp(-1.0f / 1.5f) * std::cos(1.5f), 1e-4f);
  EXPECT_EQ(wind_at(0.0f, 0.0f, 0.0f).y, lift_at(0.0f));  // felt in the local wind
  proxie.thermal_rd = 40.0f;
  proxie.thermal_vy = 3.0f;
  proxie.apply_thermal_settings();
  EXPECT_EQ(t->base_radius, 30.0f);
  EXPECT_EQ(t->top_radius, 50.0f);
  world.land.transps_frame->update();
  EXPECT_FLOAT_EQ(lift_at(0.0f), 3.0f);
  EXPECT_EQ(lift_at(100.0f), 0.0f);  // beyond three radii of 30 m
  proxie.thermal_rd = 100.0f;
  proxie.thermal_vy = 10.0f;
  world.land.release();
}

// A situation or the weather window stills the wind and sets the thermals: the columns stand
// upright at once, before any frame has updated them.
TEST_F(Air, TheThermalSettingsStraightenAColumnThatLeanedInAnEarlierWind) {
  world.land.init();
  thermal* t = nullptr;
  ASSERT_EQ(create_thermal(world.land.transps_frame, &t), platform::os::s_ok);
  t->set_position(0.0f, 0.0f, 0.0f);
  world.land.transps_frame->update();  // leans 0.4 m downwind a metre of height in 4 m/s
  const auto lift_at = [](float x, float y, float z) {
    float l = 0.0f;
    proxie.get_lift_at(x, y, z, l);
    return l;
  };
  EXPECT_FLOAT_EQ(lift_at(0.0f, 200.0f, 80.0f), 10.0f);  // the core, 80 m downwind at 200 m
  proxie.set_wind(0.0f, 0.0f);
  proxie.apply_thermal_settings();
  EXPECT_FLOAT_EQ(lift_at(0.0f, 200.0f, 0.0f), 10.0f);  // the core, over the base
  EXPECT_LT(lift_at(0.0f, 200.0f, 80.0f), 5.0f);
  world.land.release();
}

TEST_F(Air, TurbulenceFadesOutTowardsTheCloudTopAndRepeats) {
  app.use_buffet = 1;
  const vector3 calm{proxie.wind_x, 0.0f, proxie.wind_z};
  const auto gust = [&calm](float x, float y, float z) {
    const vector3 v = wind_at(x, y, z);
    return vector3{v.x - calm.x, v.y - calm.y, v.z - calm.z};
  };
  // The clouds 200 m thick over their base at 800 m: the layer's top at 1000 m.
  world.sky.clouds.set_size(200.0f);
  const vector3 full = gust(7.3f, 850.0f, 2.1f);
  EXPECT_NE(full.y, 0.0f);
  for (const float above_top : {1000.0f, 1200.0f}) {
    const vector3 none = gust(7.3f, above_top, 2.1f);
    EXPECT_EQ(none.x, 0.0f) << above_top;
    EXPECT_EQ(none.y, 0.0f) << above_top;
  }
  const vector3 checks[][2] = {
      {gust(7.3f, 900.0f, 2.1f), full},                    // 100 m below the top
      {gust(7.3f, 950.0f, 2.1f), 0.5f * full},             // 50 m below
      {gust(-7.3f, 850.0f, -2.1f), full},                  // mirrored about the origin
      {gust(7.3f + 500.0f, 850.0f, 2.1f + 500.0f), full},  // 100 cells on
  };
  for (const auto& c : checks) {
    EXPECT_NEAR(c[0].x, c[1].x, 1e-4f);
    EXPECT_NEAR(c[0].y, c[1].y, 1e-4f);
    EXPECT_NEAR(c[0].z, c[1].z, 1e-4f);
  }
  // The mirror follows the drift.
  proxie.buffet_drift[0] = 30.0f;
  proxie.buffet_drift[1] = -20.0f;
  const vector3 a = gust(37.3f, 850.0f, -17.9f), b = gust(22.7f, 850.0f, -22.1f);
  EXPECT_NEAR(a.y, b.y, 1e-4f);
  EXPECT_NEAR(a.x, full.x, 1e-4f);
  // The horizontal scale acts on x and z only.
  proxie.buffet_scale_x = 0.0f;
  const vector3 upright = gust(37.3f, 850.0f, -17.9f);
  EXPECT_EQ(upright.x, 0.0f);
  EXPECT_EQ(upright.z, 0.0f);
  EXPECT_NEAR(upright.y, a.y, 1e-6f);
}

TEST_F(Air, BadCellSizesAndPositionsGiveNoTurbulence) {
  app.use_buffet = 1;
  const struct {
    float cell;
    float x, z;
  } cases[] = {{0.0f, 7.0f, 2.0f}, {-5.0f, 7.0f, 2.0f}, {nan, 7.0f, 2.0f}, {inf, 7.0f, 2.0f},
               {5.0f, nan, 2.0f},  {5.0f, 7.0f, inf},   {tiny, 7.0f, 2.0f}};
  for (const auto& c : cases) {
    proxie.buffet_cell_size = c.cell;
    const vector3 v = wind_at(c.x, 650.0f, c.z);
    EXPECT_EQ(v.x, proxie.wind_x) << c.cell << " " << c.x;
    EXPECT_EQ(v.y, 0.0f) << c.cell << " " << c.x;
    EXPECT_EQ(v.z, proxie.wind_z) << c.cell << " " << c.x;
  }
}

TEST_F(Air, AnEffectStartsOnTheSurfaceUnlessItRidesOnAFrame) {
  world.land.init();
  frame parent;
  const struct {
    const char* what;
    float ground;  // true height of the ground (no scenery)
    frame* parent;
    float y;       // asked
    float placed;  // where it starts
  } cases[] = {
      {"over a lake", -20.0f, nullptr, 30.0f, 0.0f},
      {"on a hill", 15.0f, nullptr, -30.0f, 15.0f},
      {"on a frame under the ground", 15.0f, &parent, -30.0f, -30.0f},
  };
  for (const auto& c : cases) {
    proxie.outside_height = c.ground;
    vector3 p;
    frame* under = nullptr;
    proxie.effect_spawn_site(4.0f, c.y, 5.0f, c.parent, p, under);
    EXPECT_EQ(p.x, 4.0f) << c.what;
    EXPECT_EQ(p.y, c.placed) << c.what;
    EXPECT_EQ(p.z, 5.0f) << c.what;
    EXPECT_EQ(under, c.parent ? c.parent : world.land.effects_frame) << c.what;
  }
  EXPECT_NE(world.land.effects_frame, nullptr);
  proxie.outside_height = -100.0f;
  world.land.release();
}

}  // namespace
