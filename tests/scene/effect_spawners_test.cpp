// The service object's one-shot effects: where each starts and under which frame, the kind and
// start of each spray, the burst that is never moved to the surface, and the burning column that
// burns out. Without a device: the sprays and columns run their motion but draw nothing.
#include <gtest/gtest.h>

#include <cmath>

#include "environment/smoke.h"
#include "environment/sprinkle.h"
#include "platform/math/math.h"
#include "platform/os/random.h"
#include "scene/scene.h"
#include "scene/scene_proxie.h"
#include "scene_graph/frame.h"

namespace {

using platform::math::vector3;

// Checks where the one-shot effects start, which frame they hang under and how they are set up,
// then steps the smoke columns until they burn out. Spawners add their frame as the last child of
// the given parent, or of the land's effects root when none is given, and the tests inspect it
// there. The land has to be initialised first, since that makes the root. World and proxie are
// globals shared by all the tests, so the set-up fixes the step, wind and random seed, and the
// tear-down releases the land again.
class effect_spawners_test : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::os::seed_random(3);
    world.land.init();
    // A fixed step of 0.1 s lets a test turn a count of updates into seconds.
    proxie.frame_time = proxie.sim_frame_time = 0.1f;
    proxie.wind_x = proxie.wind_z = 0.0f;
  }
  void TearDown() override {
    world.land.release();
    // The proxie outlives the test, so a land height set here would otherwise carry over into
    // later tests.
    proxie.outside_height = -100.0f;
    proxie.wind_z = -1.0f;
  }
  // Gives the newest effect, as spawners append to the children; null when there are none.
  static frame* last_child(frame* parent) {
    return parent->child_count > 0 ? parent->children[parent->child_count - 1] : nullptr;
  }
  // Read afresh at each call, because releasing the land clears this pointer and init sets it
  // again.
  static frame* root() { return world.land.effects_frame; }
};

TEST_F(effect_spawners_test, EachSprayHasItsKindPlaceAndStart) {
  proxie.outside_height = -20.0f;  // a lake: the water at 0 is the surface
  // This frame has no parent itself, so releasing the land does not reach it and the test frees it
  // at the end.
  frame* parent = nullptr;
  ASSERT_TRUE(create_frame(nullptr, &parent, "parent"));
  struct spawned {
    const char* what;
    frame* parent;           // the frame it should be under
    sprinkle::spray_kind kind;
    std::int32_t count;
    float power, size;
    vector3 at;
  };
  // Looks at the last child alone, so it has to follow its spawn before anything else is added to
  // the same parent.
  const auto check = [&](const spawned& e) {
    SCOPED_TRACE(e.what);
    frame* f = last_child(e.parent);
    ASSERT_NE(f, nullptr);
    auto* s = dynamic_cast<sprinkle*>(f);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->kind, e.kind);
    EXPECT_EQ(s->count, e.count);
    EXPECT_FLOAT_EQ(s->power, e.power);
    EXPECT_FLOAT_EQ(s->size, e.size);
    EXPECT_EQ(s->life, sprinkle::start_life);
    const vector3 p = s->local_position();
    EXPECT_EQ(p.x, e.at.x);
    EXPECT_EQ(p.y, e.at.y);
    EXPECT_EQ(p.z, e.at.z);
  };
  // The size follows the power at 0.06 to 1: 10 gives 0.6 here, and the bursts below give 1.5 for
  // 25 and 0.12 for 2.
  proxie.spawn_sized_spray_on_surface(1.0f, 30.0f, 2.0f, nullptr, 10.0f);
  check({"sized on the lake", root(), sprinkle::fire_spray, 255, 10.0f, 0.6f, {1.0f, 0.0f, 2.0f}});
  const auto* fountain = static_cast<sprinkle*>(last_child(root()));
  for (int i = 0; i < 255; ++i) EXPECT_GE(fountain->velocity[i].y, 0.0f) << "upwards";

  proxie.spawn_spray_on_surface(4.0f, 30.0f, 5.0f, nullptr);
  check({"splash on the lake", root(), sprinkle::water_spray, 255, 25.0f, 1.5f, {4.0f, 0.0f, 5.0f}});
  proxie.outside_height = 15.0f;  // a hill
  // The higher of land and water is the surface: at -20 the splash started at 0, and with the land
  // at 15 it starts at 15. The height asked for is not used.
  proxie.spawn_spray_on_surface(4.0f, -30.0f, 5.0f, nullptr);
  check({"splash on the hill", root(), sprinkle::water_spray, 255, 25.0f, 1.5f,
         {4.0f, 15.0f, 5.0f}});
  // With a parent the position is local to that frame, so it is kept as given and not moved to the
  // surface.
  proxie.spawn_spray_on_surface(4.0f, -30.0f, 5.0f, parent);
  check({"on a frame, under the ground", parent, sprinkle::water_spray, 255, 25.0f, 1.5f,
         {4.0f, -30.0f, 5.0f}});
  proxie.spawn_burst(4.0f, -30.0f, 5.0f, nullptr, 25.0f);
  check({"a burst under the hill stays where it was asked", root(), sprinkle::fire_spray, 255,
         25.0f, 1.5f, {4.0f, -30.0f, 5.0f}});
  proxie.spawn_burst(4.0f, 300.0f, 5.0f, parent, 2.0f);
  check({"a burst in the air on a frame", parent, sprinkle::fire_spray, 255, 2.0f, 0.12f,
         {4.0f, 300.0f, 5.0f}});

  // A jet from a frame pointing east, at its world position under the effects root.
  frame* gun = nullptr;
  ASSERT_TRUE(create_frame(root(), &gun, "gun"));
  gun->set_position(10.0f, 20.0f, 30.0f);
  gun->set_direction(1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f);
  // Brings the gun's world position and direction up to date before the jet reads them.
  root()->update();
  proxie.spawn_jet_from(gun, 40.0f, 0.3f);
  check({"a jet", root(), sprinkle::fire_spray, 128, 40.0f, 0.3f, {10.0f, 20.0f, 30.0f}});
  const auto* jet = static_cast<sprinkle*>(last_child(root()));
  for (int i = 0; i < 128; ++i) EXPECT_GT(jet->velocity[i].x, 0.0f) << "along the gun";
  proxie.spawn_jet_from(nullptr, 40.0f, 0.3f);
  EXPECT_EQ(last_child(root()), jet) << "no source, no jet";

  release_frame(&parent);
}

TEST_F(effect_spawners_test, ABurningColumnAndAGreyOneBurnOutInAboutTwoMinutes) {
  proxie.outside_height = 15.0f;
  proxie.spawn_fire_smoke_on_surface(4.0f, -30.0f, 5.0f, nullptr);
  proxie.spawn_smoke_on_surface(8.0f, 100.0f, 5.0f, nullptr);
  // Exactly two children also makes the lookups below certain: the first is the fire and the last
  // the grey column.
  ASSERT_EQ(root()->child_count, 2);
  auto* fire = dynamic_cast<smoke*>(root()->children[0]);
  auto* grey = dynamic_cast<smoke*>(last_child(root()));
  ASSERT_NE(fire, nullptr);
  ASSERT_NE(grey, nullptr);
  EXPECT_STREQ(fire->name, "[Fire]");
  EXPECT_STREQ(grey->name, "[Smoke]");
  EXPECT_EQ(fire->local_position().y, 15.0f) << "on the hill";
  EXPECT_EQ(grey->local_position().y, 15.0f);
  float died = 0.0f;
  // A column removes itself from the root when it has burnt out. The limit of 1400 frames, 140 s,
  // ends the test if one never does; 125 s is frame 1250.
  for (int frame = 1; frame <= 1400 && root()->child_count > 0; ++frame) {
    root()->update();
    died = 0.1f * static_cast<float>(frame);
  }
  EXPECT_EQ(root()->child_count, 0);
  EXPECT_NEAR(died, 125.0f, 0.5f);
}

TEST_F(effect_spawners_test, NothingStartsWithoutARoot) {
  world.land.release();
  ASSERT_EQ(root(), nullptr);
  proxie.spawn_burst(0.0f, 0.0f, 0.0f, nullptr, 1.0f);
  proxie.spawn_spray_on_surface(0.0f, 0.0f, 0.0f, nullptr);
  proxie.spawn_sized_spray_on_surface(0.0f, 0.0f, 0.0f, nullptr, 1.0f);
  proxie.spawn_fire_smoke_on_surface(0.0f, 0.0f, 0.0f, nullptr);
  proxie.spawn_smoke_on_surface(0.0f, 0.0f, 0.0f, nullptr);
  // A real source frame, so that the missing root is what stops the jet; the count below shows it
  // was not hung under the source instead.
  frame gun;
  proxie.spawn_jet_from(&gun, 1.0f, 1.0f);
  EXPECT_EQ(gun.child_count, 0);
  // Puts the land back as the set-up left it, since the tear-down releases it again.
  world.land.init();
}

}  // namespace
