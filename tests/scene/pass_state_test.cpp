// The fog, light and pass state that every render pass starts from, above and below the water.
#include <gtest/gtest.h>

#include "app/d3d_app.h"
#include "scene/scene.h"
#include "scene/scene_proxie.h"

namespace {

// Pins down what set_fog_and_light_colors derives from the water side, the pass kind, the light
// level and the shadow settings. Settings shared by the rows go into the globals app and proxie
// once; then each row writes its own inputs, makes one call and compares the results. Nothing is
// reset between rows, so a new input that varies has to be set inside the loop.
struct pass_case {
  const char* name;
  bool above_water;
  int pass_kind;
  // Goes into the green sun channel. A level of 0.5 expects ambient 0x3F and 1.0 expects 0x7F,
  // while the flood light expects 0x7F even at 0.1.
  float light_level;
  std::uint8_t flood_light, night, dynamic_shadows, on_deck;
  float clearance;
  // Expected.
  std::uint32_t ambient, fog, clear;
  std::uint8_t fog_on, caustics, layered, dense, object_shadows, vehicle_shadows;
};

TEST(PassState, FogLightAndPassSwitchesFollowTheWaterTheLightAndThePass) {
  // clang-format off
  const pass_case cases[] = {
      {"day at half light", true, 0, 0.5f, 0, 0, 0, 0, 20.0f,
       0xFF3F3F3F, 0xFFE1FFFF, 0xFF000000, 1, 0, 1, 1, 1, 1},
      {"flood light", true, 0, 0.1f, 1, 0, 0, 0, 20.0f,
       0xFF7F7F7F, 0xFFE1FFFF, 0xFF000000, 1, 0, 1, 1, 1, 1},
      {"dynamic shadows leave vehicles to the shadow map", true, 0, 1.0f, 0, 0, 1, 0, 20.0f,
       0xFF7F7F7F, 0xFFE1FFFF, 0xFF000000, 1, 0, 1, 1, 1, 0},
      {"but not on a deck", true, 0, 1.0f, 0, 0, 1, 1, 20.0f,
       0xFF7F7F7F, 0xFFE1FFFF, 0xFF000000, 1, 0, 1, 1, 1, 1},
      {"high: no detail, no object shadows", true, 0, 1.0f, 0, 0, 1, 0, 500.0f,
       0xFF7F7F7F, 0xFFE1FFFF, 0xFF000000, 1, 0, 1, 0, 0, 1},
      {"too high for vehicle shadows", true, 0, 1.0f, 0, 0, 0, 0, 1000.0f,
       0xFF7F7F7F, 0xFFE1FFFF, 0xFF000000, 1, 0, 1, 0, 0, 0},
      {"night with every shadow setting on", true, 0, 1.0f, 0, 1, 0, 0, 20.0f,
       0xFF7F7F7F, 0xFFE1FFFF, 0xFF000000, 1, 0, 1, 1, 0, 0},
      {"sea reflection", true, 1, 1.0f, 0, 0, 0, 0, 20.0f,
       0xFF7F7F7F, 0xFFE1FFFF, 0xFF000000, 1, 0, 0, 0, 0, 0},
      {"under water", false, 0, 1.0f, 0, 0, 0, 0, 20.0f,
       0xFF002030, 0xFF004060, 0xFF004060, 0, 1, 0, 0, 0, 0},
      {"sea refraction under water", false, 2, 1.0f, 0, 0, 0, 0, 20.0f,
       0xFF002030, 0xFF004060, 0xFF004060, 0, 1, 0, 0, 0, 0},
  };
  // clang-format on
  app.use_layered = app.use_dense_txt = app.use_obj_shadow = app.use_vhc_shadow = 1;
  // With the feature switches on, a 0 expected in a row comes from that row's water, pass, height
  // or night.
  app.use_vhc_shaders = app.use_caustics = 1;
  proxie.shadow_alt = 50.0f;
  proxie.sky_far2 = 12000.0f;
  proxie.fog_sea = 80.0f;
  // In hex these are E1FFFF and 004060, the fog colours in the table; the under-water ambient
  // 002030 is half the second one.
  const std::int32_t fog[3] = {225, 255, 255}, water[3] = {0, 64, 96};
  std::copy(fog, fog + 3, proxie.sky_color_bytes);
  std::copy(water, water + 3, proxie.sky_color_dark);
  for (const pass_case& c : cases) {
    SCOPED_TRACE(c.name);
    proxie.sun_color[1] = c.light_level;
    world.camera.flood_light_on = c.flood_light;
    proxie.night = c.night;
    app.dynamic_shadows = c.dynamic_shadows;
    proxie.camera_on_deck = c.on_deck;
    proxie.camera_clearance = c.clearance;
    // Raised again before each call, so the 0 checked afterwards shows that this call cleared it.
    app.heat_plume_request = 1;
    proxie.set_fog_and_light_colors(c.above_water, c.pass_kind);
    EXPECT_EQ(app.ambient_color, c.ambient);
    EXPECT_EQ(app.fog_color, c.fog);
    EXPECT_EQ(app.clear_color, c.clear);
    EXPECT_EQ(app.fog_on, c.fog_on);
    EXPECT_FLOAT_EQ(app.visibility, c.above_water ? 12000.0f : 80.0f);
    EXPECT_EQ(app.caustics_on, c.caustics);
    EXPECT_EQ(app.terrain_pass_flags[0], c.layered);
    EXPECT_EQ(app.terrain_pass_flags[1], c.dense);
    EXPECT_EQ(app.terrain_pass_flags[2], c.object_shadows);
    EXPECT_EQ(app.vehicle_shadow_pass, c.vehicle_shadows);
    EXPECT_EQ(app.vehicle_drawing_pass, 0) << "vehicle shaders need a current vehicle";
    EXPECT_EQ(app.heat_plume_request, 0);
    EXPECT_EQ(app.fog_mode, c.pass_kind);
  }
  world.camera.flood_light_on = 0;
}

}  // namespace
