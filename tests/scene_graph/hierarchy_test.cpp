// Hierarchies from .x frame trees: nested frames become nested child meshes whose transforms
// chain, mesh names replace frame names, a part that fails is logged and the rest kept, the
// search for named parts, and settling on the ground.
#include <gtest/gtest.h>

#include <memory>

#include "app/d3d_app.h"
#include "mesh_model_test.h"
#include "scene/scene_proxie.h"
#include "scene_graph/hierarchy.h"
#include "support/temp_folder.h"

namespace {

using namespace mesh_test;

// The offset goes in the fourth row of the matrix, the same place the tests read it from as
// world.m[3][0] to m[3][2].
std::string translation(float x, float y, float z) {
  return "FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, " + std::to_string(x) + "," +
         std::to_string(y) + "," + std::to_string(z) + ",1;; }\n";
}

// Swaps the name at the very start of the quad's text, so it relies on that text beginning with
// "Mesh quad". An empty name gives a nameless mesh.
std::string named_quad(const std::string& name) {
  std::string m = quad_mesh(false, one_material(material(1, 1, 1, 1, "")));
  return m.replace(0, std::string("Mesh quad").size(), "Mesh " + name);
}

class hierarchy_files : public ::testing::Test {
 protected:
  // A part that fails to load writes to the shared log, which must not carry over into the next
  // test.
  void TearDown() override { app.clear_log(); }
  test_support::temp_folder folder_;
};

TEST_F(hierarchy_files, FramesBecomeChainedChildMeshes) {
  std::string broken = named_quad("");
  // The nameless mesh makes the child fall back to its frame's name, "broken". The searched text
  // has to exist in the quad: if find returned npos, replace would throw.
  broken.replace(broken.find("3;0,1,2;"), 8, "3;0,1,9;");  // a face past the vertices
  folder_.write("group.x", file("Frame Base {\n" + translation(0, 2, 0) + "Frame Arm {\n" +
                                translation(3, 0, 0) + named_quad("Wheel_Left") + "}\n" +
                                "Frame Broken {\n" + broken + "}\n}\n"));
  hierarchy h;
  // The capital letter is deliberate: names are stored in lower case, as the checks on "group.x"
  // and "base" show.
  ASSERT_TRUE(h.load("Group.x"));
  EXPECT_STREQ(h.name, "group.x");
  EXPECT_STREQ(h.texture_folder, ".");
  EXPECT_FALSE(h.has_geometry());
  ASSERT_EQ(h.child_count, 1);
  mesh* base = static_cast<mesh*>(h.children[0]);
  EXPECT_STREQ(base->name, "base");
  EXPECT_EQ(base->owner, &h);
  ASSERT_EQ(base->child_count, 2);
  mesh* arm = static_cast<mesh*>(base->children[0]);
  EXPECT_STREQ(arm->name, "wheel_left");  // the mesh's own name wins
  EXPECT_TRUE(arm->has_geometry());
  // Arm adds its own 3 along x to the 2 along y that it inherits from Base.
  EXPECT_FLOAT_EQ(arm->world.m[3][0], 3.0f);
  EXPECT_FLOAT_EQ(arm->world.m[3][1], 2.0f);
  mesh* failed = static_cast<mesh*>(base->children[1]);
  EXPECT_STREQ(failed->name, "broken");
  EXPECT_FALSE(failed->has_geometry());
  EXPECT_NE(app.log_text().find("Failed to load mesh"), std::string::npos) << app.log_text();
  // The hierarchy has no geometry of its own, so a radius above zero has to come from its
  // children.
  EXPECT_GT(h.radius, 0.0f);
}

TEST_F(hierarchy_files, TopLevelMeshIsTheHierarchysOwn) {
  folder_.write("solo.x", file(named_quad("Tower")));
  hierarchy h;
  // A mesh outside any frame gives its geometry and its name to the hierarchy itself, so "tower"
  // replaces the file name.
  ASSERT_TRUE(h.load("solo.x"));
  EXPECT_TRUE(h.has_geometry());
  EXPECT_EQ(h.child_count, 0);
  EXPECT_STREQ(h.name, "tower");
}

TEST_F(hierarchy_files, UnreadableFilesFail) {
  hierarchy h;
  EXPECT_FALSE(h.load("missing.x"));
  // The text ends before the frame's closing brace. Loading fails as a whole and must not leave a
  // half-read Base behind as a child.
  folder_.write("cut.x", file("Frame Base {\n" + translation(0, 2, 0)));
  EXPECT_FALSE(h.load("cut.x"));
  EXPECT_EQ(h.child_count, 0);
}

TEST_F(hierarchy_files, FindMeshSearchesChildSubtreesInOrder) {
  hierarchy h;
  frame* plain = nullptr;
  // Created first, so it would win the search for "door" if plain frames counted.
  ASSERT_TRUE(create_frame(&h, &plain, "door_a"));  // matches but is no mesh
  mesh* first = nullptr;
  mesh* deep = nullptr;
  mesh* second = nullptr;
  ASSERT_EQ(create_mesh(&h, &first), platform::os::s_ok);
  ASSERT_EQ(create_mesh(first, &deep), platform::os::s_ok);
  ASSERT_EQ(create_mesh(&h, &second), platform::os::s_ok);
  first->set_name("body");
  deep->set_name("parts\\door_left_glass");
  second->set_name("door_left");
  struct find_case {
    const char* text;
    const char* excluded;
    mesh* found;
  };
  // The upper-case search text still matches, so case is ignored here, unlike in find_by_name.
  // Excluding "glass" skips the deep mesh and lets the search go on to the second child.
  const find_case cases[] = {
      {"DOOR", nullptr, deep},       // the first child's subtree comes first
      {"door", "glass", second},     // excluded text passes over the deep one
      {"door_a", nullptr, nullptr},  // only a plain frame matches
      {"wheel", nullptr, nullptr},
  };
  for (const find_case& c : cases) EXPECT_EQ(h.find_mesh(c.text, c.excluded), c.found) << c.text;
}

TEST_F(hierarchy_files, SettlingMovesChildrenOntoTheGround) {
  hierarchy h;
  mesh* part = nullptr;
  ASSERT_EQ(create_mesh(&h, &part), platform::os::s_ok);
  part->set_position(1.0f, 50.0f, 1.0f);
  float ground = 0.0f;
  // The hierarchy stands at the origin, so the part's local x and z of 1 are also the world point
  // to query.
  proxie.get_ground_height(1.0f, 1.0f, ground);
  // With the flag off the call must leave the part at its height of 50, which shows that the later
  // drop comes from the flag and not from the call alone.
  h.settle = 0;
  h.settle_on_ground();
  EXPECT_FLOAT_EQ(part->world.m[3][1], 50.0f);
  h.settle = 1;
  h.settle_on_ground();
  EXPECT_FLOAT_EQ(part->world.m[3][1], ground);
}

}  // namespace
