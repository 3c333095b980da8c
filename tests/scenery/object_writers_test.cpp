// The object-list writers: live objects mapped back to their lines and read again, the
// designer's selection, the names each kind is written under, the automatic list's rewrite
// and the refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "app/d3d_app.h"
#include "scene/scene_proxie.h"
#include "scenery/scenery_text.h"
#include "objects_fixture.h"

namespace {

using namespace scenery_test;

// Objects are read from list lines, given frames by create_objects and written by one of the
// land's writers; the test then reads the file back or compares its lines. Two tests leave this
// path: one asks frame_to_entry for a single line without a file, and the automatic list is
// rewritten without frames being made. The selection consists of a flag on each frame and a count
// in proxie, and a test has to change both together. entry_lines leaves out comments by the
// reader's own rule on the first byte.
class ObjectWriters : public object_scene_test {
 protected:
  // Runs after a failed assertion too, so a selection left behind cannot limit what the writers
  // save in the next test.
  void TearDown() override {
    proxie.selection_count = 0;
    object_scene_test::TearDown();
  }
  // The entry lines of a written list.
  std::vector<std::string> entry_lines(const std::string& list) const {
    std::vector<std::string> out;
    std::string text = folder.read("scenery/s/" + list);
    std::size_t at = 0;
    while (at < text.size()) {
      std::size_t end = text.find('\n', at);
      // A last line without a newline runs to the end of the text; at then passes the size and the
      // loop ends.
      if (end == std::string::npos) end = text.size();
      const std::string l = text.substr(at, end - at);
      // The cast matters where char is signed: a byte such as 0xC8 would be negative and its line
      // taken for a comment.
      if (!l.empty() && static_cast<unsigned char>(l[0]) >= 'A') out.push_back(l);
      at = end + 1;
    }
    return out;
  }
};

TEST_F(ObjectWriters, SavedObjectsReadBackAsTheyWereWithinTheFormatsPrecision) {
  for (const char* f : {"house.x", "patch_taxi.jpg", "road_asphalt.jpg", "tree_array.dds"}) {
    file(f);
  }
  // The two offsets differ in size and sign, so swapped or mirrored axes would show.
  const float x = centre + 40.0f, z = centre - 25.0f;
  read(line("house.x", x, z, 5.0f, 0.7f, 2.0f, 3.0f, 4.0f) + line("[Light]", x, z, 2.0f, 50.0f) +
       line("[Blink]", x, z, 6.0f, 4.0f, 255.0f, 0.0f, 0.0f) +
       line("patch_taxi.jpg", x, z, 0.0f, 0.3f, 2.0f, 1.0f, 3.0f) +
       line("road_asphalt.jpg", x, z, 0.0f, 0.2f, 10.0f, 100.0f, 0.1f) +
       line("tree_array.dds", x, z, 0.0f, 20.0f, 3.0f, 5.0f, 40.0f));
  // Copied before saving because the table is cleared below. The 6 is the number of lines just
  // read and must follow them.
  const std::vector<object_entry> before(world.land.objects, world.land.objects + 6);
  world.land.create_objects();  // by day: the light stays in the table only
  ASSERT_TRUE(world.land.save_objects());
  // The frames are released while the entries that point to them are still in the table.
  world.land.release_object_frames();
  world.land.clear_objects();
  ASSERT_TRUE(world.land.load_object_list("objects.txt", 0, 0.0f));
  ASSERT_EQ(world.land.object_count, 6);
  std::map<std::string, object_entry> after;
  // Entries are matched by name, so the writer may order its lines freely. This needs the six
  // names to be distinct.
  for (int i = 0; i < 6; ++i) after[entry(i).name] = entry(i);
  for (const object_entry& e : before) {
    SCOPED_TRACE(e.name);
    ASSERT_EQ(after.count(e.name), 1u);
    const object_entry& a = after[e.name];
    // One step in the sixth decimal of a degree is about 0.11 m on the ground.
    EXPECT_NEAR(a.x, e.x, 0.12f) << "six decimals of a degree";
    EXPECT_NEAR(a.z, e.z, 0.12f);
    const float tolerance = 2e-3f;  // a road's visual is laid a little off its ground
    EXPECT_NEAR(a.y, e.y, tolerance);
    EXPECT_NEAR(a.p1, e.p1, 1e-4f);
    EXPECT_NEAR(a.p2, e.p2, 1e-4f);
    EXPECT_NEAR(a.p3, e.p3, 1e-4f);
    EXPECT_NEAR(a.p4, e.p4, 1e-4f);
  }
}

TEST_F(ObjectWriters, WithASelectionOnlySelectedObjectsGoToAbsAndRelLists) {
  file("house.x");
  std::string list;
  for (int i = 0; i < 10; ++i) list += line("house.x", centre + 10.0f * i, centre);
  read(list);
  world.land.create_objects();
  // Three of the ten houses are selected, in the frames' flags and in the count alike.
  for (int i = 0; i < 3; ++i) entry(i).frame->selected = 1;
  proxie.selection_count = 3;
  ASSERT_TRUE(world.land.save_objects_geo("picked.txt"));
  ASSERT_TRUE(world.land.save_objects_relative("picked.txt"));
  ASSERT_TRUE(world.land.save_objects());
  // The two list writers put abs_ or rel_ before the given name and save the three selected
  // houses. save_objects ignores the selection and writes all ten.
  EXPECT_EQ(entry_lines("abs_picked.txt").size(), 3u);
  EXPECT_EQ(entry_lines("rel_picked.txt").size(), 3u);
  EXPECT_EQ(entry_lines("objects.txt").size(), 10u);
  EXPECT_NE(folder.read("scenery/s/rel_picked.txt")
                .find("// User objects saved in meters relative to camera\n// Original position = "),
            std::string::npos);
  // Relative lines hold metres from the camera: the first house stands at the camera's point,
  // as far as the list's six decimals of a degree place it.
  const std::string first_line = entry_lines("rel_picked.txt")[0];
  token_reader first(first_line);
  EXPECT_EQ(first.next(), "house.x");
  EXPECT_NEAR(leading_float(first.next()), 0.0f, 0.12f);
  EXPECT_NEAR(leading_float(first.next()), 0.0f, 0.12f);

  // The designer's selection emptied.
  for (int i = 0; i < 3; ++i) entry(i).frame->selected = 0;
  proxie.selection_count = 0;
  ASSERT_TRUE(world.land.save_objects_geo("all.txt"));
  EXPECT_EQ(entry_lines("abs_all.txt").size(), 10u) << "without a selection, all";
}

TEST_F(ObjectWriters, EachKindIsWrittenUnderItsListName) {
  // name to d describe the entry that is read; written is the name expected from its frame.
  struct kind_case {
    std::string name;
    float y, a, b, c, d;
    std::string written;
    float written_y;  // NaN: not read back (light rows lie on the ground, centred)
  };
  const float on_ground = std::nanf("");
  // A [Decal] takes its written name from its colour: 255, 255, 255 gives [DecalWhite] and 0, 0,
  // 255 gives [DecalBlue]. The endings _n and _b are dropped from the house names, but group_b.x
  // keeps its own.
  const kind_case cases[] = {
      {"[PathRed]", 1.0f, 0.0f, 10.0f, 100.0f, 2.0f, "[PathRed]", on_ground},
      {"[PathVASI]", 1.0f, 0.0f, 10.0f, 100.0f, 2.0f, "[PathVASI]", on_ground},
      {"[Decal]", 2.0f, 3.0f, 255.0f, 255.0f, 255.0f, "[DecalWhite]", 2.0f},
      {"[Decal]", 2.0f, 3.0f, 0.0f, 0.0f, 255.0f, "[DecalBlue]", 2.0f},
      {"[LightArray]", 50.0f, 10.0f, 255.0f, 0.0f, 0.0f, "[LightArray]", 50.0f},
      {"[Beam]", 4.0f, 0.0f, 1.0f, 1.0f, 1.0f, "[Beam]", 4.0f},
      {"house_n.x", 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, "house.x", 0.0f},
      {"house_b.x", 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, "house.x", 0.0f},
      {"group_b.x", 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, "group_b.x", 0.0f},
      {"track_dirt.jpg", 0.5f, 0.0f, 6.0f, 80.0f, 0.0f, "track_dirt.jpg", 0.5f},
  };
  for (const char* f : {"house_n.x", "house_b.x", "group_b.x", "track_dirt.jpg"}) file(f);
  folder.write("graphics/beam.x", "not a model\n");
  // By day a light can stay in the table without a frame, which the assertion on the frame below
  // would not accept.
  proxie.night = 1;
  for (const kind_case& c : cases) {
    SCOPED_TRACE(c.name);
    world.land.release_object_frames();
    world.land.clear_objects();
    read(line(c.name, centre, centre, c.y, c.a, c.b, c.c, c.d));
    world.land.create_objects();
    ASSERT_NE(entry(0).frame, nullptr);
    object_line out;
    world.land.frame_to_entry(entry(0).frame, out);
    EXPECT_EQ(std::string(out.name), c.written);
    // NaN compares unequal even to itself, so the mark can only be found with isnan.
    if (!std::isnan(c.written_y)) {
      EXPECT_NEAR(out.y, c.written_y, 2e-3f);
    }
  }
}

TEST_F(ObjectWriters, TheAutomaticListLosesOnlyTheLinesOfRemovedEntries) {
  // Set before loading, since thinning takes place during the reading.
  proxie.objects_density = 0.5f;
  std::string list = "// generated\n";
  for (int i = 1; i <= 6; ++i) {
    // Tree 3 stands 150 m from the runway's centre, the others 450 m. The runway's p2 of 2 gives a
    // cross extent of 200.
    list += line("tree" + std::to_string(i) + ".x", centre + 150.0f + (i == 3 ? 0.0f : 300.0f),
                 centre);
  }
  folder.write("scenery/s/auto_objects.txt", list);
  folder.write("scenery/s/objects.txt", line("runway_asphalt.jpg", centre, centre, 0, 0, 2));
  world.land.load_object_lists();
  // Thinned to trees 1, 3 and 5; tree 3 stands on the runway.
  ASSERT_EQ(world.land.object_count, 4);
  // The automatic list comes first in the table, so index 1 is tree 3. Its entry is emptied but
  // keeps its slot, which is why the count is still 4.
  EXPECT_EQ(entry(1).name[0], '\0');
  ASSERT_TRUE(world.land.save_auto_objects());
  std::vector<std::string> names;
  for (const std::string& l : entry_lines("auto_objects.txt")) names.push_back(l.substr(0, 7));
  // Trees 2, 4 and 6 were thinned out and are not in the table, yet their lines must survive. Only
  // the line of tree 3 goes.
  EXPECT_EQ(names, (std::vector<std::string>{"tree1.x", "tree2.x", "tree4.x", "tree5.x",
                                             "tree6.x"}));
  EXPECT_EQ(folder.read("scenery/s/auto_objects.txt").substr(0, 13), "// generated\n");
}

TEST_F(ObjectWriters, WritersRefuseNamesLeavingTheSceneryAndScenesWithoutAGrid) {
  file("house.x");
  read(line("house.x", centre, centre));
  world.land.create_objects();
  // Writing a file here makes the subfolder exist before a list is saved into it.
  folder.write("scenery/s/town_x/keep.txt", "");
  EXPECT_TRUE(world.land.save_objects_geo("town_x\\list.txt"));
  EXPECT_EQ(folder.read("scenery/s/town_x/list.txt").empty(), false) << "no prefix with a folder";
  // One folder below the scenery is accepted; a second level or a step upwards is refused.
  EXPECT_FALSE(world.land.save_objects_geo("town_x\\deeper\\list.txt"));
  EXPECT_FALSE(world.land.save_objects_geo("..\\list.txt"));

  // Known content shows whether a refused save has touched the file: the refusal has to come
  // before the list is opened for writing.
  folder.write("scenery/s/objects.txt", "kept\n");
  proxie.scenery_grid_active = 0;
  app.clear_log();
  EXPECT_FALSE(world.land.save_objects());
  EXPECT_EQ(folder.read("scenery/s/objects.txt"), "kept\n");
  EXPECT_NE(app.log_text().find("no georeferenced scenery"), std::string::npos);
  // Set back because proxie is shared with the tests that follow.
  proxie.scenery_grid_active = 1;
}

}  // namespace
