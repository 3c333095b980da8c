// The built-in motions of the per-frame update (spin, velocity, slope following, ballistic fall,
// wind sway, wind vane, floating), the displacement record and the removal of dead children.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/math/math.h"
#include "platform/os/random.h"
#include "scene/scene_proxie.h"
#include "scene_graph/frame.h"

namespace {

namespace math = platform::math;
using math::vector3;

constexpr float pi = 3.14159265f;

// A flat world: ground at `ground`, sea level at `sea`, one simulated second per update.
class Motions : public ::testing::Test {
 protected:
  // The motions read their surroundings from the shared proxie, so each value they depend on is
  // pinned here. Only outside_height is saved and put back; TearDown gives the time step, tide and
  // wind fixed values instead.
  void SetUp() override {
    saved_outside_ = proxie.outside_height;
    // The expected numbers below are built on this step: a velocity of 10 moves a frame 1 unit per
    // update.
    proxie.sim_frame_time = 0.1f;
    proxie.outside_height = ground;
    proxie.tide_alt = sea;
    proxie.origin_offset[1] = 0.0f;
    proxie.origin_shifted = 0;
    proxie.wind_x = proxie.wind_z = 0.0f;
    proxie.wind_speed = 0.0f;
  }
  void TearDown() override {
    proxie.outside_height = saved_outside_;
    proxie.tide_alt = 0.0f;
    proxie.sim_frame_time = 0.1f;
    proxie.wind_speed = 1.0f;
    proxie.wind_x = 0.0f;
    proxie.wind_z = -1.0f;
  }
  static constexpr float ground = 20.0f;
  static constexpr float sea = 3.0f;
  float saved_outside_ = 0.0f;
};

// The value a sway step gives for a draw r.
float sway_step(float old, float blend, int r) {
  // A draw of 0 maps to 1 and 32767 to -1, then blends into the old value. With blend 0.05 and old
  // 0, the result stays between -0.05 and 0.05.
  return (1.0f - 2.0f * static_cast<float>(r) / 32767.0f) * blend + (1.0f - blend) * old;
}

TEST_F(Motions, SpinTurnsAboutTheFramesOwnAxisByRateTimesDt) {
  frame f;
  f.set_position(5.0f, 0.0f, 0.0f);
  // The rate is divided by the 0.1 step, so rate times step gives exactly pi / 2.
  f.set_spin(0.0f, 1.0f, 0.0f, pi / 2.0f / 0.1f);  // a quarter turn in one update
  f.update();
  EXPECT_NEAR(f.local.m[2][0], 1.0f, 1e-5f);  // forward now along +x
  EXPECT_NEAR(f.local.m[3][0], 5.0f, 1e-5f);  // turned in place
  f.set_spin(0.0f, 0.0f, 0.0f, 3.0f);         // no axis: nothing to turn about
  const math::matrix before = f.local;
  f.update();
  EXPECT_EQ(f.local.m[0][0], before.m[0][0]);
}

TEST_F(Motions, VelocityIsExpressedInTheFramesOwnAxes) {
  frame f;
  // The quarter turn carries own +z to world +x, so 10 * 0.1 shows up as 1 unit in x and none in
  // z.
  f.set_rotation(pi / 2.0f, 0.0f, 0.0f);
  f.set_velocity(0.0f, 0.0f, 10.0f);
  f.update();
  EXPECT_NEAR(f.world.m[3][0], 1.0f, 1e-5f);
  EXPECT_NEAR(f.world.m[3][2], 0.0f, 1e-5f);
}

TEST_F(Motions, FollowSlopeSitsOnTheGroundAndTheBallisticRuleDoesNotRun) {
  frame f;
  // Starting 30 units above the ground shows that the frame is placed there in one update. A
  // ballistic landing would also have set dead and cleared moving.
  f.set_position(0.0f, 50.0f, 0.0f);
  f.set_velocity(0.0f, 0.0f, 1.0f);
  f.follow_slope = 1;
  f.ballistic = 1;
  f.update();
  EXPECT_FLOAT_EQ(f.world.m[3][1], ground);
  EXPECT_FLOAT_EQ(f.world.m[1][1], 1.0f);  // flat ground: up is straight up
  EXPECT_FALSE(f.dead);
  EXPECT_TRUE(f.moving);
}

TEST_F(Motions, ABallisticFrameFallsLandsDiesAndIsDeletedByItsParent) {
  frame parent;
  frame* stone = nullptr;
  ASSERT_TRUE(create_frame(&parent, &stone, "stone"));
  stone->set_position(0.0f, ground + 10.0f, 0.0f);
  stone->set_velocity(0.0f, -0.001f, 0.0f);  // at rest, but moving so the motion runs
  stone->ballistic = 1;
  float last_vy = 0.0f;
  int updates = 0;
  // The cap ends the loop if the stone never lands.
  while (!stone->dead && updates < 1000) {
    // Read before the update, because landing zeroes the velocity.
    last_vy = stone->velocity.y;
    stone->update();
    ++updates;
  }
  ASSERT_TRUE(stone->dead);
  EXPECT_LT(last_vy, -5.0f);  // it had gathered speed
  EXPECT_FLOAT_EQ(stone->world.m[3][1], ground);
  EXPECT_FALSE(stone->moving || stone->spinning);
  EXPECT_EQ(stone->velocity.y, 0.0f);
  // The parent drops the dead child during its own update, so stone must not be used after this
  // call.
  parent.update();
  EXPECT_EQ(parent.child_count, 0);
}

TEST_F(Motions, OneFallingStepAddsGravityThenDrag) {
  frame f;
  f.set_position(0.0f, 100.0f, 0.0f);
  f.set_velocity(2.0f, 0.0f, 0.0f);
  f.spin_rate = 1.0f;
  f.ballistic = 1;
  f.update();
  // Drag per update is 0.1 * 0.1 = 0.01. Gravity goes in first, so y becomes -0.981 * 0.99 =
  // -0.97119, while x goes from 2 to 1.98.
  const float k = 0.1f * 0.1f;
  EXPECT_FLOAT_EQ(f.velocity.x, 2.0f - 2.0f * k);
  EXPECT_FLOAT_EQ(f.velocity.y, -0.981f * (1.0f - k));
  EXPECT_FLOAT_EQ(f.spin_rate, 1.0f - k);
}

TEST_F(Motions, WindSwayAndWindVaneFollowTheWindWithTheSeededRandomWalk) {
  proxie.wind_x = 3.0f;
  proxie.wind_z = 4.0f;
  proxie.wind_speed = 5.0f;
  frame sway, vane;
  sway.wind_sway = 1;
  vane.wind_vane = 1;

  platform::os::seed_random(11);
  std::vector<int> r;
  for (int i = 0; i < 5; ++i) r.push_back(platform::os::random_int());
  // Seeding again replays the five recorded draws. The sway frame takes the first three and the
  // vane the last two, so the order of the updates matters.
  platform::os::seed_random(11);

  const vector3 s0 = sway.sway;
  sway.update();
  const float sx = sway_step(s0.x, 0.05f, r[0]);
  const float sy = sway_step(s0.y, 0.05f, r[1]);
  const float sz = sway_step(s0.z, 0.05f, r[2]);
  EXPECT_FLOAT_EQ(sway.sway.x, sx);
  EXPECT_FLOAT_EQ(sway.sway.y, sy);
  EXPECT_FLOAT_EQ(sway.sway.z, sz);
  // Yaw follows wind plus sway in x and z. Pitch comes from the sway's y less 2 against the wind
  // speed; with zero sway that is -atan2(-2, 5), about 0.38.
  const math::matrix want = math::matrix_rotation_yaw_pitch_roll(
      std::atan2(3.0f + sx, 4.0f + sz), -std::atan2(sy - 2.0f, 5.0f), 0.0f);
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 3; ++col) EXPECT_NEAR(sway.local.m[row][col], want.m[row][col], 1e-5f);

  const vector3 v0 = vane.sway;
  vane.update();  // two draws: x and z
  const float vx = sway_step(v0.x, 0.05f, r[3]);
  const float vz = sway_step(v0.z, 0.05f, r[4]);
  EXPECT_FLOAT_EQ(vane.sway.y, v0.y);
  // The vane only yaws, so its forward x is the plain sine of the yaw, about 0.6 before sway, and
  // its forward y stays 0.
  EXPECT_NEAR(vane.local.m[2][0], std::sin(std::atan2(3.0f + vx, 4.0f + vz)), 1e-5f);
  EXPECT_NEAR(vane.local.m[2][1], 0.0f, 1e-6f);
}

TEST_F(Motions, WithoutWindTheSwayingFrameStandsAQuarterTurnUp) {
  frame f;
  f.wind_sway = 1;
  // With a wind speed of 0 the pitch's atan2 has a zero second argument, giving a quarter turn
  // whatever the size of the first. Yaw then rests on random sway alone, so only the vertical part
  // is checked.
  f.update();
  // pitch pi/2: the forward axis points straight down the y axis.
  EXPECT_NEAR(std::fabs(f.local.m[2][1]), 1.0f, 1e-5f);
}

TEST_F(Motions, AFloatingFrameKeepsItsBoxCentreOnTheWater) {
  frame f;
  // The box centre lies at (-2 + 4) / 2 = 1 above the frame's origin, so the origin settles at 3 -
  // 1 = 2.
  f.box_min = {0.0f, -2.0f, 0.0f};
  f.box_max = {0.0f, 4.0f, 0.0f};
  f.set_position(7.0f, -30.0f, 7.0f);
  f.float_on_water = 1;
  f.update();
  EXPECT_FLOAT_EQ(f.world.m[3][1], sea - 1.0f);
}

TEST_F(Motions, DisplacementIsKeptThroughAFrameWithAnOriginShift) {
  frame f;
  f.update();  // the first update only records the position
  EXPECT_TRUE(f.has_previous);
  f.move_by(2.0f, 0.0f, 0.0f);
  f.update();
  EXPECT_FLOAT_EQ(f.displacement.x, 2.0f);
  f.move_by(-1000.0f, 0.0f, 0.0f);  // the world moved under it
  proxie.origin_shifted = 1;
  // The shifted update keeps the old displacement but still records the new position. Otherwise
  // the next one would read -997 instead of 3.
  f.update();
  proxie.origin_shifted = 0;
  EXPECT_FLOAT_EQ(f.displacement.x, 2.0f);
  f.move_by(3.0f, 0.0f, 0.0f);
  f.update();
  EXPECT_FLOAT_EQ(f.displacement.x, 3.0f);
}

TEST_F(Motions, ADeadChildIsRemovedAndTheNextOneIsStillUpdatedInTheSamePass) {
  frame parent, keeper;
  frame* doomed = nullptr;
  ASSERT_TRUE(create_frame(&parent, &doomed, "doomed"));
  parent.add_child(&keeper);
  doomed->dead = 1;
  keeper.set_velocity(1.0f, 0.0f, 0.0f);
  // Removing doomed moves keeper into slot 0. A walk that stepped on regardless would skip it and
  // leave its x at 0 instead of 0.1.
  parent.update();
  ASSERT_EQ(parent.child_count, 1);
  EXPECT_EQ(parent.children[0], &keeper);
  EXPECT_FLOAT_EQ(keeper.world.m[3][0], 0.1f);
  // The keeper is a local, not made by create_frame, so it leaves the list before the scope ends.
  keeper.detach();
}

TEST_F(Motions, AnInactiveFrameDoesNotMove) {
  frame f;
  f.set_velocity(1.0f, 0.0f, 0.0f);
  f.active = 0;
  f.update();
  EXPECT_EQ(f.local.m[3][0], 0.0f);
}

}  // namespace
