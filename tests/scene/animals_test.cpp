// The scene's animals: a table of at most 63 that keeps every animal it adds, drawn or not;
// removal moves the last animal into the slot, and the frame step removes the flagged ones and
// updates the others, the moved one from the next frame on.
#include <gtest/gtest.h>

#include <string>

#include "app/d3d_app.h"
#include "environment/animal.h"
#include "scene/scene.h"
#include "scene/scene_proxie.h"
#include "scene_graph/frame.h"
#include "support/temp_folder.h"

namespace {

class scene_animals : public ::testing::Test {
 protected:
  void SetUp() override {
    folder.write("animals/gull/animal.cfg", "8 [min_vel] 8 [max_vel] 100000 [rmax]");
    world.camera.set_position(0.0f, 2.0f, 0.0f);
    world.camera.publish();
    proxie.frame_time = 0.1f;
    app.paused = 0;
  }
  void TearDown() override {
    world.remove_all_animals();
    app.paused = 0;
    app.clear_log();
  }
  test_support::temp_folder folder;
};

TEST_F(scene_animals, TheTableKeepsSixtyThreeWhetherTheyLoadOrNot) {
  for (int i = 0; i < 64; ++i) world.add_animal(i % 2 ? "gull" : "../gull");
  EXPECT_EQ(world.animal_count, 63);
  EXPECT_EQ(world.animals[63], nullptr);
  EXPECT_STREQ(world.animals[1]->name, "gull");
  EXPECT_STREQ(world.animals[0]->name, "") << "refused, yet in its slot";
  world.remove_all_animals();
  EXPECT_EQ(world.animal_count, 0);
  for (const animal* a : world.animals) EXPECT_EQ(a, nullptr);
}

TEST_F(scene_animals, RemovingMovesTheLastIntoTheSlotAndItWaitsAFrame) {
  for (const char* name : {"gull", "gull", "gull"}) world.add_animal(name);
  animal* second = world.animals[1];
  animal* third = world.animals[2];
  world.remove_animal(3);
  world.remove_animal(-1);
  EXPECT_EQ(world.animal_count, 3);

  world.animals[0]->remove = true;
  const platform::math::vector3 second_at = second->frame->world_position();
  const platform::math::vector3 third_at = third->frame->world_position();
  world.step_animals();
  ASSERT_EQ(world.animal_count, 2);
  EXPECT_EQ(world.animals[0], third);
  EXPECT_EQ(world.animals[1], second);
  EXPECT_EQ(world.animals[2], nullptr);
  EXPECT_NE(second->frame->world_position().z, second_at.z) << "flew on";
  EXPECT_EQ(third->frame->world_position().z, third_at.z) << "moved into the slot: next frame";
  world.step_animals();
  EXPECT_NE(third->frame->world_position().z, third_at.z);

  // Paused, nothing moves and nothing goes.
  app.paused = 1;
  third->remove = true;
  const platform::math::vector3 held = second->frame->world_position();
  world.step_animals();
  EXPECT_EQ(world.animal_count, 2);
  EXPECT_EQ(second->frame->world_position().z, held.z);

  world.remove_animal(0);
  EXPECT_EQ(world.animal_count, 1);
  EXPECT_EQ(world.animals[0], second);
}

}  // namespace
