// The default world's two sceneries as the program finds them: catalogued side by side, the
// coast's island with its level airfield strip and its harbour, the reef's texture map, which is
// the one the program would make from the reef's rules, and the program itself started there.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <vector>

#include "app/d3d_app.h"
#include "platform/os/files.h"
#include "platform/os/random.h"
#include "scene/scene.h"
#include "scene/scene_proxie.h"
#include "scenery_fixture.h"
#include "support/program_harness.h"

namespace {

using namespace scenery_test;
namespace fs = std::filesystem;

// Metres to degrees about the coast's latitude.
constexpr double degrees_per_metre = 1.0 / 111120.0;

class DefaultWorld : public land_device_test {
 protected:
  void SetUp() override {
    land_device_test::SetUp();
    const fs::path source = KS_WORLD_DIR;
    fs::copy(source / "scenery", folder.path() / "scenery", fs::copy_options::recursive);
    fs::create_directories(folder.path() / "graphics");
    fs::copy(source / "graphics" / "dense.jpg", folder.path() / "graphics" / "dense.jpg");
    world.land.scan_sceneries();
    world.land.init();
    world.camera.publish();
  }
  static float ground(double lon, double lat) {
    float x = 0.0f, z = 0.0f, h = 0.0f;
    world.land.geo_to_local(lon, lat, x, z);
    world.land.height_at(x, z, h);
    return h + proxie.origin_offset[1];
  }
};

TEST_F(DefaultWorld, TheCoastHasALevelAirfieldAHarbourAndTheReefLiesEastOfIt) {
  ASSERT_EQ(world.land.catalogue_count, 2);
  EXPECT_STREQ(world.land.catalogue_names[0], "coast");  // the larger span first
  EXPECT_STREQ(world.land.catalogue_names[1], "reef");

  // The strip: 2000 x 200 m along 60 degrees from 147.5892 E, 12.1196 N.
  proxie.set_position(147.5892, 12.1196, 400.0f);
  ASSERT_STREQ(proxie.scenery_name, "coast");
  EXPECT_TRUE(app.log_text().empty()) << app.log_text();
  EXPECT_NEAR(world.land.spacing, 27.13f, 0.01f);
  const double east = degrees_per_metre / std::cos(12.1196 / 57.29578);
  float low = 1e9f, high = -1e9f;
  for (double along = -1000.0; along <= 1000.0; along += 20.0) {
    for (double across = -100.0; across <= 100.0; across += 20.0) {
      const double e = along * std::sin(60.0 / 57.29578) + across * std::cos(60.0 / 57.29578);
      const double n = along * std::cos(60.0 / 57.29578) - across * std::sin(60.0 / 57.29578);
      const float h = ground(147.5892 + e * east, 12.1196 + n * degrees_per_metre);
      low = std::min(low, h), high = std::max(high, h);
    }
  }
  EXPECT_LE(high - low, 0.5f);
  EXPECT_GT(low, 5.0f);
  EXPECT_LT(ground(147.65864, 12.08920), 0.0f) << "the harbour basin";
  EXPECT_GT(ground(147.6334, 12.1331), 600.0f) << "the hills";
  EXPECT_LT(ground(147.52, 12.22), 0.0f) << "the sea";
  EXPECT_LT(ground(147.53, 12.03), 0.0f) << "the missing samples";

  proxie.set_position(147.775, 12.125, 400.0f);
  ASSERT_STREQ(proxie.scenery_name, "reef");
  EXPECT_GT(ground(147.775, 12.125), 10.0f);
}

TEST_F(DefaultWorld, TheReefsTextureMapIsTheOneItsRulesMake) {
  proxie.set_position(147.775, 12.125, 400.0f);
  ASSERT_STREQ(proxie.scenery_name, "reef");
  const std::size_t cells = static_cast<std::size_t>(world.land.rows) * world.land.cols;
  const std::vector<std::uint8_t> read(world.land.texture_map, world.land.texture_map + cells);
  platform::os::seed_random(16);
  world.land.generate_texture_map();
  EXPECT_TRUE(std::equal(read.begin(), read.end(), world.land.texture_map));
  EXPECT_NE(std::count(read.begin(), read.end(), 1), 0) << "sand on the isle's rim";
}

// The program on the default world: its start-up catalogues the sceneries and sets up the land,
// placing the camera loads the scenery there, frames run over it and the shutdown releases it.
TEST(ProgramInTheDefaultWorld, CataloguesAtStartUpAndLoadsTheSceneryWhereTheCameraGoes) {
  test_support::program_harness program(test_support::default_world{});
  ASSERT_TRUE(program.started());
  EXPECT_EQ(world.land.catalogue_count, 2);
  ASSERT_NE(world.land.objects_frame, nullptr);
  EXPECT_EQ(proxie.terrain_spacing[0], 200.0f) << "no grid yet";

  test_support::enter_running_scene();
  app.max_volume_size = 64;  // small terrain textures keep the test quick
  proxie.set_position(147.62, 12.12, 2000.0f);
  ASSERT_STREQ(proxie.scenery_name, "coast");
  EXPECT_EQ(proxie.terrain_spacing[0], world.land.spacing);
  ASSERT_TRUE(program.settle());
  float ground = 0.0f;
  const platform::math::vector3 eye = world.camera.world_position();
  proxie.get_ground_height(eye.x, eye.z, ground);
  EXPECT_GT(ground + proxie.origin_offset[1], 10.0f) << "over the island";
  EXPECT_NEAR(proxie.camera_east, 147.62f, 2e-5f);

  program.finish();
  EXPECT_EQ(world.land.objects_frame, nullptr);
  EXPECT_EQ(world.land.heights, nullptr);
}

}  // namespace
