// Crew figure files (pilot%d.cfg) and the animation sets found by name in the pilot and wing
// meshes.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "scene_graph/skinned_fixture.h"
#include "scene_graph/skinned_mesh.h"
#include "vehicle_fixture.h"
#include "vehicles/crew_figure.h"

namespace {

using vehicle_test::vehicle_folder;

// Checks how a crew figure is read from its text file and how a vehicle looks up animation sets in
// its meshes. The first test walks a table of file texts: a row is written to disk, read into a
// fresh figure whose scale is 2, and judged by the row's own check. The second renames two sets
// inside a generated model text, loads it as the wing, and compares the indices and periods found;
// a model without a controller then serves as the pilot.
struct crew_case {
  const char* what;
  std::string text;
  bool ok;
  std::function<void(const crew_figure&)> check;
};

TEST_F(vehicle_folder, CrewFilesSetTheFigure) {
  const crew_case cases[] = {
      {"every key, the position scaled",
       "deckhand\r\n0.5 [x_pos] 1 [y_pos] -2 [z_pos] 0.3 [alfa] 30 [fps] 2 [fps_rpm]\r\n"
       "0 [loop0] 60 [loop1] 10 [steer0] 20 [steer1] 5 [throt0] 9 [throt1] 3 [sailb0] 7 "
       "[sailb1]\r\n"
       "1 [sails0] 2 [sails1] 4 [reefb0] 8 [reefb1] 6 [reefs0] 12 [reefs1] 2.0005 [delay]\r\n"
       "0 [auto_loop] -1 [auto_hide] 2 [scale_steer] 50 [scale_throt] 3 [scale_sailb] "
       "4 [scale_sails]\r\n",
       true,
       [](const crew_figure& c) {
         EXPECT_STREQ(c.mesh_name, "deckhand");
         EXPECT_FLOAT_EQ(c.x, 1.0f);
         EXPECT_FLOAT_EQ(c.y, 2.0f);
         EXPECT_FLOAT_EQ(c.z, -4.0f);
         EXPECT_FLOAT_EQ(c.turn, 0.3f);
         EXPECT_FLOAT_EQ(c.fps, 30.0f);
         EXPECT_FLOAT_EQ(c.fps_rpm, 2.0f);
         // A range keeps its end less its start, and the two added up: steer from 10 to 20 gives
         // 10 and 30, reefs from 6 to 12 gives 6 and 18.
         const float widths[] = {60, 10, 4, 4, 1, 4, 6};
         const float sums[] = {60, 30, 14, 10, 3, 12, 18};
         for (int r = 0; r < crew_figure::range_count; ++r) {
           EXPECT_FLOAT_EQ(c.ranges[r].width, widths[r]) << r;
           EXPECT_FLOAT_EQ(c.ranges[r].sum, sums[r]) << r;
         }
         // 2.0005 seconds ends as 2000 whole milliseconds; the half is lost.
         EXPECT_EQ(c.delay_ms, 2000);
         EXPECT_EQ(c.auto_loop, 0);
         // The file says -1, so a negative value leaves the switch off.
         EXPECT_EQ(c.auto_hide, 0);
         EXPECT_FLOAT_EQ(c.scale_steer, 2.0f);
         // Throttle's scale is read as a percentage, 50 giving 0.5; the three other scales are
         // taken as written.
         EXPECT_FLOAT_EQ(c.scale_throt, 0.5f);
         EXPECT_FLOAT_EQ(c.scale_sailb, 3.0f);
         EXPECT_FLOAT_EQ(c.scale_sails, 4.0f);
       }},
      {"a mesh name alone keeps the defaults", "helmsman", true,
       [](const crew_figure& c) {
         EXPECT_STREQ(c.mesh_name, "helmsman");
         EXPECT_FLOAT_EQ(c.fps, 25.0f);
         EXPECT_EQ(c.auto_loop + c.auto_hide, 2);
         EXPECT_FLOAT_EQ(c.scale_throt, 0.01f);
       }},
      {"unknown keys are passed over", "crew 7 [height] 3 [x_pos]", true,
       [](const crew_figure& c) { EXPECT_FLOAT_EQ(c.x, 6.0f); }},
      {"a value that is no number ends the file", "crew 1 [x_pos] tall [y_pos] 4 [z_pos]", true,
       [](const crew_figure& c) {
         EXPECT_FLOAT_EQ(c.x, 2.0f);
         EXPECT_FLOAT_EQ(c.z, 0.0f);
       }},
      {"a value without a key ends it", "crew 1 [x_pos] 2", true,
       [](const crew_figure& c) { EXPECT_FLOAT_EQ(c.x, 2.0f); }},
      {"a mesh name that leaves the folder", "..\\pilot 1 [x_pos]", false,
       [](const crew_figure& c) { EXPECT_STREQ(c.mesh_name, ""); }},
      {"an empty file", "", false, [](const crew_figure&) {}},
  };
  for (const crew_case& c : cases) {
    SCOPED_TRACE(c.what);
    write("pilot0.cfg", c.text);
    crew_figure figure;
    // Set before the read, which multiplies the position by it: z goes from -2 to -4, while the
    // turn of 0.3 stays as it is.
    figure.scale = 2.0f;
    // The letter case differs from that of the file written, so the path must be found regardless
    // of case.
    EXPECT_EQ(figure.read_cfg("vehicles\\kite\\PILOT0.cfg"), c.ok);
    // Runs after a refused read too, which is how the row that leaves the folder sees its mesh
    // name still empty.
    c.check(figure);
  }
  // Compared whole after all rows: the refused name is the one line logged, and the empty file
  // adds none.
  EXPECT_EQ(app.log_text(), "Failed to load ..\\pilot\n");
  crew_figure missing;
  EXPECT_FALSE(missing.read_cfg("vehicles\\kite\\pilot1.cfg"));
}

TEST_F(vehicle_folder, AnimationSetsAreFoundByExactName) {
  std::string strip = skinned_test::skinned_strip();
  // 17 is the length of the text searched for, so just the set's name changes and the sets keep
  // their order.
  strip.replace(strip.find("AnimationSet rest"), 17, "AnimationSet close");
  strip.replace(strip.find("AnimationSet bend"), 17, "AnimationSet pull");
  folder.write("wing.x", strip);
  folder.write("plain.x", skinned_test::skinned_strip(false));

  EXPECT_FALSE(v->find_wing_animations());  // no mesh
  ASSERT_EQ(create_CSkinnedMesh(nullptr, &v->wing_mesh), platform::os::s_ok);
  ASSERT_EQ(v->wing_mesh->load("wing.x"), platform::os::s_ok);
  // A set not found must be reset to index 0 and period 0, or this index 5 would outlive the
  // search.
  v->wing_anims[1] = {5, 9.0f};  // a stale entry for a set this mesh lacks
  ASSERT_TRUE(v->find_wing_animations());
  EXPECT_EQ(v->wing_anims[0].index, 1);  // "pull"
  EXPECT_FLOAT_EQ(v->wing_anims[0].period, static_cast<float>(v->wing_mesh->animation_period(1)));
  // Index 0 is also a real answer, as for "close" below; the period of 0 is what marks a missing
  // set.
  EXPECT_EQ(v->wing_anims[1].index, 0);  // no "left"
  EXPECT_FLOAT_EQ(v->wing_anims[1].period, 0.0f);
  EXPECT_EQ(v->wing_anims[2].index, 0);  // "close"

  ASSERT_EQ(create_CSkinnedMesh(nullptr, &v->pilot_mesh), platform::os::s_ok);
  ASSERT_EQ(v->pilot_mesh->load("plain.x"), platform::os::s_ok);
  EXPECT_FALSE(v->find_pilot_animations());  // a mesh without a controller
  release_CSkinnedMesh(&v->wing_mesh);
  release_CSkinnedMesh(&v->pilot_mesh);
}

}  // namespace
