// The scenery's places and cargo: locations and titles read, added and rewritten, the cargo
// manifest from its two files, cargo items added at the camera, removed and saved.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "app/d3d_app.h"
#include "scene/scene_proxie.h"
#include "objects_fixture.h"

namespace {

using namespace scenery_test;

using Places = object_scene_test;

// The tests write the scenery's text files, load them or call the land's add and remove methods,
// and then compare both the tables in memory and the text on disk. Loading can itself rewrite
// locations.txt, because runways in the object list add locations of their own. Cargo ties two
// tables together: each item holds the index of its entry in the object table, so removing an item
// must leave the other entries where they are.
TEST_F(Places, ALocationAtZeroZeroEndsTheReadingAndKeepsTheFile) {
  // The third line ends the reading, so the valid fourth line never reaches the table, and a file
  // written from the table would lack it.
  const std::string text =
      "10.001000   0.002000   1.000\n10.003000   0.004000   2.000\n0 0 0\n10.005 0.006 3\n";
  folder.write("scenery/s/locations.txt", text);
  folder.write("scenery/s/objects.txt", line("runway_asphalt.jpg", centre, centre));
  world.land.load("s");
  EXPECT_EQ(world.land.locations.count, 3) << "two read, one from the runway";
  EXPECT_FLOAT_EQ(world.land.locations.records[1].heading, 2.0f);
  EXPECT_EQ(folder.read("scenery/s/locations.txt"), text) << "not rewritten: lines would be lost";
}

TEST_F(Places, TheLoadWritesTheRunwaysLocationsBack) {
  folder.write("scenery/s/locations.txt", "10.001000   0.002000   1.000\n");
  folder.write("scenery/s/objects.txt", line("runway_asphalt.jpg", centre, centre, 0, 0.5f));
  world.land.load("s");
  ASSERT_EQ(world.land.locations.count, 2);
  const location_record& r = world.land.locations.records[1];
  EXPECT_NEAR(r.heading, 0.5f + 1.5707964f, 1e-6f);
  char runway[128];
  // The location's heading is the runway's 0.5 plus a quarter turn, 2.0708, written with three
  // decimals as 2.071.
  std::snprintf(runway, sizeof runway, "%8.6f   %8.6f   2.071\n", r.longitude, r.latitude);
  EXPECT_EQ(folder.read("scenery/s/locations.txt"), "10.001000   0.002000   1.000\n" +
                                                        std::string(runway));
}

TEST_F(Places, AddedPlacesAppendOnceAndOnlyOnAGeoreferencedScenery) {
  folder.write("scenery/s/locations.txt", "");
  EXPECT_TRUE(world.land.add_location(10.004, 0.005, 1.25f));
  EXPECT_FALSE(world.land.add_location(10.00405, 0.00505, 0.0f)) << "within 0.0001 degrees";
  EXPECT_EQ(folder.read("scenery/s/locations.txt"), "10.004000   0.005000   1.250\n");
  // Titles keep at most 39 characters, in the table and in the file alike.
  const std::string long_title(60, 't');
  EXPECT_TRUE(world.land.add_title(10.004, 0.005, long_title.c_str()));
  EXPECT_FALSE(world.land.add_title(10.004, 0.005, "again"));
  EXPECT_EQ(std::string(world.land.titles.texts[0]), std::string(39, 't'));
  EXPECT_EQ(folder.read("scenery/s/titles.txt"), "10.004000   0.005000   " + std::string(39, 't') +
                                                     "\n");

  // After the reset there is no georeferenced scenery, so the return value alone does not tell
  // whether a place was stored.
  world.land.reset();
  const std::int32_t held = world.land.locations.count;
  EXPECT_TRUE(world.land.add_location(20.0, 20.0, 0.0f)) << "true, and nothing stored";
  EXPECT_EQ(world.land.locations.count, held);
}

TEST_F(Places, TitlesSkipTheirLeadingBlanksAndStopAtABadNumber) {
  // Blanks, the tab and the byte 0x85 before the second title are skipped, and its carriage return
  // is not kept. The line without numbers ends the reading, so "Lost" is not stored.
  folder.write("scenery/s/titles.txt",
               "10.001 0.001 Harbour\n10.002 0.002 \t  \x85Old Town\r\n10.003 0.003 " +
                   std::string(60, 'x') + "\nnot a number\n10.004 0.004 Lost\n");
  world.land.load_locations();
  ASSERT_EQ(world.land.titles.count, 3);
  EXPECT_STREQ(world.land.titles.texts[0], "Harbour");
  EXPECT_STREQ(world.land.titles.texts[1], "Old Town");
  EXPECT_EQ(std::string(world.land.titles.texts[2]), std::string(39, 'x'));
}

TEST_F(Places, TheManifestReadsBothFilesInOrderUpToABadWeight) {
  // A record takes two lines, name with weight and then description. Text after the number, as in
  // "500 kg", does no harm.
  folder.write("common/manifest.txt", "crate.x 500 kg\nA wooden crate\nbarrel.x 200\nA barrel\n");
  folder.write("scenery/s/manifest.txt",
               "crate.x 900\nThe scenery's crate\nnet.x heavy\nA net\nbox.x 10\nA box\n");
  world.land.load_manifest();
  // The records are crate.x 500, barrel.x 200 and crate.x 900. The bad weight of net.x ends the
  // reading, so box.x is missing too.
  ASSERT_EQ(world.land.manifest.count, 3);
  // The result counts from 1, and 0 means not found. Of two equal names the first wins.
  EXPECT_EQ(world.land.find_manifest_name("crate.x"), 1) << "the common record first";
  EXPECT_EQ(world.land.find_manifest_name("barrel.x"), 2);
  EXPECT_EQ(world.land.find_manifest_name("net.x"), 0) << "its weight is not a number";
  EXPECT_EQ(world.land.find_manifest_name("Crate.x"), 0) << "exact names";
  EXPECT_STREQ(world.land.manifest.descriptions[0], "A wooden crate");
  EXPECT_FLOAT_EQ(world.land.manifest.weights[2], 900.0f);
}

TEST_F(Places, CargoItemsAreAddedAtTheCameraRemovedAndSaved) {
  file("crate.x");
  file("box.x");
  world.land.add_cargo("crate");  // no ".x"
  EXPECT_EQ(world.land.cargo.count, 0);
  world.land.add_cargo("missing.x");
  EXPECT_EQ(world.land.cargo.count, 0);
  for (const char* name : {"crate.x", "box.x", "crate.x"}) world.land.add_cargo(name);
  ASSERT_EQ(world.land.cargo.count, 3);
  const object_entry& first = entry(world.land.cargo.objects[0]);
  float ground = 0.0f;
  world.land.height_at(centre, centre, ground);
  // The camera is at 100 and the ground at 10, so the entry's height is 90 while its frame stands
  // at 100.
  EXPECT_NEAR(first.y, 100.0f - ground, 1e-3f) << "the height above the ground";
  ASSERT_NE(first.frame, nullptr);
  EXPECT_NEAR(first.frame->world_position().y, 100.0f, 1e-3f);

  world.land.remove_cargo(0);
  ASSERT_EQ(world.land.cargo.count, 2);
  EXPECT_STREQ(world.land.cargo.names[0], "box.x") << "the former item 1";
  // The items move up by one, but the object entries do not: entry 0 is emptied in place, so index
  // 1 still leads to the box.
  EXPECT_EQ(world.land.cargo.objects[0], 1);
  EXPECT_EQ(entry(0).name[0], '\0');
  EXPECT_EQ(entry(0).frame, nullptr);
  // An index beyond the last item changes nothing.
  world.land.remove_cargo(5);
  EXPECT_EQ(world.land.cargo.count, 2);

  // An item whose entry was emptied elsewhere keeps its name in the file.
  world.land.forget_object(entry(1).frame);
  ASSERT_TRUE(world.land.save_cargo());
  world.land.release_object_frames();
  world.land.clear_objects();
  // clear_objects comes before this so that load_cargo starts with both tables empty and its first
  // item becomes entry 0.
  world.land.cargo = {};
  world.land.load_cargo();
  ASSERT_EQ(world.land.cargo.count, 2);
  EXPECT_STREQ(world.land.cargo.names[0], "box.x");
  EXPECT_STREQ(world.land.cargo.names[1], "crate.x");
  EXPECT_NEAR(entry(0).x, centre, 0.12f) << "six decimals of a degree";
  EXPECT_NEAR(entry(0).y, 100.0f - ground, 1e-3f);
}

}  // namespace
