// Automatic objects: tile lists stamped onto the texture tiles of the grid at the first load,
// scaled by the tile size they were made at, and textures that bring no tile list.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/d3d_app.h"
#include "scene/scene.h"
#include "scene/scene_proxie.h"
#include "scenery/scenery_text.h"
#include "scenery_fixture.h"

namespace {

using namespace scenery_test;

// A scenery of 100 columns and 40 rows: one row of tiles, whose origins lie at columns 0, 32
// and 64.
class AutoObjects : public land_device_test {
 protected:
  // The scenery is written but not loaded, so each test can add its tile lists or rules first. The
  // ground is flat at 10 m, and full density lets every record through.
  void SetUp() override {
    land_device_test::SetUp();
    world.land.init();
    grid_spec g;
    g.rows = 40;
    g.cols = 100;
    g.east = 10.025;
    write_scenery("s", g, plane(40, 100, 10, 0, 0));
    proxie.objects_density = 1.0f;
  }
  // The density lives in the shared proxie and would carry over into later tests if it were not
  // put back.
  void TearDown() override {
    proxie.objects_density = 0.5f;
    land_device_test::TearDown();
  }
  struct written {
    std::string name;
    double lon, lat;
    float v[5];
  };
  // Parses the generated list back into records, in file order, so tests can address lines by tile
  // and record.
  std::vector<written> generated() const {
    std::vector<written> out;
    const std::string text = folder.read("scenery/s/auto_objects.txt");
    std::size_t at = 0;
    while (at < text.size()) {
      std::size_t end = text.find('\n', at);
      if (end == std::string::npos) end = text.size();
      const std::string l = text.substr(at, end - at);
      // Moved on before any line is skipped, or a comment line would be read forever.
      at = end + 1;
      // Drops empty lines and those starting below 'A', such as the "//" comments. The unsigned
      // cast keeps bytes above 127 from turning negative and being dropped too.
      if (l.empty() || static_cast<unsigned char>(l[0]) < 'A') continue;
      token_reader t(l);
      written w;
      w.name = t.next();
      w.lon = std::stod(std::string(t.next()));
      w.lat = std::stod(std::string(t.next()));
      for (float& v : w.v) v = leading_float(t.next());
      out.push_back(w);
    }
    return out;
  }
  // The tile size the land's terrain uses, known once a grid is loaded.
  static float tile_size() { return 32.0f * world.land.spacing; }
};

TEST_F(AutoObjects, TheFirstLoadStampsEachRecordOnEveryTileOfItsTexture) {
  folder.write("scenery/s/ground.txt",
               "// a tile list\ntree.x 0.5 0.5 1 0.25 2 2 2\nbush.x 0.99 0.01 0 0 1 1 1\n");
  world.land.load("s");
  ASSERT_EQ(proxie.scenery_loaded, 1);
  ASSERT_EQ(world.land.cols, 100);
  const std::vector<written> lines = generated();
  // Only whole tiles are stamped: 64 + 32 = 96 fits in 100 columns, while a tile starting at 96
  // would not, nor one at row 32 of 40. Three tiles times two records make 6 lines.
  ASSERT_EQ(lines.size(), 6u) << "three tiles along x, one along z";
  for (int tile = 0; tile < 3; ++tile) {
    // Lines go tile by tile with the records in list order, so the tree of each tile has an even
    // index.
    const written& w = lines[2 * tile];
    EXPECT_EQ(w.name, "tree.x");
    double lon = 0.0, lat = 0.0;
    world.land.grid_to_geo((32.0f * tile + 16.0f) * world.land.spacing,
                           16.0f * world.land.spacing, lon, lat);
    EXPECT_NEAR(w.lon, lon, 2e-6) << "16 cells into the tile";
    EXPECT_NEAR(w.lat, lat, 2e-6);
    EXPECT_FLOAT_EQ(w.v[1], 0.25f);
  }
  EXPECT_NE(folder.read("scenery/s/auto_objects.txt").find("// Automatic objects for ground.dds"),
            std::string::npos);
  // Read as an automatic list.
  ASSERT_EQ(world.land.object_count, 6);
  EXPECT_EQ(world.land.objects[0].automatic, 1);
}

TEST_F(AutoObjects, RecordsFollowTheTileSizeTheyWereMadeAtUnlessItIsWithinOnePercent) {
  world.land.load("s");  // the tile size; no tile list yet
  const float t = tile_size();
  struct size_case {
    float saved;
    float factor;
  };
  // A list made at half the present tile size is scaled by 2. At 0.995 of it the ratio is about
  // 1.005, within the one percent, and the values stay as written.
  for (const size_case c : {size_case{t / 2.0f, 2.0f}, size_case{t * 0.995f, 1.0f}}) {
    char list[512];
    std::snprintf(list, sizeof list,
                  "// Original tile size = %g\ntree_array.dds 0.5 0.5 0 10 2 3 50\n"
                  "patch_x.jpg 0.5 0.5 4 0.5 1 2 3\nhouse.x 0.5 0.5 1 0.5 2 2 2\n",
                  static_cast<double>(c.saved));
    folder.write("scenery/s/ground.txt", list);
    world.land.generate_auto_objects("auto_objects.txt");
    const std::vector<written> lines = generated();
    ASSERT_EQ(lines.size(), 9u);
    const float f = c.factor;
    SCOPED_TRACE(f);
    // y, a, b, c, d of each kind.
    const float array_values[5] = {0.0f, 10.0f * f, 2.0f, 3.0f, 50.0f * f};
    const float patch_values[5] = {4.0f, 0.5f, 1.0f * f, 2.0f * f, 3.0f * f};
    const float house_values[5] = {1.0f, 0.5f, 2.0f, 2.0f, 2.0f};
    for (int k = 0; k < 5; ++k) {
      EXPECT_NEAR(lines[0].v[k], array_values[k], 1e-4f);
      EXPECT_NEAR(lines[1].v[k], patch_values[k], 1e-4f);
      EXPECT_NEAR(lines[2].v[k], house_values[k], 1e-4f);
    }
  }
}

TEST_F(AutoObjects, TexturesWithoutAListOrADotAddNothing) {
  // The rule names its texture "plain", without an extension. A matching plain.txt is present, so
  // the missing dot alone has to keep its record out.
  folder.write("scenery/s/scenery.txt",
               rules_text(300.0f, {"-10000\t10000\t0\t1000\t1\tplain"}));
  folder.write("scenery/s/plain.txt", "tree.x 0.5 0.5 0 0 1 1 1\n");
  world.land.load("s");
  EXPECT_EQ(folder.read("scenery/s/auto_objects.txt"), "") << "no header either";
  EXPECT_EQ(world.land.object_count, 0);
}

}  // namespace
