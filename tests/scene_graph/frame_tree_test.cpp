// The frame record and its tree: defaults, growth of the child list, moving, removing and
// compacting, name search, and which frames clear and release delete.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/os/random.h"
#include "scene_graph/frame.h"

namespace {

// A frame that counts its destructions, to see which frames the tree deletes.
struct counted_frame : frame {
  // The counter belongs to the test and must outlive the frame, so tests declare it before any
  // frame that uses it.
  explicit counted_frame(int* deaths) : deaths_(deaths) {}
  // The base destructor is virtual, so a delete through a plain frame pointer is counted as well.
  ~counted_frame() override { ++*deaths_; }
  int* deaths_;
};

// Copies the pointers, so a comparison checks both which frames are children and their order.
std::vector<frame*> child_list(const frame& f) {
  return std::vector<frame*>(f.children, f.children + f.child_count);
}

TEST(FrameRecord, NewFrameHasTheDocumentedDefaultsAndDrawsThreeRandomValues) {
  platform::os::seed_random(7);
  std::vector<int> draws;
  // Four values are drawn, one more than a frame takes. After reseeding, the fourth is the
  // witness: if the constructor took two or four values, the next draw would not match it.
  for (int i = 0; i < 4; ++i) draws.push_back(platform::os::random_int());

  platform::os::seed_random(7);
  frame f;
  EXPECT_EQ(platform::os::random_int(), draws[3]);  // three values were taken
  // Maps 0 to 0.5 and 32767 to -0.5, so a larger draw gives a smaller sway.
  const auto sway_of = [](int r) { return (1.0f - 2.0f * r / 32767.0f) * 0.5f; };
  EXPECT_FLOAT_EQ(f.sway.x, sway_of(draws[0]));
  EXPECT_FLOAT_EQ(f.sway.y, sway_of(draws[1]));
  EXPECT_FLOAT_EQ(f.sway.z, sway_of(draws[2]));
  for (float s : {f.sway.x, f.sway.y, f.sway.z}) {
    EXPECT_GE(s, -0.5f);
    EXPECT_LE(s, 0.5f);
  }
  EXPECT_EQ(f.kind, kind_frame);
  EXPECT_TRUE(f.visible && f.active && f.collidable && f.has_box && f.inverse_stale);
  EXPECT_FALSE(f.owned || f.dead || f.moving);
  EXPECT_EQ(f.max_distance, 1000000.0f);
  EXPECT_EQ(f.min_distance, -1.0f);
  EXPECT_EQ(f.child_capacity, 256);
  EXPECT_EQ(f.sway_blend, 0.05f);
  EXPECT_EQ(f.local.m[0][0], 1.0f);
  EXPECT_EQ(f.world.m[3][3], 1.0f);
}

TEST(FrameTree, TheChildListGrowsBy256AndKeepsItsOrder) {
  frame parent;
  std::vector<frame*> made;
  // One child more than the initial capacity of 256 forces exactly one growth, to 512. Comparing
  // with the recorded pointers shows that the existing entries survived it in order.
  for (int i = 0; i < 257; ++i) {
    frame* c = nullptr;
    ASSERT_TRUE(create_frame(&parent, &c, "child"));
    made.push_back(c);
  }
  EXPECT_EQ(parent.child_capacity, 512);
  EXPECT_EQ(parent.child_count, 257);
  EXPECT_EQ(child_list(parent), made);
}

TEST(FrameTree, AddingAFrameWithAParentMovesItAndGivesItItsWorldMatrix) {
  frame a, b, x, y, z;
  for (frame* c : {&x, &y, &z}) a.add_child(c);
  b.set_position(10.0f, 0.0f, 0.0f);
  y.set_position(1.0f, 2.0f, 3.0f);
  // No explicit removal from the old parent is needed. The call also derives the world, 10 + 1 =
  // 11 along x, without a separate update.
  b.add_child(&y);
  EXPECT_EQ(child_list(a), (std::vector<frame*>{&x, &z}));
  EXPECT_EQ(child_list(b), (std::vector<frame*>{&y}));
  EXPECT_EQ(y.parent, &b);
  EXPECT_FLOAT_EQ(y.world.m[3][0], 11.0f);
  a.add_child(nullptr);
  EXPECT_EQ(a.child_count, 2);
}

TEST(FrameTree, RemovingCompactsInOrderAndDetachedFramesTakeTheirLocalAsWorld) {
  frame parent, a, b, c, stranger;
  parent.set_position(5.0f, 0.0f, 0.0f);
  for (frame* f : {&a, &b, &c}) parent.add_child(f);
  EXPECT_FLOAT_EQ(b.world.m[3][0], 5.0f);

  // As a child, b takes the parent's 5 along x. Once removed it has no parent to add, so its world
  // falls back to its local position of 0.
  parent.remove_child(&b);
  EXPECT_EQ(child_list(parent), (std::vector<frame*>{&a, &c}));
  EXPECT_EQ(b.parent, nullptr);
  EXPECT_FLOAT_EQ(b.world.m[3][0], 0.0f);

  parent.remove_child(&stranger);  // not a child: nothing but the compaction
  parent.remove_child(nullptr);
  EXPECT_EQ(child_list(parent), (std::vector<frame*>{&a, &c}));

  // Detaching is the same removal started from the child. The list closes up, but its capacity
  // does not shrink.
  c.detach();
  EXPECT_EQ(child_list(parent), (std::vector<frame*>{&a}));
  EXPECT_EQ(parent.child_capacity, 256);
}

TEST(FrameTree, MovingToFrontOrBackReordersWithoutDerivingWorlds) {
  frame parent, a, b, c;
  for (frame* f : {&a, &b, &c}) parent.add_child(f);
  parent.set_position(3.0f, 0.0f, 0.0f);
  c.set_position(1.0f, 0.0f, 0.0f);
  // This has to come after the last setter, which derives the world itself. Any update during the
  // moves would replace -7 with 3 + 1 = 4.
  c.world.m[3][0] = -7.0f;  // a stale world shows that no update runs
  parent.move_child_to_front(&c);
  EXPECT_EQ(child_list(parent), (std::vector<frame*>{&c, &a, &b}));
  parent.move_child_to_back(&a);
  EXPECT_EQ(child_list(parent), (std::vector<frame*>{&c, &b, &a}));
  EXPECT_EQ(c.world.m[3][0], -7.0f);
  EXPECT_EQ(c.root(), &parent);
}

TEST(FrameTree, FindByNameLooksAfterTheLastBackslashDepthFirst) {
  frame root, track, group, tank;
  root.set_name("scene");
  track.set_name("models\\tank_track.x");
  group.set_name("group");
  tank.set_name("models\\tank.x");
  // The order of these calls decides the search result: group comes before tank, so its child
  // track is met first although it lies deeper.
  root.add_child(&group);
  group.add_child(&track);
  root.add_child(&tank);

  struct search {
    const char* text;
    const char* excluded;
    frame* expected;
  };
  // The text "s\t" occurs in the full name but spans the backslash, so it finds nothing. The last
  // row shows that the search tests the starting frame itself as well as its descendants.
  const search cases[] = {
      {"tank", nullptr, &track},  // pre-order: the group's subtree comes first
      {"tank", "track", &tank},
      {"models", nullptr, nullptr},  // the folder part is never searched
      {"s\\t", nullptr, nullptr},
      {"Tank", nullptr, nullptr},  // case-sensitive
      {"sce", nullptr, &root},
  };
  for (const search& s : cases) {
    EXPECT_EQ(root.find_by_name(s.text, s.excluded), s.expected) << s.text;
  }
}

TEST(FrameTree, NamesAreCutAt127Characters) {
  frame f;
  const std::string long_name(300, 'n');
  f.set_name(long_name.c_str());
  // Reading the name as a C string also shows that the cut name is still terminated.
  EXPECT_EQ(std::string(f.name), std::string(127, 'n'));
}

TEST(FrameOwnership, ClearDeletesOwnedChildrenAndDetachesTheOthersEmptied) {
  int deaths = 0;
  frame parent;
  parent.damage = 12;
  auto* owned = new counted_frame(&deaths);
  // A frame made with new is not owned by default, unlike one from create_frame, so the flag is
  // set by hand wherever the tree is to delete it.
  owned->owned = 1;
  auto* owned_grandchild = new counted_frame(&deaths);
  owned_grandchild->owned = 1;
  owned->add_child(owned_grandchild);
  // This one lives on the stack and is not owned. Clear may empty and detach it, but deleting it
  // would be an invalid free.
  counted_frame kept(&deaths);
  auto* kept_child = new counted_frame(&deaths);
  kept_child->owned = 1;
  kept.add_child(kept_child);

  parent.add_child(owned);
  parent.add_child(&kept);
  parent.clear();

  // The kept frame is still alive here; its own destruction adds to the counter only when the test
  // ends.
  EXPECT_EQ(deaths, 3);  // the owned child, its descendant, and the kept frame's owned child
  EXPECT_EQ(parent.child_count, 0);
  EXPECT_EQ(parent.damage, 0);
  EXPECT_EQ(kept.child_count, 0);
  EXPECT_EQ(kept.parent, nullptr);
}

TEST(FrameOwnership, ReleaseDetachesClearsDeletesAndNulls) {
  frame parent;
  frame* f = nullptr;
  // A null frame is reported as false rather than treated as released.
  EXPECT_FALSE(release_frame(&f));
  ASSERT_TRUE(create_frame(&parent, &f, "x"));
  EXPECT_TRUE(f->owned);
  frame* child = nullptr;
  ASSERT_TRUE(create_frame(f, &child, "y"));
  // Takes the address of the pointer so that it can null it, leaving the caller no dangling frame.
  // The parent's list must be empty afterwards too.
  EXPECT_TRUE(release_frame(&f));
  EXPECT_EQ(f, nullptr);
  EXPECT_EQ(parent.child_count, 0);
}

}  // namespace
