// Reading object lists into the land's object table: the line grammar, geographic and relative
// positions through includes, the depth and nesting limits, thinning of automatic lists, the
// runway, place and light records, and the lists of subfolders.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/d3d_app.h"
#include "scene/scene.h"
#include "scene/scene_proxie.h"
#include "scenery_fixture.h"

namespace {

using namespace scenery_test;

// Each test writes small list files into scenery "s", reads them with load_object_list and
// compares the object table, or the runway, location and light records that the reading leaves
// behind. SetUp has the scenery loaded and one grid position worked out before a test body runs,
// and at_place puts entries on that same point, so a case differs only in what it is about. A body
// that counts the entries of several readings calls clear_objects between them. The density and
// the log outlive a single reading, so tests set or clear them before the call they check.
constexpr double lon = 10.005, lat = 0.005;  // inside the test grid

// A georeferenced scenery "s" whose ground lies below sea level.
class ObjectLists : public land_device_test {
 protected:
  void SetUp() override {
    land_device_test::SetUp();
    world.land.init();
    // The files have to exist before load reads them. The level of -50 gives the imported-scenery
    // test a negative ground to lift entries out of.
    write_scenery("s", grid_spec{}, plane(8, 8, -50, 0, 0));
    world.land.load("s");
    // A fatal failure in SetUp makes gtest skip the test body, so no test runs on a land without
    // its grid.
    ASSERT_EQ(proxie.scenery_loaded, 1);
    // Goes through float, as the entries' own longitude and latitude do, so gx and gz can be
    // compared with an entry's x and z by EXPECT_FLOAT_EQ.
    world.land.geo_to_grid(static_cast<float>(lon), static_cast<float>(lat), gx, gz);
  }
  void write_list(const std::string& name, const std::string& text) {
    folder.write("scenery/s/" + name, text);
  }
  // Gives copies in table order, so a comparison also checks the order of reading. An entry
  // emptied in place would show up as an empty string.
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (std::int32_t i = 0; i < world.land.object_count; ++i) {
      out.emplace_back(world.land.objects[i].name);
    }
    return out;
  }
  const object_entry& entry(std::int32_t i) const { return world.land.objects[i]; }
  float gx = 0.0f, gz = 0.0f;
};

// The fields after the name are longitude, latitude, height and p1 to p4. The position repeats lon
// and lat as text and must change with them. For an include line the same values mean no turn and
// scale 1.
std::string at_place(const std::string& name) {
  return name + "\t10.005\t0.005\t0\t0\t1\t1\t1\n";
}

TEST_F(ObjectLists, LinesAreCommentsOrEntriesByTheirFirstByte) {
  struct grammar_case {
    const char* what;
    std::string text;
    std::vector<std::string> names;
  };
  // 307 characters before the newline, well over the limit of 255.
  const std::string long_line = "long.x " + std::string(300, '1') + "\n";
  // The first case shows that the first byte is compared unsigned with 'A' (0x41): '1', '/', '#'
  // and a space lie below it, while '_' (0x5F) and 0xC8 lie above. A bracket anywhere keeps the
  // case, as in Tree[1].DDS. An overlong name costs only its own line (40 + 2 characters refused,
  // 35 + 2 kept), but an overlong line or a zero byte also costs everything after it.
  const grammar_case cases[] = {
      {"comments start below 'A'",
       "1 digit\n// slash\n# hash\n\n _space\n" + at_place("\xC8ntry") + at_place("_under"),
       {"\xC8ntry", "_under"}},
      {"file names are lower-cased, keywords keep their case",
       at_place("House.X") + at_place("[Fire]") + at_place("Tree[1].DDS"),
       {"house.x", "[Fire]", "Tree[1].DDS"}},
      {"a line over 255 ends the file", at_place("a.x") + long_line + at_place("b.x"), {"a.x"}},
      {"a zero byte ends the file", at_place("a.x") + std::string(1, '\0') + at_place("b.x"),
       {"a.x"}},
      {"a last line without newline is read", "a.x 10.005 0.005 0 0 1 1 1", {"a.x"}},
      {"a name over 39 characters is refused",
       at_place(std::string(40, 'n') + ".x") + at_place(std::string(35, 'n') + ".x"),
       {std::string(35, 'n') + ".x"}},
  };
  for (const grammar_case& c : cases) {
    world.land.clear_objects();
    write_list("objects.txt", c.text);
    // The result is true even where the reading stops early, so only the names tell how far it
    // got.
    EXPECT_TRUE(world.land.load_object_list("objects.txt", 0, 0.0f)) << c.what;
    EXPECT_EQ(names(), c.names) << c.what;
  }
}

TEST_F(ObjectLists, FireSmokeAndThermalsOutOfRangeAreRefusedWithOneLine) {
  app.clear_log();
  // In turn the bad values are p1 (1e999, too large for a float), p2, p4 and p1 again. The last
  // two lines are in range and must still be read after the refusals.
  write_list("objects.txt", "[Fire]\t10.005\t0.005\t0\t1e999\t1\t1\t1\n"
                            "[Smoke]\t10.005\t0.005\t0\t2\tnan\t100\t100\n"
                            "[Thermal]\t10.005\t0.005\t0\t0\t100\t200\tinf\n"
                            "[Thermal]\t10.005\t0.005\t0\t0\tnan\t200\t5\n"
                            "[Smoke]\t10.005\t0.005\t0\t2\t100\t100\t100\n"
                            "[Fire]\t10.005\t0.005\t0\t0\t1\t1\t1\n");
  ASSERT_TRUE(world.land.load_object_list("objects.txt", 0, 0.0f));
  EXPECT_EQ(names(), (std::vector<std::string>{"[Smoke]", "[Fire]"}));
  EXPECT_FLOAT_EQ(entry(0).p2, 100.0f);
  EXPECT_FLOAT_EQ(entry(1).p1, 0.0f) << "size 0 is kept: no puffs, no hang";
  // The whole log is compared, so four refused lines must give a single message for the list.
  EXPECT_EQ(app.log_text(), "Fire, smoke and thermal values out of range refused in objects.txt\n");
  app.clear_log();
}

TEST_F(ObjectLists, EntriesTakeTheirNumbersAndGeographicPositions) {
  // The first line ends after p3, leaving p4 without a number. The second is a bare name and still
  // makes an entry.
  write_list("objects.txt", "mast.def\t10.005\t0.005\t3\t0.5\t2\t3\nImported\n");
  ASSERT_TRUE(world.land.load_object_list("objects.txt", 0, 0.0f));
  ASSERT_EQ(world.land.object_count, 2);
  const object_entry& e = entry(0);
  EXPECT_FLOAT_EQ(e.x, gx);
  EXPECT_FLOAT_EQ(e.z, gz);
  EXPECT_FLOAT_EQ(e.longitude, static_cast<float>(lon));
  EXPECT_FLOAT_EQ(e.latitude, static_cast<float>(lat));
  EXPECT_FLOAT_EQ(e.y, 3.0f);
  EXPECT_FLOAT_EQ(e.p1, 0.5f);
  EXPECT_FLOAT_EQ(e.p2, 2.0f);
  EXPECT_FLOAT_EQ(e.p3, 3.0f);
  EXPECT_FLOAT_EQ(e.p4, 0.0f);  // a missing number reads 0
  EXPECT_EQ(e.automatic, 0);
  // Reading fills the table only; an entry gets its frame later, from create_objects.
  EXPECT_EQ(e.frame, nullptr);
  EXPECT_STREQ(entry(1).name, "imported");
}

TEST_F(ObjectLists, ImportedSceneryLiftsEntriesOutOfNegativeGroundUntilTheNextTopLevelList) {
  // The mark stands in a comment line, so the reader has to look into comments as well. On ground
  // at -50 the entry low.x with height 0 comes out at 0 - (-50) = 50.
  write_list("objects.txt", "// Imported Scenery\n" + at_place("low.x") + at_place("abs_m.txt") +
                                at_place("after.x"));
  write_list("abs_m.txt", at_place("market.x"));
  ASSERT_TRUE(world.land.load_object_list("objects.txt", 0, 0.0f));
  ASSERT_EQ(names(), (std::vector<std::string>{"low.x", "market.x", "after.x"}));
  float ground = 0.0f;
  world.land.height_at(gx, gz, ground);
  // Without negative ground there would be nothing to lift and the expectations below would prove
  // nothing.
  ASSERT_LT(ground, 0.0f);
  EXPECT_FLOAT_EQ(entry(0).y, -ground);
  EXPECT_FLOAT_EQ(entry(1).y, 0.0f);  // the include read at depth 0 clears the flag
  EXPECT_FLOAT_EQ(entry(2).y, 0.0f);
}

TEST_F(ObjectLists, RelativeIncludesTurnScaleAndMoveTheirEntriesByKind) {
  // Must equal the heading written in the include line below.
  const float A = 1.5707964f;
  write_list("objects.txt", "rel_town.txt\t10.005\t0.005\t5\t1.5707964\t2\t3\t4\n");
  write_list("rel_town.txt",
             "house.x\t1\t0\t1\t0.5\t1\t1\t1\n"
             "road_asphalt.jpg\t1\t0\t1\t0.5\t1\t1\t1\n"
             "[LightArray]\t0\t0\t1\t0.5\t1\t1\t1\n"
             "decal_sign.dds\t0\t0\t1\t0.5\t1\t1\t1\n"
             "anim_crane.x\t0\t0\t1\t0.5\t1\t1\t1\n"
             "[Light]\t0\t0\t1\t0.5\t1\t1\t1\n");
  ASSERT_TRUE(world.land.load_object_list("objects.txt", 0, 0.0f));
  struct expected {
    const char* name;
    float y, a, b, c, d;
  };
  // The include line gives height 5, heading A and scales 2, 3 and 4. For house.x the height is 5
  // + 1 * 3 = 8, the heading 0.5 - A, and p2 to p4 are multiplied by 2, 3 and 4. The other rows
  // show what each kind leaves out: a road adds A and keeps p4, a decal keeps its heading and p2,
  // anim_crane.x scales p2 alone, and the lights keep all four values.
  const expected rows[] = {
      {"house.x", 8.0f, 0.5f - A, 2.0f, 3.0f, 4.0f},
      {"road_asphalt.jpg", 8.0f, 0.5f + A, 2.0f, 3.0f, 1.0f},
      {"[LightArray]", 16.0f, 0.5f, 1.0f, 1.0f, 1.0f},
      {"decal_sign.dds", 8.0f, 0.5f, 1.0f, 3.0f, 4.0f},
      {"anim_crane.x", 8.0f, 0.5f - A, 2.0f, 1.0f, 1.0f},
      {"[Light]", 8.0f, 0.5f, 1.0f, 1.0f, 1.0f},
  };
  ASSERT_EQ(world.land.object_count, static_cast<std::int32_t>(std::size(rows)));
  // x = 1 east at heading pi/2 and scale 2: 2 m north of the include line.
  EXPECT_NEAR(entry(0).x, gx, 1e-3f);
  EXPECT_NEAR(entry(0).z, gz + 2.0f, 1e-3f);
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    const object_entry& e = entry(static_cast<std::int32_t>(i));
    const expected& r = rows[i];
    EXPECT_STREQ(e.name, r.name);
    EXPECT_FLOAT_EQ(e.y, r.y) << r.name;
    EXPECT_FLOAT_EQ(e.p1, r.a) << r.name;
    EXPECT_FLOAT_EQ(e.p2, r.b) << r.name;
    EXPECT_FLOAT_EQ(e.p3, r.c) << r.name;
    EXPECT_FLOAT_EQ(e.p4, r.d) << r.name;
  }
}

TEST_F(ObjectLists, IncludesStopAtDepthSixAndGeographicCyclesAreBounded) {
  // objects.txt includes rel_1.txt, which includes rel_2.txt, ... each holding one entry.
  write_list("objects.txt", at_place("rel_1.txt"));
  // rel_7.txt and rel_8.txt exist too, so it is the depth that stops the chain after d6.x and not
  // a file that cannot be found.
  for (int k = 1; k <= 8; ++k) {
    const std::string n = std::to_string(k);
    write_list("rel_" + n + ".txt",
               "d" + n + ".x\t0\t0\t0\t0\t1\t1\t1\nrel_" + std::to_string(k + 1) +
                   ".txt\t0\t0\t0\t0\t1\t1\t1\n");
  }
  ASSERT_TRUE(world.land.load_object_list("objects.txt", 0, 0.0f));
  EXPECT_EQ(names(), (std::vector<std::string>{"d1.x", "d2.x", "d3.x", "d4.x", "d5.x", "d6.x"}));
  // The file exists; depth 7 alone makes the call fail.
  EXPECT_FALSE(world.land.load_object_list("rel_1.txt", 7, 0.0f));
  EXPECT_FALSE(world.land.load_object_list("missing.txt", 0, 0.0f));

  world.land.clear_objects();
  // Geographic includes are read at depth 0, so the depth limit cannot end this cycle; the number
  // of reads in progress does.
  write_list("objects.txt", at_place("abs_a.txt"));
  write_list("abs_a.txt", at_place("a.x") + at_place("abs_b.txt"));
  write_list("abs_b.txt", at_place("b.x") + at_place("abs_a.txt"));
  ASSERT_TRUE(world.land.load_object_list("objects.txt", 0, 0.0f));
  // Sixteen reads in progress at most: objects.txt and fifteen of the cycle.
  EXPECT_EQ(world.land.object_count, 15);
  EXPECT_NE(app.log_text().find("nested too deep"), std::string::npos);
  // The reader is usable again after the cycle.
  world.land.clear_objects();
  write_list("objects.txt", at_place("a.x"));
  ASSERT_TRUE(world.land.load_object_list("objects.txt", 0, 0.0f));
  EXPECT_EQ(world.land.object_count, 1);
}

TEST_F(ObjectLists, AutomaticListsAreThinnedByTheDensity) {
  std::string text;
  for (int i = 0; i < 6; ++i) text += at_place("t" + std::to_string(i) + ".x");
  write_list("auto_objects.txt", text + at_place("rel_plain.txt"));
  write_list("rel_plain.txt", at_place("p.x"));
  struct density_case {
    float density;
    std::vector<std::string> names;
  };
  // Density 0.5 keeps every second entry, starting with the first. Density 0 drops all six, yet
  // the include line is still followed, so p.x is there each time.
  const density_case cases[] = {
      {0.5f, {"t0.x", "t2.x", "t4.x", "p.x"}},
      {1.0f, {"t0.x", "t1.x", "t2.x", "t3.x", "t4.x", "t5.x", "p.x"}},
      {0.0f, {"p.x"}},
  };
  for (const density_case& c : cases) {
    world.land.clear_objects();
    // Thinning happens while the list is read, so the density has to be set before the call.
    proxie.objects_density = c.density;
    ASSERT_TRUE(world.land.load_object_list("auto_objects.txt", 0, 0.0f));
    EXPECT_EQ(names(), c.names) << c.density;
    for (std::int32_t i = 0; i < world.land.object_count; ++i) {
      // The included list is not automatic: never thinned, never flagged.
      EXPECT_EQ(entry(i).automatic, entry(i).name[0] == 't' ? 1 : 0) << entry(i).name;
    }
  }
  // Back in a plain list after the automatic one.
  world.land.clear_objects();
  write_list("objects.txt", at_place("auto_objects.txt") + at_place("plain.x"));
  ASSERT_TRUE(world.land.load_object_list("objects.txt", 0, 0.0f));
  // The density is still 0 from the last case, so p.x and plain.x are what is left. The check
  // keeps the index below from becoming -1.
  ASSERT_GT(world.land.object_count, 0);
  EXPECT_STREQ(entry(world.land.object_count - 1).name, "plain.x");
  EXPECT_EQ(entry(world.land.object_count - 1).automatic, 0);
  proxie.objects_density = 0.5f;
}

TEST_F(ObjectLists, RunwaysRecordTheirPlaceOnceAndLightsTheirColour) {
  // The second line lies 0.00005 degrees from the first. It makes a runway record of its own but
  // no second location, hence three runways and two locations.
  write_list("objects.txt",
             "runway_asphalt.jpg\t10.005\t0.005\t0\t0.25\t20\t1\t1\n"
             "runway_asphalt.jpg\t10.00505\t0.00505\t0\t0.25\t20\t1\t1\n"
             "runway_grass.jpg\t10.007\t0.005\t0\t1\t5\t1\t1\n");
  ASSERT_TRUE(world.land.load_object_list("objects.txt", 0, 0.0f));
  ASSERT_EQ(world.land.runways.count, 3);
  EXPECT_FLOAT_EQ(world.land.runways.records[0].heading, 0.25f);
  // A p2 of 20 gives 2000, a hundred times the number in the list.
  EXPECT_FLOAT_EQ(world.land.runways.records[0].cross_extent, 2000.0f);
  EXPECT_NEAR(world.land.runways.records[2].longitude, 10.007f, 1e-5f);
  ASSERT_EQ(world.land.locations.count, 2);
  EXPECT_FLOAT_EQ(world.land.locations.records[0].heading, 0.25f + 1.5707964f);
  EXPECT_NEAR(world.land.locations.records[1].longitude, 10.007f, 1e-5f);

  struct light_case {
    const char* line;
    bool recorded;
    std::uint32_t colour;
  };
  // The colour is 0x7F followed by the low bytes of p2, p3 and p4: 256, 1 and 258 give 00, 01 and
  // 02. A [Decal] is recorded for green but not for pure blue. [Beam] and missing.def take fixed
  // colours whatever their numbers.
  const light_case cases[] = {
      {"[Blink]\t10.005\t0.005\t0\t0\t255\t0\t0", true, 0x7FFF0000u},
      {"[Blink]\t10.005\t0.005\t0\t0\t256\t1\t258", true, 0x7F000102u},
      {"[Decal]\t10.005\t0.005\t0\t0\t0\t255\t0", true, 0x7F00FF00u},
      {"[Decal]\t10.005\t0.005\t0\t0\t0\t0\t255", false, 0},
      {"[DecalBlue]\t10.005\t0.005\t0\t0\t0\t0\t255", false, 0},
      {"[Beam]\t10.005\t0.005\t0\t0\t1\t2\t3", true, 0x80FFFFFFu},
      {"missing.def\t10.005\t0.005\t0\t0\t1\t1\t1", true, 0x7FFFFF00u},
      {"house.x\t10.005\t0.005\t0\t0\t1\t1\t1", false, 0},
  };
  for (const light_case& c : cases) {
    world.land.clear_objects();
    write_list("objects.txt", std::string(c.line) + "\n");
    ASSERT_TRUE(world.land.load_object_list("objects.txt", 0, 0.0f));
    ASSERT_EQ(world.land.lights.count, c.recorded ? 1 : 0) << c.line;
    // With no light recorded, records[0] holds nothing that belongs to this case.
    if (!c.recorded) continue;
    EXPECT_EQ(world.land.lights.records[0].color, c.colour) << c.line;
    EXPECT_NEAR(world.land.lights.records[0].longitude, lon, 1e-5) << c.line;
    EXPECT_NEAR(world.land.lights.records[0].latitude, lat, 1e-5) << c.line;
  }
}

// The prefix "town_north\" takes 11 characters, so the name of 32 characters, short enough alone,
// grows to 43 and is refused. Keywords such as [Fire] get no prefix, and the folder without an
// underscore is not read.
TEST_F(ObjectLists, SubfoldersWithAnUnderscoreAddTheirListsWithTheFolderPrefixed) {
  folder.write("scenery/s/town_north/objects.txt",
               at_place("house.x") + at_place("[Fire]") + at_place(std::string(30, 'n') + ".x"));
  folder.write("scenery/s/plain/objects.txt", at_place("plain.x"));
  world.land.load_object_lists_in_folders("objects.txt");
  EXPECT_EQ(names(), (std::vector<std::string>{"town_north\\house.x", "[Fire]"}));
  // The scenery's name must be the same after its subfolders have been read.
  EXPECT_STREQ(proxie.scenery_name, "s");
}

}  // namespace
