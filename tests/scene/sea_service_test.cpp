// What the service object answers for the sea: the water height and the wave-depth term, the
// pattern kept in place by the origin shift, and the sea's range in the settings file.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "app/d3d_app.h"
#include "scene/scene.h"
#include "scene/scene_proxie.h"
#include "support/temp_folder.h"

namespace {

// The scene's sea after its start-up reset, the wave sea switched on with the camera 20 m up.
class sea_service : public ::testing::Test {
 protected:
  void SetUp() override {
    app.use_waves = 1;
    world.camera.set_position(0.0f, 20.0f, 0.0f);
    world.camera.update(0.0f, 0.0f);
    world.sea.reset_waves();
    world.sea.update();
    ASSERT_TRUE(app.waves_active);
  }
  void TearDown() override {
    app.use_waves = 0;
    world.sea.update();
    world.sea.pattern_offset_x = world.sea.pattern_offset_z = 0.0f;
    proxie.near_view = 1;
    proxie.shift_world_origin(-proxie.origin_offset[0], -proxie.origin_offset[1],
                              -proxie.origin_offset[2]);
  }
  static float water(float x, float z) {
    float h = 0.0f;
    proxie.get_water_height(x, z, h);
    return h;
  }
};

TEST_F(sea_service, TheWaterHeightIsTheSeasAndTheDepthTermFollowsTheWaves) {
  const float level = proxie.tide_alt - proxie.origin_offset[1];
  const float cell = world.sea.cell_size;
  bool crest = false, trough = false;
  for (float x = 0.0f; x < 32.0f; x += 0.37f) {
    const float h = water(x, 3.0f);
    float direct = 0.0f;
    world.sea.height_at(x, 3.0f, &direct);
    ASSERT_EQ(h, direct);
    // A point a tenth of a cell under the surface: lifted under a trough, pressed under a crest.
    const float sign = h <= level ? 1.0f : -1.0f;
    crest = crest || sign < 0.0f;
    trough = trough || sign > 0.0f;
    EXPECT_NEAR(proxie.get_wave_depth_term(x, h - 0.1f * cell, 3.0f), sign * std::sqrt(0.9f * cell),
                1e-4f);
    EXPECT_EQ(proxie.get_wave_depth_term(x, h - 1.5f * cell, 3.0f), 0.0f);  // deeper than a cell
    EXPECT_EQ(proxie.get_wave_depth_term(x, h + 0.1f, 3.0f), 0.0f);         // in the air
  }
  EXPECT_TRUE(crest && trough);

  app.use_waves = 0;
  world.sea.update();
  EXPECT_EQ(water(5.0f, 3.0f), level);
  EXPECT_EQ(proxie.get_wave_depth_term(5.0f, level - 0.1f, 3.0f), 0.0f);
}

TEST_F(sea_service, TheOriginShiftKeepsThePatternOnlyInTheNearViewAndForNearJumps) {
  const float patch = world.sea.patch_size;
  const auto offset = [] { return world.sea.pattern_offset_x; };
  const float before = water(300.0f, 40.0f);
  proxie.shift_world_origin(1000.0f, 0.0f, 0.0f);
  EXPECT_FLOAT_EQ(offset(), std::fmod(-1000.0f, patch));
  EXPECT_NEAR(water(300.0f - 1000.0f, 40.0f), before, 2e-4f);

  const float kept = offset();
  proxie.shift_world_origin(12000.0f, 0.0f, 0.0f);  // a far jump starts the pattern anywhere
  EXPECT_EQ(offset(), kept);
  proxie.near_view = 0;
  proxie.shift_world_origin(1000.0f, 0.0f, 0.0f);
  EXPECT_EQ(offset(), kept);
}

TEST(sea_settings, TheRangeIsReadIntoTheSeaWithinItsBoundsAndWrittenBack) {
  test_support::temp_folder folder;
  scene s;
  const struct {
    const char* line;
    float range;
    const char* logged;
  } cases[] = {
      {"1500\t[sea_res]\n", 1500.0f, nullptr},
      {"5000\t[sea_res]\n", 4200.0f, "[sea_res] 5000 in qzt.ini is out of range: 4200 is used"},
      {"-3\t[sea_res]\n", 0.0f, "[sea_res] -3 in qzt.ini is out of range: 0 is used"}};
  for (const auto& c : cases) {
    app.clear_log();
    s.apply_settings(c.line);
    EXPECT_EQ(s.sea.range, c.range) << c.line;
    EXPECT_EQ(app.log_text().find("[sea_res]") != std::string::npos, c.logged != nullptr);
    if (c.logged) {
      EXPECT_NE(app.log_text().find(c.logged), std::string::npos) << app.log_text();
    }
  }
  folder.write("qzt.ini", "1500\t[sea_res]\n");
  s.load_settings();
  s.save_settings();
  EXPECT_NE(folder.read("qzt.ini").find("1500\t[sea_res]\n"), std::string::npos);
  app.clear_log();
}

}  // namespace
