// World matrices through the tree, the transform setters, bounds and radius of subtrees, and
// the visibility rules of render, cull and the view test.
#include <gtest/gtest.h>

#include <cmath>

#include "app/d3d_app.h"
#include "platform/math/math.h"
#include "scene/scene_proxie.h"
#include "scene_graph/frame.h"

namespace {

namespace math = platform::math;
using math::vector3;

// Quarter turn in radians, used both as a rotation angle and as the 90 degree field of view of the
// test camera.
constexpr float half_pi = 1.57079633f;

// The absolute tolerance of 1e-4 absorbs the rounding of sine and cosine. The label tells apart
// several checks in one test or table row.
void expect_vector(const vector3& v, float x, float y, float z, const char* what = "") {
  EXPECT_NEAR(v.x, x, 1e-4f) << what;
  EXPECT_NEAR(v.y, y, 1e-4f) << what;
  EXPECT_NEAR(v.z, z, 1e-4f) << what;
}

// Both children sit 10 along the parent's +x, which the turn maps to world -z, so each lands at
// (100, 0, 0) + (0, 0, -10). The flag must not alter the position; it only keeps the parent's
// rotation out of the child's axes.
TEST(FrameTransforms, PositionOnlyChildMovesWithTheParentButKeepsItsOrientation) {
  frame parent, plain, position_only;
  parent.set_rotation(half_pi, 0.0f, 0.0f);  // a quarter turn: local +x points to world -z
  parent.set_position(100.0f, 0.0f, 0.0f);
  for (frame* c : {&plain, &position_only}) {
    c->set_position(10.0f, 0.0f, 0.0f);
    parent.add_child(c);
  }
  position_only.position_only = 1;
  // The flag is a plain field written after add_child has placed the child, so the worlds have to
  // be derived again before they are read.
  parent.update_world();
  expect_vector(matrix_position(plain.world), 100.0f, 0.0f, -10.0f, "plain");
  expect_vector(matrix_position(position_only.world), 100.0f, 0.0f, -10.0f, "position only");
  expect_vector(matrix_right(plain.world), 0.0f, 0.0f, -1.0f, "plain turns");
  expect_vector(matrix_right(position_only.world), 1.0f, 0.0f, 0.0f, "position only keeps");
}

TEST(FrameTransforms, AnInactiveFrameKeepsItsWorldAndThatOfItsSubtree) {
  frame parent, child;
  parent.add_child(&child);
  child.set_position(1.0f, 0.0f, 0.0f);
  parent.active = 0;
  // The setter still stores the local position while the frame is inactive; only the derivation of
  // worlds stops here. That is why the later update gives the child 50 + 1 = 51 without a second
  // set_position.
  parent.set_position(50.0f, 0.0f, 0.0f);
  EXPECT_EQ(parent.world.m[3][0], 0.0f);
  EXPECT_EQ(child.world.m[3][0], 1.0f);
  parent.active = 1;
  parent.update_world();
  EXPECT_EQ(child.world.m[3][0], 51.0f);
  child.detach();
}

TEST(FrameTransforms, SetDirectionBuildsAnOrthonormalBasisWithDefaultsForZeroVectors) {
  // A zero direction falls back to +z and a zero or parallel up to +y. Right is up x forward: in
  // the last row up normalises to (0.707, 0.707, 0), and its cross product with (0, 0, 1) gives
  // (0.707, -0.707, 0).
  const struct {
    vector3 direction, up, right_expected, up_expected, forward_expected;
  } cases[] = {
      {{}, {}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
      {{0, 0, 5}, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},  // up along the view
      {{1, 0, 0}, {0, 3, 0}, {0, 0, -1}, {0, 1, 0}, {1, 0, 0}},
      {{0, 0, 1}, {1, 1, 0}, {0.7071068f, -0.7071068f, 0}, {0.7071068f, 0.7071068f, 0}, {0, 0, 1}},
  };
  for (const auto& c : cases) {
    frame f;
    // A non-zero position shows that set_direction rewrites just the three axes and leaves the
    // translation row alone.
    f.set_position(1.0f, 2.0f, 3.0f);
    f.set_direction(c.direction.x, c.direction.y, c.direction.z, c.up.x, c.up.y, c.up.z);
    const vector3 r = c.right_expected, u = c.up_expected, fw = c.forward_expected;
    expect_vector(matrix_right(f.local), r.x, r.y, r.z, "right");
    expect_vector(matrix_up(f.local), u.x, u.y, u.z, "up");
    expect_vector(matrix_forward(f.local), fw.x, fw.y, fw.z, "forward");
    expect_vector(f.local_position(), 1.0f, 2.0f, 3.0f, "position kept");
  }
}

TEST(FrameTransforms, RotationSettersKeepTheScaleOfAScaledFrame) {
  frame f;
  f.set_scale(2.0f, 3.0f, 4.0f);
  f.set_position(5.0f, 0.0f, 0.0f);
  f.set_rotation(half_pi, 0.0f, 0.0f);
  EXPECT_NEAR(math::length(matrix_right(f.local)), 2.0f, 1e-5f);
  EXPECT_NEAR(math::length(matrix_forward(f.local)), 4.0f, 1e-5f);
  // This one vector carries both facts: the quarter turn points forward at +x, and its length is
  // still the z scale of 4. A setter that wrote a pure rotation would give (1, 0, 0).
  expect_vector(matrix_forward(f.local), 4.0f, 0.0f, 0.0f);
  expect_vector(f.local_position(), 5.0f, 0.0f, 0.0f);
  f.reset();
  EXPECT_FALSE(f.scaled);
  EXPECT_EQ(f.local.m[0][0], 1.0f);
}

TEST(FrameTransforms, MovesAlongOwnAxesAndLookAtTurnsTowardsTheTarget) {
  frame f, target, parent, child;
  f.set_rotation(half_pi, 0.0f, 0.0f);
  f.move_local(0.0f, 0.0f, 2.0f);  // forward is now world +x
  expect_vector(f.local_position(), 2.0f, 0.0f, 0.0f);

  // The frame now stands at (2, 0, 0), so the target lies straight along +z, a quarter turn back
  // from where it faces.
  target.set_position(2.0f, 0.0f, 10.0f);
  f.look_at(&target);
  expect_vector(matrix_forward(f.world), 0.0f, 0.0f, 1.0f);

  // Under a moved parent the world axes face the target and the local follows from them.
  parent.set_position(0.0f, 0.0f, -10.0f);
  parent.set_rotation(1.0f, 0.0f, 0.0f);
  parent.add_child(&child);
  child.look_at(&target);
  const vector3 eye = child.world_position();
  // The child sits on the parent's origin (0, 0, -10), so the wanted direction is (2, 0, 20)
  // normalised, about (0.0995, 0, 0.995). If look_at wrote that direction straight into the local
  // matrix, the parent's turn of 1 radian would be added on top.
  const vector3 want = math::vec3_normalize(target.world_position() - eye);
  const vector3 got = matrix_forward(child.world);
  expect_vector(got, want.x, want.y, want.z);
  child.detach();
}

TEST(FrameTransforms, WorldToLocalUsesTheLazilyRecomputedInverse) {
  frame f;
  f.set_position(10.0f, 0.0f, 0.0f);
  vector3 p{12.0f, 1.0f, 0.0f};
  // The point is converted in place: (12, 1, 0) less the frame's position (10, 0, 0) is (2, 1, 0).
  // This first use also computes the inverse and clears the stale flag.
  f.world_to_local(p);
  expect_vector(p, 2.0f, 1.0f, 0.0f);
  EXPECT_FALSE(f.inverse_stale);
  // A move only marks the inverse stale. The next conversion has to rebuild it, or the new origin
  // (10, 5, 0) would map to (0, 5, 0) instead of zero.
  f.move_by(0.0f, 5.0f, 0.0f);
  EXPECT_TRUE(f.inverse_stale);
  p = {10.0f, 5.0f, 0.0f};
  f.world_to_local(p);
  expect_vector(p, 0.0f, 0.0f, 0.0f);
}

TEST(FrameBounds, BoxesAreInTheParentsAxesAbsoluteOrRelative) {
  frame f, child;
  f.own_box_min = {-1.0f, -1.0f, -1.0f};
  f.own_box_max = {1.0f, 1.0f, 1.0f};
  f.set_position(10.0f, 0.0f, 0.0f);
  child.own_box_min = {0.0f, 0.0f, 0.0f};
  child.own_box_max = {1.0f, 1.0f, 1.0f};
  child.set_position(0.0f, 4.0f, 0.0f);
  f.add_child(&child);

  // Absolute bounds include the frame's own position: x runs from 10 - 1 to 10 + 1. The child's
  // unit box starts at y = 4, which lifts the top to 5. The relative form below leaves out the 10
  // but still includes the child.
  f.compute_bounds(false);
  expect_vector(f.box_min, 9.0f, -1.0f, -1.0f, "absolute min");
  expect_vector(f.box_max, 11.0f, 5.0f, 1.0f, "absolute max");
  f.compute_bounds(true);
  expect_vector(f.box_min, -1.0f, -1.0f, -1.0f, "relative min");
  expect_vector(f.box_max, 1.0f, 5.0f, 1.0f, "relative max");

  // Without a box the frame reports zero corners, even though its child still has a box of its
  // own.
  f.has_box = 0;
  f.compute_bounds(true);
  expect_vector(f.box_min, 0.0f, 0.0f, 0.0f, "no box");
  expect_vector(f.box_max, 0.0f, 0.0f, 0.0f, "no box");
  child.detach();
}

TEST(FrameBounds, RadiusScalesWithTheLongestAxisAndCoversTheChildren) {
  frame f;
  f.own_radius = 3.0f;
  f.set_scale(2.0f, 1.0f, 1.0f);
  f.compute_radius();
  EXPECT_FLOAT_EQ(f.radius, 6.0f);

  frame child;
  child.own_radius = 1.0f;
  child.set_position(0.0f, 4.0f, 0.0f);
  f.add_child(&child);
  f.compute_radius();
  // The child's reach of 5 exceeds the frame's own 3, so it decides the radius. The scale applies
  // after that choice, because the child lies in the scaled space.
  EXPECT_FLOAT_EQ(f.radius, 10.0f);  // (4 + 1) x 2
  child.detach();
}

// A camera at the origin looking down +z with a 90 degree view.
class Visibility : public ::testing::Test {
 protected:
  void SetUp() override {
    // The camera is global state, and the lines below point it at members of this fixture.
    // TearDown has to put the saved pointers back before those matrices are destroyed.
    saved_ = proxie.current_camera;
    world_ = math::matrix_identity();
    view_ = math::matrix_identity();
    // With a 90 degree view and an aspect of 1, the view is as wide to each side as the depth: at
    // z = 100 it spans x from -100 to 100.
    projection_ = math::matrix_perspective_fov_lh(half_pi, 1.0f, 1.0f, 1000.0f);
    proxie.current_camera.world = &world_;
    proxie.current_camera.view = &view_;
    proxie.current_camera.projection = &projection_;
    proxie.current_camera.fov = &fov_;
    proxie.objects_max = 5000.0f;
    app.no_cull = 0;
  }
  void TearDown() override {
    proxie.current_camera = saved_;
    app.no_cull = 0;
  }
  camera_view_pointers saved_;
  math::matrix world_, view_, projection_;
  // The view cone test compares this with a plain ratio. It is independent of the projection's
  // angle above.
  float fov_ = 0.5f;
};

TEST_F(Visibility, RenderAndCullFollowTheDistanceRules) {
  // Distances count to the near side of the sphere: 6000 - 1001 = 4999 lies within 5000. A minimum
  // of 60 hides a frame at 50 from render but not from cull. The no_cull row would fail on its
  // minimum, its distance and its hidden parent, yet stays visible in both.
  const struct {
    const char* name;
    float distance, radius, min_distance, max_distance, objects_max;
    bool parent_visible, no_cull, render_visible, cull_visible;
  } cases[] = {
      {"near", 100, 0, -1, 1e6f, 5000, true, false, true, true},
      {"beyond objects_max", 6000, 0, -1, 1e6f, 5000, true, false, false, false},
      {"radius reaches in", 6000, 1001, -1, 1e6f, 5000, true, false, true, true},
      {"beyond its own limit", 300, 0, -1, 200, 5000, true, false, false, false},
      {"nearer than min (render only)", 50, 0, 60, 1e6f, 5000, true, false, false, true},
      {"parent hidden", 100, 0, -1, 1e6f, 5000, false, false, false, false},
      {"no_cull", 9000, 0, 60, 1e6f, 5000, false, true, true, true},
  };
  for (const auto& c : cases) {
    frame parent, f;
    parent.set_position(0.0f, 0.0f, c.distance);
    parent.add_child(&f);
    // A limit of 1 hides the parent at distance 100, and the child must follow although its own
    // limits would allow it. The very low minimum keeps the parent from being hidden for being too
    // near.
    parent.max_distance = c.parent_visible ? 1e6f : 1.0f;
    parent.min_distance = -1e9f;
    parent.radius = f.radius = c.radius;
    f.min_distance = c.min_distance;
    f.max_distance = c.max_distance;
    proxie.objects_max = c.objects_max;
    app.no_cull = c.no_cull;
    parent.render();
    EXPECT_FLOAT_EQ(f.camera_distance, c.distance) << c.name;
    EXPECT_EQ(static_cast<bool>(f.visible), c.render_visible) << c.name << " render";
    // Cull runs on the frames render has just marked and decides visibility afresh: the row nearer
    // than its minimum goes from hidden back to visible.
    parent.cull();
    EXPECT_EQ(static_cast<bool>(f.visible), c.cull_visible) << c.name << " cull";
    f.detach();
  }
}

TEST_F(Visibility, TheViewTestKeepsNearSpheresAndCutsWhatLiesOutside) {
  // At (105, 0, 100) the centre is 5 / sqrt(2), about 3.5, outside the side plane, more than its
  // radius of 3. The sphere alone would be cut, so this row and the one at z = -8 depend on the
  // extra margin.
  const struct {
    const char* name;
    vector3 position;
    float radius;
    bool in_view;
  } cases[] = {
      {"ahead", {0, 0, 100}, 1, true},
      {"behind but the camera is inside the margin", {0, 0, -8}, 1, true},
      {"behind", {0, 0, -100}, 1, false},
      {"far to the side", {300, 0, 100}, 1, false},
      {"to the side within the margin", {105, 0, 100}, 3, true},
      {"above the view", {0, 300, 100}, 1, false},
  };
  for (const auto& c : cases) {
    frame f;
    f.set_position(c.position.x, c.position.y, c.position.z);
    f.radius = c.radius;
    f.cull_view();
    EXPECT_EQ(f.in_view(), c.in_view) << c.name;
    EXPECT_EQ(static_cast<bool>(f.visible), c.in_view) << c.name;
  }
  app.no_cull = 1;
  frame behind;
  // The same place is rejected in the table above, so only no_cull can keep this frame in view.
  behind.set_position(0.0f, 0.0f, -100.0f);
  behind.cull_view();
  EXPECT_TRUE(behind.in_view());
}

TEST_F(Visibility, TheViewConeComparesTheOffAxisRatioWithTheFieldOfView) {
  EXPECT_TRUE(in_view_cone(0.0f, 0.0f, 10.0f));
  EXPECT_TRUE(in_view_cone(4.9f, 0.0f, 10.0f));   // 0.49 < 0.5
  EXPECT_FALSE(in_view_cone(5.1f, 0.0f, 10.0f));  // 0.51
  // Off-axis distance over depth is 0 in both of these calls, which the ratio test alone would
  // accept. Depth is therefore checked too: points behind the camera or almost at it are outside.
  EXPECT_FALSE(in_view_cone(0.0f, 0.0f, 0.005f));
  EXPECT_FALSE(in_view_cone(0.0f, 0.0f, -10.0f));
}

}  // namespace
