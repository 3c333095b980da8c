// The default world's two sceneries as the program finds them: catalogued side by side, the
// coast's island with its level airfield strip and its harbour, the reef's texture map, which is
// the one the program would make from the reef's rules, and the program itself started there.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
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
    // The sceneries and the shared models, pictures and sounds their objects use.
    for (const char* part : {"scenery", "graphics", "common", "sounds"}) {
      fs::copy(source / part, folder.path() / part, fs::copy_options::recursive);
    }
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

// The coast's objects as the land's update builds them: the airfield's under their roots by
// day, released far away, and the night's lights after a change of night.
TEST_F(DefaultWorld, TheAirfieldsObjectsFollowTheCameraAndTheNight) {
  proxie.night = 0;
  proxie.set_position(147.5892, 12.1196, 400.0f);
  ASSERT_STREQ(proxie.scenery_name, "coast");
  const auto find = [](const char* name) -> object_entry* {
    for (std::int32_t i = 0; i < world.land.object_count; ++i) {
      if (std::strcmp(world.land.objects[i].name, name) == 0) return &world.land.objects[i];
    }
    return nullptr;
  };
  object_entry* runway = find("runway_asphalt.jpg");
  object_entry* windsock = find("windsock.x");
  object_entry* blink = find("[Blink]");
  object_entry* red_row = find("[PathRed]");
  ASSERT_TRUE(runway && windsock && blink && red_row);
  ASSERT_NE(runway->frame, nullptr) << "the first update builds the objects around the camera";
  EXPECT_EQ(runway->frame->parent, world.land.visuals_frame);
  ASSERT_NE(windsock->frame, nullptr);
  EXPECT_EQ(windsock->frame->parent, world.land.objects_frame);
  EXPECT_TRUE(windsock->frame->wind_sway);
  ASSERT_NE(blink->frame, nullptr);
  EXPECT_EQ(blink->frame->parent, world.land.transps_frame);
  EXPECT_EQ(red_row->frame, nullptr) << "lights only at night";
  EXPECT_EQ(runway->companion, nullptr);
  EXPECT_GT(world.land.locations.count, 2) << "the coast's places";
  EXPECT_GT(world.land.manifest.count, 2);
  EXPECT_EQ(world.land.cargo.count, 1);
  EXPECT_TRUE(fs::exists(folder.path() / "scenery" / "coast" / "auto_objects.txt"))
      << "made at the first load";

  // Far away: released.
  proxie.set_position(147.70, 12.22, 400.0f);
  ASSERT_STREQ(proxie.scenery_name, "coast");
  EXPECT_EQ(runway->frame, nullptr);
  EXPECT_EQ(windsock->frame, nullptr);

  // Back at nightfall: the lights come with the rebuild.
  proxie.set_position(147.5892, 12.1196, 400.0f);
  EXPECT_NE(runway->frame, nullptr);
  EXPECT_EQ(red_row->frame, nullptr);
  proxie.night = 1;
  world.land.update();
  EXPECT_NE(red_row->frame, nullptr);
  EXPECT_NE(runway->companion, nullptr) << "the runway's edge lights";
  proxie.night = 0;

  // The harbour's fire, the town's smoke and the hills' thermal, each built on arrival.
  const struct {
    const char* name;
    std::int32_t kind;
  } effects[] = {{"[Fire]", kind_smoke}, {"[Smoke]", kind_smoke}, {"[Thermal]", kind_thermal}};
  for (const auto& effect : effects) {
    SCOPED_TRACE(effect.name);
    const object_entry* e = find(effect.name);
    ASSERT_NE(e, nullptr);
    double lon = 0.0, lat = 0.0;
    world.land.grid_to_geo(e->x, e->z, lon, lat);
    proxie.set_position(lon, lat, 400.0f);
    ASSERT_NE(e->frame, nullptr);
    EXPECT_EQ(e->frame->kind, effect.kind);
    EXPECT_EQ(e->frame->parent, world.land.transps_frame);
  }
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
