// The rigid-body step: frozen bodies, the origin shift, torques gathered children first, the
// runaway guard with bad element values, freezing of a broken body, and the globe view's gravity
// and curvature turn.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>

#include "physics_fixture.h"
#include "platform/os/random.h"

namespace {

using namespace physics_test;

TEST(body_step, a_broken_box_freezes_at_rest_once_and_then_stays_put) {
  test_surface ground;
  physics_world w(ground);
  // Breaking draws a random sink timer for each point, so the seed makes the run repeat exactly.
  platform::os::seed_random(1);
  tree box(box_tree(1000.0f, 1.5f));
  body_point::set_broken(box.get(), true);
  int frozen_frame = -1;
  // Allows 600 frames of 1/60 s, which is 10 s, and ends at the frame that freezes the box. If
  // none does, the frame stays at -1 and the assertion below fails.
  for (int i = 0; i < 600 && frozen_frame < 0; ++i) {
    w.run(box.get(), 1.0f / 60.0f);
    if (box->frozen) frozen_frame = i;
  }
  ASSERT_GE(frozen_frame, 0);
  EXPECT_EQ(std::string(proxie.status_line), "Body is frozen - box");
  EXPECT_EQ(box->touched_ground, 0);

  // Frozen, nothing moves it; a repair's unbreaking brings it back.
  const vector3 at = box->position;
  // Lifts the ground above the resting box. A body still being stepped would be pushed out of it,
  // so an unchanged height shows that the step is skipped.
  ground.ground = 3.0f;
  // Emptied so that a second freeze message would show up.
  proxie.status_line[0] = '\0';
  w.run(box.get(), 1.0f);
  EXPECT_FLOAT_EQ(box->position.y, at.y);
  EXPECT_EQ(proxie.status_line[0], '\0');
  body_point::set_broken(box.get(), false);
  w.run(box.get(), 0.5f);
  // Now that it is stepped again, the contacts feel the raised ground and push the box up by more
  // than 1 m in half a second.
  EXPECT_GT(box->position.y, at.y + 1.0f);
}

TEST(body_step, a_broken_box_in_the_air_does_not_freeze) {
  test_surface ground;
  physics_world w(ground);
  tree box(box_tree(1000.0f, 500.0f));
  // At rest in speed, the box differs from a settled one in having nothing under it. In half a
  // second it falls only about 1.2 m from 500 m.
  box->velocity = {};
  body_point::set_broken(box.get(), true);
  w.run(box.get(), 0.5f);
  EXPECT_FALSE(box->frozen);
}

TEST(body_step, an_origin_shift_gives_the_points_no_velocity_spike) {
  test_surface ground;
  physics_world w(ground);
  tree t(make_root(100.0f, 1.0f, 0.0f, 300.0f, 0.0f));
  // A child 3 m from the root, since it is the points' velocities that the shift could upset.
  body_point* arm = body_point::add_point(t.get(), 3.0f, 0.0f, 0.0f, element::frame, "arm");
  const vector3 v{20.0f, 0.0f, 0.0f};
  body_point::update_transforms(t.get(), &v);
  w.run(t.get(), 0.2f);
  const vector3 before = arm->velocity;

  // The scene's shift moves every body by whole cells and flags the frame.
  t->local.m[3][0] -= 1000.0f;
  // The flag is up for just the frame of the shift. A velocity taken from the change of position
  // would otherwise read 1000 m in 1/60 s, or 60000 m/s.
  proxie.origin_shifted = 1;
  w.run(t.get(), 1.0f / 60.0f);
  EXPECT_NEAR(arm->velocity.x, before.x, 1.0f);
  EXPECT_NEAR(arm->acceleration.x, 0.0f, 1.0f);
  proxie.origin_shifted = 0;
  // One more frame without the flag checks that the points now measure from their shifted
  // positions and not from the old ones.
  w.run(t.get(), 1.0f / 60.0f);
  EXPECT_NEAR(arm->velocity.x, before.x, 1.0f);
}

TEST(body_step, torques_of_grandchildren_reach_the_root_through_their_levers) {
  test_surface ground;
  physics_world w(ground);
  constexpr float m = 10.0f, g = 9.81f;
  tree t(make_root(100.0f, 1.0f, 0.0f, 300.0f, 0.0f));
  body_point* frame = body_point::add_point(t.get(), 1.0f, 0.0f, 0.0f, element::frame, "frame");
  body_point* weight = body_point::add_point(frame, 1.0f, 0.0f, 0.0f, element::mass, "weight");
  weight->mass = m;
  body_point::update_transforms(t.get());
  // Calls the step directly with gravity as an argument, so the weight is the one load that turns
  // the tree.
  body_point::step_point(t.get(), 0.01f, true, false, false, 0.0f, g);
  // The weight hangs 2 m out along x: its pull turns the root about -z.
  EXPECT_NEAR(t->torque.z, -2.0f * m * g, 1e-3f);
  EXPECT_NEAR(t->torque.x, 0.0f, 1e-4f);
  EXPECT_NEAR(t->force.y, -(100.0f + m) * g, 1e-3f);
  // The 98.1 N pull on a 1 m lever gives the frame -98.1 N m. The root receives that and the same
  // force on another 1 m, -196.2 in all, which works only if the frame is finished before the root
  // reads it.
  EXPECT_NEAR(frame->torque.z, -m * g, 1e-3f);
}

struct runaway_case {
  // Becomes part of the test's name, so it may hold only letters, digits and underscores, and must
  // differ from case to case.
  const char* name;
  // Damages a finished tree. It runs after update_transforms, so a case that adds a point has to
  // call that again itself.
  std::function<void(body_point* root)> spoil;
};

class body_runaway : public testing::TestWithParam<runaway_case> {};

TEST_P(body_runaway, resets_level_at_rest_above_the_surface_and_keeps_the_tree_finite) {
  test_surface ground;
  ground.ground = 40.0f;
  physics_world w(ground);
  tree t(make_root(500.0f, 2.0f, 10.0f, 42.0f, -5.0f, "kite"));
  // Tilts the body, because otherwise the level check at the end would hold even if the reset left
  // the attitude alone.
  t->local =
      math::matrix_multiply(math::matrix_rotation_yaw_pitch_roll(0.3f, 0.2f, 0.1f), t->local);
  body_point::add_point(t.get(), 0.0f, 0.0f, 2.0f, element::wing, "wing");
  body_point::add_point(t.get(), 0.0f, 1.0f, -3.0f, element::wing, "fin")->control =
      control::rudder;
  body_point::add_point(t.get(), 0.0f, -1.0f, 0.0f, element::point, "skid");
  body_point::update_transforms(t.get());
  GetParam().spoil(t.get());
  // One frame must both notice the bad state and repair it.
  w.run(t.get(), 1.0f / 60.0f);
  EXPECT_EQ(std::string(proxie.status_line), "Refresh in body calculation - kite");
  EXPECT_TRUE(tree_finite(t.get()));
  EXPECT_EQ(math::length(t->velocity), 0.0f);
  EXPECT_EQ(math::length(t->angular_velocity), 0.0f);
  EXPECT_FLOAT_EQ(t->local.m[1][1], 1.0f);  // level
  EXPECT_FLOAT_EQ(t->local.m[0][0], 1.0f);
  // The surface is at 40 m and the body starts at 42 m, so the reset has to lift it to at least 5
  // m above the surface.
  EXPECT_GE(t->position.y, 45.0f - 1e-3f);
  // A few frames later nothing that is not a number has crept back in.
  for (int i = 0; i < 10; ++i) {
    w.run(t.get(), 1.0f / 60.0f);
    EXPECT_TRUE(tree_finite(t.get()));
  }
}

// Looks at direct children only and gives null when the name is absent. The case that uses it does
// not check, so it depends on the test having added a fin.
body_point* child_named(body_point* root, const char* name) {
  for (body_point* c = root->child; c; c = c->next) {
    if (std::strcmp(c->name, name) == 0) return c;
  }
  return nullptr;
}

INSTANTIATE_TEST_SUITE_P(
    spoiled, body_runaway,
    testing::Values(runaway_case{"spin",
                                 [](body_point* r) {
                                   // At 60 frames a second, 400 rad/s is about 6.7 rad per frame,
                                   // more than a full turn.
                                   r->angular_velocity = {0.0f, 400.0f, 0.0f};
                                 }},
                    runaway_case{"speed",
                                 [](body_point* r) {
                                   r->velocity = {30000.0f, 0.0f, 0.0f};
                                 }},
                    runaway_case{"not_a_number",
                                 [](body_point* r) {
                                   // A comparison with a value that is not a number is false, so a
                                   // guard that merely asks whether the speed is above a limit
                                   // would let this one through.
                                   r->velocity.y = std::numeric_limits<float>::quiet_NaN();
                                 }},
                    runaway_case{"zero_mass", [](body_point* r) { r->mass = 0.0f; }},
                    runaway_case{"zero_inertia",
                                 [](body_point* r) {
                                   r->i_xx = r->i_yy = r->i_zz = 0.0f;
                                   // Gives the division by inertia something to divide: 1 / 0 is
                                   // infinite.
                                   r->torque = {1.0f, 1.0f, 1.0f};
                                 }},
                    runaway_case{"propeller_without_a_disc",
                                 [](body_point* r) {
                                   body_point* m = body_point::add_point(r, 0.0f, 0.0f, 3.0f,
                                                                         element::motor, "motor");
                                   // No diameter means no disc area to spread the thrust over. The
                                   // wash settings on the motor and the fin give a bad value a way
                                   // to pass from one point to another.
                                   m->prop_diam = 0.0f;
                                   m->prop_wash = 1.0f;
                                   m->engine_on = 1;
                                   m->throttle = 1.0f;
                                   m->rpm = 3000.0f;
                                   child_named(r, "fin")->prop_wash = 1.0f;
                                   body_point::update_transforms(r);
                                 }},
                    runaway_case{"gas_not_a_number",
                                 [](body_point* r) {
                                   body_point* b = body_point::add_point(
                                       r, 0.0f, 5.0f, 0.0f, element::balloon, "envelope");
                                   b->is_hot_air = 1;
                                   // Starts the bad value in a child's own state, so resetting the
                                   // root's motion alone would not keep the tree finite in the
                                   // frames that follow.
                                   b->temp_gas = std::numeric_limits<float>::quiet_NaN();
                                   b->output_rate = 0.0f;
                                   b->fuel = 0.0f;
                                   body_point::update_transforms(r);
                                 }}),
    [](const testing::TestParamInfo<runaway_case>& i) { return std::string(i.param.name); });

TEST(body_step, globe_gravity_falls_with_height_and_with_orbital_speed) {
  constexpr float r = 6366707.0f;
  const struct {
    float height, speed, expected;
  } cases[] = {
      {0.0f, 0.0f, 9.81f},
      {r, 0.0f, 9.81f / 4.0f},
      {0.0f, std::sqrt(9.81f * r), 0.0f},  // a circular orbit at the surface weighs nothing
  };
  for (const auto& c : cases) {
    body_point root;
    root.position = {0.0f, c.height, 0.0f};
    // 0.6 and 0.8 are the sides of a right triangle with hypotenuse 1, so the speed is unchanged
    // but has to be put together from both horizontal axes.
    root.velocity = {c.speed * 0.6f, 0.0f, c.speed * 0.8f};
    EXPECT_NEAR(body_point::gravity(&root), c.expected, 1e-4f) << c.height << " " << c.speed;
  }
  body_point still;
  EXPECT_EQ(body_point::gravity(&still), 9.81f);
}

TEST(body_step, the_globe_view_turns_an_eastward_path_with_latitude) {
  test_surface ground;
  physics_world w(ground);
  proxie.near_view = 0;
  for (const double latitude : {0.0, 45.0, -30.0}) {
    proxie.geo_origin[0] = 10.0;
    proxie.geo_origin[1] = latitude;
    tree t(make_root(1000.0f, 2.0f, 0.0f, 20000.0f, 0.0f));
    const vector3 east{200.0f, 0.0f, 0.0f};
    body_point::update_transforms(t.get(), &east);
    // Sets the frame time that the step uses, and the expected turn below reads the same value, so
    // it must come before both.
    w.frame(17);
    body_point::step(t.get());
    // At 45 degrees the tangent is 1, and 200 * 200 * 0.017 / 6366707 is about 1.07e-4 m/s for a
    // 0.017 s frame. South of the equator the sign flips. The 1e-7 in the check keeps a tolerance
    // at latitude 0, where the turn is zero.
    const float turn = static_cast<float>(std::tan(latitude / 57.29578)) * 200.0f * 200.0f *
                       proxie.sim_frame_time / 6366707.0f;
    EXPECT_NEAR(t->velocity.z, -turn, std::fabs(turn) * 0.01f + 1e-7f) << latitude;
  }
  // proxie outlives the test, so the origin is put back for those that run after it.
  proxie.geo_origin[0] = proxie.geo_origin[1] = 0.0;
}

}  // namespace
