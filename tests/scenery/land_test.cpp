// The land record: its state before and after the start-up, its top frames and their part in an
// origin shift, and the operations on the object table.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "scene/scene.h"
#include "scene/scene_proxie.h"
#include "scene_graph/frame.h"
#include "scene_graph/mesh.h"
#include "scenery_fixture.h"

namespace {

using namespace scenery_test;

// The land here is only constructed: init() has not run, so its table and its root frames do not
// exist, and clear(true) and reset() must both cope with null roots. world.land, which the fixture
// owns, stays out of it.
TEST_F(land_test, BeforeTheStartUpClearingAndResettingTouchNoFrames) {
  auto fresh = std::make_unique<land>();
  EXPECT_EQ(fresh->spacing, 200.0f);
  EXPECT_EQ(fresh->switch_check_position[1], 1e6f);
  EXPECT_EQ(proxie.scan_centre[0], 1e6f);
  fresh->clear(true);
  fresh->reset();
  EXPECT_EQ(fresh->object_count, 0);
  EXPECT_EQ(fresh->cols, 0);
  EXPECT_EQ(fresh->objects_frame, nullptr);
  EXPECT_EQ(proxie.terrain_spacing[0], 200.0f);
  // The second spacing is 32 times the first, 32 x 200 = 6400, the same factor a loaded grid gets.
  EXPECT_EQ(proxie.terrain_spacing[1], 6400.0f);
}

TEST_F(land_test, TheStartUpMakesTheTableAndFiveUnculledRoots) {
  // Both flags start at 1, so that the zeros checked below prove that init() cleared them and not
  // that they were never set.
  proxie.scenery_loaded = proxie.scenery_grid_active = 1;
  world.land.init();
  ASSERT_NE(world.land.objects, nullptr);
  // Looking at the last entry shows that the whole capacity was allocated and has empty names, not
  // just the first entries.
  EXPECT_EQ(world.land.objects[land::object_capacity - 1].name[0], '\0');
  const frame* roots[] = {world.land.objects_frame, world.land.transps_frame,
                          world.land.visuals_frame, world.land.effects_frame,
                          world.land.managed_frame};
  const char* names[] = {"objects_frame", "transps_frame", "visuals_frame", "effects_frame",
                         "managed_frame"};
  for (int i = 0; i < 5; ++i) {
    ASSERT_NE(roots[i], nullptr);
    EXPECT_STREQ(roots[i]->name, names[i]);
    EXPECT_EQ(roots[i]->radius, 1e6f);
    EXPECT_EQ(roots[i]->parent, nullptr);
  }
  EXPECT_EQ(proxie.objects_root(), world.land.objects_frame);
  EXPECT_EQ(proxie.scenery_loaded, 0);
  EXPECT_EQ(proxie.scenery_grid_active, 0);
  world.land.release();
  EXPECT_EQ(world.land.objects, nullptr);
  EXPECT_EQ(proxie.objects_root(), nullptr);
}

// Entries 0..2 of the table, 0 and 2 holding the same frame.
class ObjectTable : public land_test {
 protected:
  // The base must be set up first, and init() must run before the frame is made, because it
  // creates the objects_frame that serves as parent. The values 2, 3 and 4 differ so that a mesh
  // scaled along the wrong axis is noticed.
  void SetUp() override {
    land_test::SetUp();
    world.land.init();
    ASSERT_TRUE(create_frame(world.land.objects_frame, &shared, "shared"));
    for (int i = 0; i < 3; ++i) {
      object_entry& e = world.land.objects[i];
      std::snprintf(e.name, sizeof e.name, "entry%d.x", i);
      e.p2 = 2.0f, e.p3 = 3.0f, e.p4 = 4.0f;
    }
    world.land.objects[0].frame = world.land.objects[2].frame = shared;
    world.land.object_count = 3;
  }
  frame* shared = nullptr;
};

// Entries are emptied in place and not closed up, so the indices of the others and the count stay
// valid. A frame that no entry holds changes nothing.
TEST_F(ObjectTable, ForgettingAFrameEmptiesEveryEntryHoldingItAndKeepsTheCount) {
  frame other;
  world.land.forget_object(&other);
  EXPECT_STREQ(world.land.objects[0].name, "entry0.x");
  world.land.forget_object(shared);
  EXPECT_EQ(world.land.objects[0].name[0], '\0');
  EXPECT_EQ(world.land.objects[2].name[0], '\0');
  EXPECT_EQ(world.land.objects[0].frame, nullptr);
  EXPECT_STREQ(world.land.objects[1].name, "entry1.x");
  EXPECT_EQ(world.land.object_count, 3);
}

// With three entries, indices -1 and 3 lie just outside the table at either end and must be
// ignored. An entry that has a frame keeps it, and a missing file leaves the frame null without
// adding a child: the root still has only the shared one.
TEST_F(ObjectTable, AnEntryGetsItsScaledMeshOnlyWhenItHasNoneAndTheModelIsFound) {
  std::ifstream box(std::filesystem::path(KS_WORLD_DIR) / "common" / "box.x");
  std::stringstream text;
  text << box.rdbuf();
  folder.write("common/entry1.x", text.str());
  world.land.load_object_mesh(-1);
  world.land.load_object_mesh(3);
  world.land.load_object_mesh(0);  // has a frame
  EXPECT_EQ(world.land.objects[0].frame, shared);
  std::strcpy(world.land.objects[2].name, "missing.x");
  world.land.objects[2].frame = nullptr;
  world.land.load_object_mesh(2);
  EXPECT_EQ(world.land.objects[2].frame, nullptr);
  EXPECT_EQ(world.land.objects_frame->child_count, 1);

  world.land.load_object_mesh(1);
  frame* m = world.land.objects[1].frame;
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->kind, kind_mesh);
  EXPECT_EQ(m->parent, world.land.objects_frame);
  // The entry's p2, p3 and p4 end up as the x, y and z scale on the diagonal of the local matrix.
  EXPECT_FLOAT_EQ(m->local.m[0][0], 2.0f);
  EXPECT_FLOAT_EQ(m->local.m[1][1], 3.0f);
  EXPECT_FLOAT_EQ(m->local.m[2][2], 4.0f);
}

TEST_F(ObjectTable, ReleasingObjectFramesLeavesEffectsAndManagedFramesAndClearingEmptiesTheTable) {
  frame* effect = nullptr;
  frame* vehicle_part = nullptr;
  ASSERT_TRUE(create_frame(nullptr, &effect, "effect"));
  ASSERT_TRUE(create_frame(nullptr, &vehicle_part, "part"));
  // The position is set while the frame still has no parent. Attaching has to keep it, so the
  // world matrix must read 7 in z under the effects root.
  effect->set_position(5.0f, 6.0f, 7.0f);
  proxie.attach_to_effects_frame(effect);
  proxie.attach_to_managed_frame(vehicle_part);
  EXPECT_EQ(effect->parent, world.land.effects_frame);
  EXPECT_FLOAT_EQ(effect->world.m[3][2], 7.0f) << "in place";
  EXPECT_EQ(vehicle_part->parent, world.land.managed_frame);

  // Entries 0 and 2 share one frame, so the release meets the same pointer twice. It empties the
  // objects root and the entries' pointers but keeps names and count, which is what allows the
  // objects to be built again; clear_objects() then drops the entries themselves.
  world.land.release_object_frames();
  EXPECT_EQ(world.land.objects_frame->child_count, 0);
  EXPECT_EQ(world.land.objects[0].frame, nullptr);
  EXPECT_EQ(world.land.object_count, 3);
  EXPECT_EQ(world.land.effects_frame->child_count, 1);
  EXPECT_EQ(world.land.managed_frame->child_count, 1);

  world.land.clear_objects();
  EXPECT_EQ(world.land.object_count, 0);
  EXPECT_EQ(world.land.objects[1].name[0], '\0');
}

TEST_F(ObjectTable, AnOriginShiftMovesEveryRootsChildrenAndNotTheRoots) {
  frame* effect = nullptr;
  ASSERT_TRUE(create_frame(world.land.effects_frame, &effect, "effect"));
  effect->set_position(1500.0f, 0.0f, 0.0f);
  shared->set_position(0.0f, 0.0f, -800.0f);
  // The shift is subtracted from each position: 1500 - 1000 = 500 in x, and -800 - (-1000) = 200
  // in z. The roots must stay at zero, or their children would be moved twice.
  proxie.shift_world_origin(1000.0f, 0.0f, -1000.0f);
  EXPECT_FLOAT_EQ(effect->world.m[3][0], 500.0f);
  EXPECT_FLOAT_EQ(shared->world.m[3][2], 200.0f);
  EXPECT_FLOAT_EQ(world.land.objects_frame->world.m[3][0], 0.0f);
}

}  // namespace
