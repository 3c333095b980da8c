// The lighting from the sun's height, the fog layer and the water: the colours the sky
// publishes for the passes, the sun light it sets, and the colour tables across their wrap.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "environment/sky.h"
#include "scene/scene.h"
#include "scene/scene_proxie.h"

namespace {

class Lighting : public ::testing::Test {
 protected:
  void SetUp() override {
    scene_proxie& p = proxie;
    p.camera_north = p.camera_east = 0.0f;
    p.day = 0.0f;
    p.camera_alt = 10.0f;
    p.camera_above_water = 1;
    p.fog_air = 25000.0f;
    p.fog_max = 150000.0f;
    p.fog_alt = 1000.0f;
    p.fog_sea = 100.0f;
    p.tide_alt = 0.0f;
    p.cloud_base = 800.0f;
    p.near_view_alt = 25000.0f;
    p.sea_color[0] = 0.0f, p.sea_color[1] = 0.25f, p.sea_color[2] = 0.375f;
  }
  void TearDown() override {
    if (world.camera.flood_light_on) world.camera.toggle_flood_light();
  }

  // Lights the sky at the hour of the equator's new-year morning when the sun stands at the
  // elevation (radians; the sun rises from -66 degrees at midnight to 66 at noon).
  void light_with_sun_at(float elevation) {
    float lo = 0.0f, hi = 12.0f;
    for (int i = 0; i < 60; ++i) {
      proxie.hour = 0.5f * (lo + hi);
      sky_.update_lighting();
      (proxie.sky_state[0] < elevation ? lo : hi) = proxie.hour;
    }
  }

  static void expect_bytes(const std::int32_t* bytes, std::int32_t r, std::int32_t g,
                           std::int32_t b) {
    EXPECT_EQ(bytes[0], r);
    EXPECT_EQ(bytes[1], g);
    EXPECT_EQ(bytes[2], b);
  }

  sky sky_;
};

TEST_F(Lighting, TheSunOnTheHorizonGivesTheHorizonRowOfEachTable) {
  light_with_sun_at(0.01f);  // key 60
  ASSERT_EQ(static_cast<int>((proxie.sky_state[0] / 1.5707964f + 1.0f) * 60.0f), 60);
  EXPECT_FLOAT_EQ(sky_.light_level, 1.0f);
  EXPECT_FLOAT_EQ(proxie.sun_color[0], 1.0f);  // orange light: 255 127 63
  EXPECT_FLOAT_EQ(proxie.sun_color[1], 127.0f / 255.0f);
  EXPECT_FLOAT_EQ(proxie.sun_color[2], 63.0f / 255.0f);
  expect_bytes(proxie.sky_color_bytes, 255, 127, 0);  // orange fog
  expect_bytes(proxie.sky_color_dark, 0, 31, 47);     // the light's green tints all of the sea
  EXPECT_FLOAT_EQ(proxie.sky_far, 0.01f * 150000.0f + 0.99f * 25000.0f);
  EXPECT_FLOAT_EQ(proxie.sky_far2, 25000.0f);
}

TEST_F(Lighting, AtNoonTheSunLightIsWhiteAndItsAmbientIsStoredScaled) {
  proxie.hour = 12.0f;
  sky_.update_lighting();
  EXPECT_FLOAT_EQ(proxie.sun_color[0], 1.0f);
  expect_bytes(proxie.sky_color_bytes, 225, 240, 255);
  EXPECT_EQ(proxie.night, 0);
  // The ambient: the sun's share of the light (|sin| of its height) and the sky's, and the fog.
  const float s = std::fabs(std::sin(proxie.sky_state[0]));
  const float f = 1.0f - 25000.0f / 150000.0f;
  const float expected = s + (1.0f - s) * 116.0f / 255.0f + f * 225.0f / 255.0f;
  EXPECT_NEAR(sky_.ambient[0], expected, 1e-5f);
  const platform::gfx::light& l = sky_.sun_light.d3d_light;
  EXPECT_NEAR(l.ambient.r, 0.35f * expected, 1e-5f);
  EXPECT_FLOAT_EQ(l.diffuse.r, 1.0f);
  EXPECT_FLOAT_EQ(l.specular.b, 1.0f);
  EXPECT_EQ(l.type, platform::gfx::light_type::directional);
  EXPECT_GT(-l.direction.y, 0.9f) << "the light comes down from the high sun";
}

TEST_F(Lighting, TheFogLayerSetsTheVisibilityAndTheLight) {
  struct fog_case {
    const char* name;
    float altitude, fog_air, fog_max, fog_alt;
    std::uint8_t above_water;
    // Expected.
    float sky_far, sky_far2, light_level;
  };
  const fog_case cases[] = {
      // Dense haze 1000 m thick: inside it the light dims, at its top it is whole again.
      {"in thick haze", 0.0f, 2000.0f, 150000.0f, 1000.0f, 1, 2000.0f, 2000.0f, 0.5f},
      {"at the haze top", 1000.0f, 2000.0f, 150000.0f, 1000.0f, 1, 150000.0f, 2000.0f, 1.0f},
      {"far above it", 5000.0f, 2000.0f, 150000.0f, 1000.0f, 1, 150000.0f, 10000.0f, 1.0f},
      {"a layer of height 0 counts as 1 m", 10.0f, 25000.0f, 150000.0f, 0.0f, 1, 150000.0f,
       150000.0f, 1.0f},
      {"10 m under water with 20 m of sight", -10.0f, 25000.0f, 150000.0f, 1000.0f, 0, 25000.0f,
       25000.0f, 0.9f},
  };
  proxie.hour = 12.0f;
  for (const fog_case& c : cases) {
    SCOPED_TRACE(c.name);
    proxie.camera_alt = c.altitude;
    proxie.fog_air = c.fog_air;
    proxie.fog_max = c.fog_max;
    proxie.fog_alt = c.fog_alt;
    proxie.fog_sea = 20.0f;
    proxie.camera_above_water = c.above_water;
    sky_.update_lighting();
    EXPECT_FLOAT_EQ(proxie.sky_far, c.sky_far);
    EXPECT_FLOAT_EQ(proxie.sky_far2, c.sky_far2);
    EXPECT_NEAR(sky_.light_level, c.light_level, 1e-6f);
  }
}

TEST_F(Lighting, NoFogValueOfZeroTurnsAColourIntoNotANumber) {
  proxie.hour = 12.0f;
  for (float* zero : {&proxie.fog_air, &proxie.fog_max}) {
    SetUp();
    *zero = 0.0f;
    sky_.update_lighting();
    for (float v : {sky_.ambient[0], sky_.ambient[2], proxie.sky_far, proxie.sky_far2,
                    sky_.stars.material.diffuse.r, sky_.glow_strength}) {
      EXPECT_TRUE(std::isfinite(v));
    }
  }
}

TEST_F(Lighting, NightIsLitByTheMoonAndTheFloodLightKeepsTheFogBright) {
  light_with_sun_at(-0.6f);
  const float moon_light =
      -(sky_.sun_vector.x * sky_.moon_vector.x + sky_.sun_vector.y * sky_.moon_vector.y +
        sky_.sun_vector.z * sky_.moon_vector.z);
  EXPECT_EQ(proxie.night, 1);
  EXPECT_FLOAT_EQ(sky_.light_level, std::max(0.25f, moon_light));
  // The world is lit from the moon's side.
  const platform::math::vector3 d = sky_.sun_light.d3d_light.direction;
  EXPECT_NEAR(-d.y, std::sin(sky_.moon_elevation), 1e-5f);
  const std::int32_t darkened = proxie.sky_color_bytes[2];
  EXPECT_LT(darkened, sky_.fog_rgba[2]) << "the night darkens the fog";

  world.camera.toggle_flood_light();
  sky_.update_lighting();
  expect_bytes(proxie.sky_color_bytes, sky_.fog_rgba[0], sky_.fog_rgba[1], sky_.fog_rgba[2]);
  EXPECT_GT(proxie.sky_color_bytes[2], darkened);
}

TEST_F(Lighting, TheLightTurnsFromTheSunToTheMoonOverAFifthOfARadian) {
  const float dip = -0.0017727f;  // the horizon's dip 10 m up
  light_with_sun_at(dip - 0.19f);
  const float above = -sky_.sun_light.d3d_light.direction.y;
  EXPECT_NEAR(above, std::sin(proxie.sky_state[0]), 1e-4f) << "still the sun's direction";
  light_with_sun_at(-0.225f);  // halfway
  const float sun_y = std::sin(proxie.sky_state[0]), moon_y = std::sin(sky_.moon_elevation);
  const float blended = -sky_.sun_light.d3d_light.direction.y;
  EXPECT_NEAR(blended, std::sin(0.5f * (proxie.sky_state[0] + sky_.moon_elevation)), 2e-3f);
  EXPECT_GT(std::fabs(sun_y - moon_y), 0.1f) << "the two directions differ here";
}

TEST_F(Lighting, TablesInterpolateAcrossTheirWrapAt240) {
  // Keys 20 .. 230, and then 260, which the wrap makes equal to the first row's 20.
  const std::int32_t keys[7] = {20, 60, 80, 160, 180, 200, 230};
  for (int i = 0; i < 7; ++i) sky_.tables.sky_table[i][4] = keys[i];
  sky_.tables.sky_table[0][0] = 0;
  sky_.tables.sky_table[6][0] = 240;
  proxie.hour = 0.0f;  // the sun 66.5 degrees below the horizon: key 15
  sky_.update_lighting();
  ASSERT_EQ(static_cast<int>((proxie.sky_state[0] / 1.5707964f + 1.0f) * 60.0f), 15);
  // From 230 to 20 is 30 keys, 15 lies 25 of them along: 240 + (0 - 240) * 25 / 30.
  EXPECT_EQ(sky_.sky_rgba[0], 40);

  sky_.tables.sky_table[6][4] = 260;
  sky_.update_lighting();
  EXPECT_EQ(sky_.sky_rgba[0], 0) << "rows with equal keys give the next row's colour";
}

TEST_F(Lighting, ATimeOrPlaceThatIsNotANumberKeepsTheColours) {
  proxie.hour = 12.0f;
  sky_.update_lighting();
  for (float* field : {&proxie.hour, &proxie.day, &proxie.camera_north, &proxie.camera_alt}) {
    const float kept = *field;
    *field = std::nanf("");
    sky_.update_lighting();
    sky_.update_globe();
    expect_bytes(proxie.sky_color_bytes, 225, 240, 255);
    EXPECT_FALSE(std::isnan(proxie.sky_state[0]));
    *field = kept;
  }
}

}  // namespace
