// Sprinkles without a device: how long the point sprays live and how their start modes aim,
// the cuts and the inert kind, a spray without power, and the hull sprays' sub-steps, births,
// fading, count creep and origin shift.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "app/d3d_app.h"
#include "environment/sprinkle.h"
#include "platform/math/math.h"
#include "platform/os/random.h"
#include "scene/scene_proxie.h"

namespace {

using platform::math::vector3;

class sprinkle_test : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(app.device, nullptr);
    platform::os::seed_random(7);
    ASSERT_TRUE(create_frame(nullptr, &site, "site"));
    step(1.0f / 60.0f);
    proxie.current_x = proxie.current_z = 0.0f;
  }
  void TearDown() override {
    release_frame(&site);
    step(0.1f);
  }
  static void step(float dt) { proxie.frame_time = proxie.sim_frame_time = dt; }

  // A spray of a kind under the site (seen: `visible` as its last render left it).
  sprinkle& make(std::int32_t kind, std::int32_t count, float power, float size = 1.0f) {
    sprinkle* s = nullptr;
    EXPECT_EQ(create_sprinkle(site, &s), platform::os::s_ok);
    s->count = count;
    s->power = power;
    s->size = size;
    s->init(nullptr, kind);
    return *s;
  }
  // Frames of the site until its spray is gone (at most `limit`).
  int frames_to_death(int limit) {
    for (int frame = 1; frame <= limit; ++frame) {
      site->update();
      if (site->child_count == 0) return frame;
    }
    return -1;
  }
  static float elevation(const vector3& v) { return std::atan2(v.y, std::hypot(v.x, v.z)); }

  frame* site = nullptr;
};

TEST_F(sprinkle_test, PointSpraysFadeByTheirPowerAndDieBelowALifeOfOne) {
  const struct {
    const char* what;
    std::int32_t kind, count;
    float power;
    int frames;  // at 60 frames a second until it is dead; its parent removes it a frame later
  } cases[] = {
      {"power 25: k = 1 - 2/60", sprinkle::fire_spray, 255, 25.0f, 196},
      {"power 1: k = 1 - 10/60", sprinkle::water_spray, 255, 1.0f, 37},
      {"nothing to show: 2 a second", sprinkle::fire_spray, 0, 1.0f, 196},
      {"no power", sprinkle::fire_spray, 255, 0.0f, 1},
      {"power not a number", sprinkle::water_spray, 255, std::numeric_limits<float>::quiet_NaN(),
       1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    sprinkle& s = make(c.kind, c.count, c.power);
    s.start_burst();
    EXPECT_EQ(s.life, 768.0f);
    EXPECT_EQ(frames_to_death(400), c.frames + 1);
  }
}

TEST_F(sprinkle_test, TheCountIsCutAtTheFirstUpdateAndAnInertKindLeavesOnlyItsChildrenMoving) {
  sprinkle& s = make(sprinkle::fire_spray, 600, 25.0f);
  s.start_fountain();
  site->update();
  EXPECT_EQ(s.count, 512);

  sprinkle& inert = make(sprinkle::inert, 100, 25.0f);
  frame* child = nullptr;
  ASSERT_TRUE(create_frame(&inert, &child, "child"));
  child->set_velocity(0.0f, 6.0f, 0.0f);
  inert.start_burst();
  const vector3 before = inert.position[0];
  for (int frame = 0; frame < 60; ++frame) site->update();
  EXPECT_FALSE(inert.dead);
  EXPECT_EQ(inert.life, 768.0f) << "no fading";
  EXPECT_EQ(inert.position[0].x, before.x) << "no motion";
  EXPECT_NEAR(child->local_position().y, 6.0f, 0.01f) << "its child moves on";
}

TEST_F(sprinkle_test, StartModesAimUpwardsEverywhereOrAlongTheJet) {
  constexpr float pi = std::numbers::pi_v<float>;
  sprinkle& fountain = make(sprinkle::water_spray, 255, 25.0f);
  fountain.start_fountain();
  sprinkle& burst = make(sprinkle::fire_spray, 255, 25.0f);
  burst.start_burst();
  sprinkle& jet = make(sprinkle::fire_spray, 128, 40.0f);
  const vector3 axis = platform::math::vec3_normalize({1.0f, 1.0f, -2.0f});
  jet.start_jet(axis);
  int downwards = 0;
  for (int i = 0; i < 255; ++i) {
    const vector3 v = fountain.velocity[i];
    EXPECT_GE(v.y, 0.0f);
    // (u + 1) x 5 x sqrt(25), the horizontal part a quarter of it.
    EXPECT_LE(std::hypot(v.x, v.z), 0.25f * 50.0f + 1e-3f);
    EXPECT_LE(platform::math::length(v), 50.0f + 1e-3f);
    downwards += burst.velocity[i].y < 0.0f;
    EXPECT_EQ(burst.position[i].x, 0.0f) << "back at the origin";
  }
  EXPECT_GT(downwards, 60) << "a burst goes every way";
  for (int i = 0; i < 128; ++i) {
    const vector3 v = jet.velocity[i];
    EXPECT_LE(std::fabs(elevation(v) - elevation(axis)), 0.1f + 1e-5f);
    float turn = std::atan2(v.x, v.z) - std::atan2(axis.x, axis.z);
    if (turn > pi) turn -= 2.0f * pi;
    if (turn < -pi) turn += 2.0f * pi;
    EXPECT_LE(std::fabs(turn), 0.1f + 1e-5f);
    EXPECT_LE(platform::math::length(v), 1.2f * 40.0f + 1e-3f);
  }
  EXPECT_EQ(jet.velocity[128].x, 0.0f) << "beyond the count nothing starts";
}

// The hull through the water at 0.02 s a frame, size 1: a pair every 0.1 m. The count creeps up
// by one a sub-step while the pairs go in at the front.
TEST_F(sprinkle_test, AHullSprayThrowsAPairEverySubStepAndTheyFadeOutInTwoSeconds) {
  step(0.02f);
  const struct {
    const char* what;
    float size, speed;
    int sub_steps;  // 0: none emitted
  } cases[] = {
      {"22 m/s: int(4.4) + 1", 1.0f, 22.0f, 5},
      {"at most ten", 1.0f, 1000.0f, 10},
      {"no size: ten, each faded at once", 0.0f, 22.0f, 10},
      {"at 2 m/s none: 2.5 m/s or slower", 1.0f, 2.0f, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    sprinkle& s = make(sprinkle::bow_spray, 0, 1.0f, c.size);
    s.spread = 2.0f;
    s.emitting = 1;
    // The speed comes from the travel of the frame's last update; the third update emits.
    for (int frame = 0; frame < 3; ++frame) {
      s.set_position(0.0f, 0.0f, c.speed * 0.02f * static_cast<float>(frame));
      site->update();
    }
    EXPECT_NEAR(s.speed, c.speed, 1e-3f * c.speed);
    if (c.sub_steps == 0) {
      EXPECT_EQ(s.position[0].x, 0.0f) << "nothing born: none thrown aside";
      continue;
    }
    EXPECT_EQ(s.alpha[0], 256.0f) << "the newest pair at life_factor x fade_rate";
    EXPECT_EQ(s.alpha[1], 256.0f);
    if (c.size == 0.0f) {
      EXPECT_LE(s.count, 1) << "every older one faded at once";
      continue;
    }
    // The quiet frames before left entry 0 faded (the creep), so the first sub-step's pair
    // is counted from the second sub-step on.
    EXPECT_EQ(s.count, c.sub_steps - 1);
    EXPECT_NEAR(s.alpha[2], 256.0f - 0.02f / c.sub_steps * 128.0f, 1e-3f) << "one sub-step older";
    EXPECT_LT(s.velocity[0].x * s.velocity[1].x, 0.0f) << "thrown to both sides";
    EXPECT_NEAR(s.position[0].x - s.position[1].x, 2.0f, 1e-4f) << "the spread apart";
    // Left alone they fall and fade: 128 a second, none shows after two seconds.
    s.emitting = 0;
    for (int frame = 0; frame <= 100; ++frame) site->update();
    for (int i = 0; i < s.count; ++i) EXPECT_LT(s.alpha[i], 0.0f) << i;
  }
}

TEST_F(sprinkle_test, AQuietHullSprayCreepsOverEntriesStillShowingAndLosesThemWhenHidden) {
  step(0.02f);
  sprinkle& s = make(sprinkle::rising_spray, 0, 1.0f);
  s.update();
  EXPECT_EQ(s.count, 1) << "entry 0 shows alpha 0";
  s.update();
  EXPECT_EQ(s.count, 0) << "and has faded below 0 in the next sub-step";
  s.alpha[0] = 100.0f;
  s.alpha[1] = 100.0f;
  s.update();
  s.update();
  EXPECT_EQ(s.count, 2);
  s.visible = 0;
  s.update();
  EXPECT_EQ(s.count, 0) << "a hidden spray loses every particle";
}

TEST_F(sprinkle_test, TheOriginShiftMovesOnlyTheHullSpraysWorldPositions) {
  sprinkle& hull = make(sprinkle::bow_spray, 2, 1.0f);
  sprinkle& points = make(sprinkle::fire_spray, 2, 1.0f);
  hull.position[1] = points.position[1] = {1000.0f, 5.0f, 2000.0f};
  proxie.origin_shift[0] = 1000.0f;
  proxie.origin_shift[2] = 1000.0f;
  site->shift_origin();
  proxie.origin_shift[0] = proxie.origin_shift[2] = 0.0f;
  EXPECT_EQ(hull.position[1].x, 0.0f);
  EXPECT_EQ(hull.position[1].z, 1000.0f);
  EXPECT_EQ(points.position[1].x, 1000.0f) << "in the frame's own axes";
}

}  // namespace
