// Loading sceneries on a loader thread with its own device context, as the scene's loader
// runs them: the steps and their texts, the failures and the reset they leave, and textures
// kept between sceneries without rules of their own.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>

#include "app/d3d_app.h"
#include "platform/gfx/device.h"
#include "platform/gfx/resources.h"
#include "scene/scene.h"
#include "scene/scene_proxie.h"
#include "scenery_fixture.h"

namespace {

using namespace scenery_test;
namespace gfx = platform::gfx;

class Load : public land_device_test {
 protected:
  // Runs the load on a second thread, its texts only stored, as the scene's loader does.
  void load_on_thread(const char* name) {
    gfx::loader_context* context = nullptr;
    ASSERT_EQ(app.device->create_loader_context(&context), platform::os::s_ok);
    proxie.quiet = 1;
    std::thread loader([&] {
      ASSERT_TRUE(context->make_current());
      world.land.load(name);
      context->finish();
    });
    loader.join();
    proxie.quiet = 0;
    delete context;
  }
  void write_good(const std::string& name) {
    grid_spec g;
    g.title = "good_has_depth";  // the samples as written
    write_scenery(name, g, plane(8, 8, 5, 1, 1));
  }
};

TEST_F(Load, AGoodSceneryEndsWithItsMapAndIsUsableAtOnce) {
  write_good("good");
  write_image(folder, "scenery/good/map.jpg", 32, 32, [](int, int) { return 0xFF336699u; });
  app.use_bump = 1;
  load_on_thread("good");
  EXPECT_EQ(proxie.loading_text_copy(), "Loading Map Texture");
  EXPECT_STREQ(proxie.scenery_name, "good");
  EXPECT_EQ(proxie.scenery_loaded, 1);
  EXPECT_EQ(proxie.scenery_grid_active, 1);
  EXPECT_NE(proxie.map_picture, nullptr);
  EXPECT_EQ(proxie.terrain_spacing[0], world.land.spacing);
  EXPECT_EQ(proxie.terrain_spacing[1], 32.0f * world.land.spacing);
  EXPECT_EQ(proxie.terrain_spacing[2], 300.0f);
  for (float* p : {world.land.switch_check_position, world.land.arrays_position}) {
    EXPECT_EQ(p[0], 0.0f);
  }
  // Far away, so that the first update builds the objects wherever the camera stands.
  EXPECT_EQ(world.land.visible_objects_position[0], 1e6f);
  // The textures made on the loader's context read back here, shaded and opaque.
  gfx::volume_texture* v = world.land.volume_textures[0];
  ASSERT_NE(v, nullptr);
  gfx::locked_box box;
  ASSERT_EQ(v->lock_box(0, box, 0), platform::os::s_ok);
  EXPECT_EQ(*static_cast<std::uint32_t*>(box.bits), 0xFF808080u);
  v->unlock_box(0);
  float h = 0.0f;
  world.land.height_at(3.0f * world.land.spacing, 2.0f * world.land.spacing, h);
  EXPECT_FLOAT_EQ(h, 10.0f);
  // The one rule has no detail texture, and the folders no "dense.jpg".
  EXPECT_EQ(app.log_text().rfind("Could not find dense.jpg", 0), 0u) << app.log_text();
  EXPECT_EQ(app.log_text().find('\n'), app.log_text().rfind('\n')) << "one line";
}

TEST_F(Load, EachFailureIsLoggedAndLeavesNoScenery) {
  write_good("good");
  grid_spec flat;
  flat.west = flat.east = flat.south = flat.north = 0.0;
  write_grid(folder, "zero", flat, plane(8, 8, 5, 0, 0));
  folder.write("scenery/no_header/no_header.bin", sample_bytes(plane(8, 8, 5, 0, 0)));
  write_grid(folder, "no_rules", grid_spec{}, plane(8, 8, 5, 0, 0));
  const struct failure_case {
    const char* name;
    const char* log;
    const char* last_text;  // the step that failed
  } cases[] = {
      {"no_header", "Failed to load DEM file", "Loading Land Elevations"},
      {"zero", "Failed to load DEM file", "Loading Land Elevations"},
      {"no_rules", "Failed to load scenery file", "Applying Water Depth"},
      {"..", "Scenery name refused ..", ""},
      {"good\\no_header", "Scenery name refused", ""},
  };
  for (const failure_case& c : cases) {
    load_on_thread("good");
    ASSERT_EQ(proxie.scenery_loaded, 1);
    app.clear_log();
    proxie.loading_message("%s", "");
    proxie.origin_offset[0] = 500.0f, proxie.origin_offset[1] = 700.0f;
    proxie.origin_offset[2] = 900.0f;
    load_on_thread(c.name);
    EXPECT_NE(app.log_text().find(c.log), std::string::npos) << c.name << ": " << app.log_text();
    EXPECT_EQ(proxie.loading_text_copy(), c.last_text) << c.name;
    EXPECT_STREQ(proxie.scenery_name, "") << c.name;
    EXPECT_EQ(proxie.scenery_loaded, 0) << c.name;
    EXPECT_EQ(proxie.scenery_grid_active, 0) << c.name;
    EXPECT_EQ(proxie.origin_offset[0], 0.0f) << c.name;
    EXPECT_EQ(proxie.origin_offset[1], 700.0f) << c.name;
    EXPECT_EQ(proxie.origin_offset[2], 0.0f) << c.name;
    EXPECT_EQ(world.land.heights, nullptr) << c.name;
    EXPECT_EQ(world.land.volume_textures[0], nullptr) << c.name;
    EXPECT_EQ(world.land.spacing, 200.0f) << c.name;
  }
}

// Sceneries without their own rules take the shared ones; between two such, the textures,
// rules and arrays of the first stay and no rules file is read.
TEST_F(Load, SceneriesWithoutTheirOwnRulesKeepTheTextures) {
  write_good("good");
  for (const char* name : {"plain_a", "plain_b"})
    write_grid(folder, name, grid_spec{}, plane(8, 8, 5, 0, 0));
  folder.write("common/scenery.txt", rules_text(250.0f, {"0\t100\t0\t10\t1\tground.dds",
                                                         "0\t100\t0\t10\t1\tground.dds"}));
  load_on_thread("good");
  load_on_thread("plain_a");  // the first had rules of its own: rebuilt from the shared file
  ASSERT_EQ(proxie.scenery_loaded, 1);
  EXPECT_EQ(world.land.texture_count, 2);
  gfx::volume_texture* kept = world.land.volume_textures[0];
  ASSERT_NE(kept, nullptr);

  folder.write("common/scenery.txt", "not read\n");
  load_on_thread("plain_b");
  ASSERT_EQ(proxie.scenery_loaded, 1);
  EXPECT_STREQ(proxie.scenery_name, "plain_b");
  EXPECT_EQ(world.land.texture_count, 2);
  EXPECT_EQ(world.land.volume_textures[0], kept);
}

}  // namespace
