// The hit tests: the one-sided ray-triangle test, the box-with-wedge ray test, the point and
// ray pretests with their margins, and the height walk over a subtree.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/math/math.h"
#include "scene/scene_proxie.h"
#include "scene_graph/frame.h"

namespace {

namespace math = platform::math;
using math::vector3;

constexpr float half_pi = 1.57079633f;

TEST(RayTriangle, OneSidedHitsWithSignedDistances) {
  // The triangle in the plane z = 5, facing -z (its front is seen from the origin side).
  const vector3 a{0, 0, 5}, b{0, 1, 5}, c{1, 0, 5};
  const struct {
    const char* name;
    vector3 origin, direction;
    bool hit;
    float value;
  } cases[] = {
      {"ahead", {0.25f, 0.25f, 0}, {0, 0, 1}, true, -5.0f},
      {"ahead, long direction", {0.25f, 0.25f, 0}, {0, 0, 2}, true, -2.5f},
      {"behind the origin", {0.25f, 0.25f, 9}, {0, 0, 1}, true, 4.0f},
      {"back side", {0.25f, 0.25f, 10}, {0, 0, -1}, false, 0},
      {"parallel", {0.25f, 0.25f, 0}, {1, 0, 0}, false, 0},
      {"grazing a corner", {0, 0, 0}, {0, 0, 1}, true, -5.0f},
      {"grazing the long edge", {0.5f, 0.5f, 0}, {0, 0, 1}, true, -5.0f},
      {"just outside", {0.51f, 0.51f, 0}, {0, 0, 1}, false, 0},
      {"zero direction", {0.25f, 0.25f, 0}, {0, 0, 0}, false, 0},
  };
  for (const auto& k : cases) {
    float value = 123.0f;
    EXPECT_EQ(intersect_ray_triangle(k.origin, k.direction, a, b, c, value), k.hit) << k.name;
    if (k.hit) {
      EXPECT_NEAR(value, k.value, 1e-5f) << k.name;
    }
  }
  float value = 0.0f;
  EXPECT_FALSE(intersect_ray_triangle({0, 0, 0}, {0, 0, 1}, a, a, c, value)) << "degenerate";
}

// A 2 x 2 x 4 m box (z from -2 to 2) turned a quarter to the right, at (100, 0, 0).
class RayBox : public ::testing::Test {
 protected:
  void SetUp() override {
    shape.box_min = {-1.0f, -1.0f, -2.0f};
    shape.box_max = {1.0f, 1.0f, 2.0f};
    shape.radius = 3.0f;
    shape.set_rotation(half_pi, 0.0f, 0.0f);  // own +z is world +x
    shape.set_position(100.0f, 0.0f, 0.0f);
  }
  frame shape;
  frame* hit = nullptr;
  float value = 0.0f;
};

TEST_F(RayBox, ARayFromBehindHitsTheBackAndTakesItsNormal) {
  ASSERT_TRUE(shape.hit_ray_box({1, 0, 0}, {90, 0.2f, 0.1f}, hit, value));
  EXPECT_EQ(hit, &shape);
  EXPECT_NEAR(value, -8.0f, 1e-4f);                      // the back at own z = -2 is world x = 98
  EXPECT_NEAR(proxie.last_hit_normal[0], -1.0f, 1e-5f);  // own -z in world axes
  EXPECT_NEAR(proxie.last_hit_normal[1], 0.0f, 1e-5f);
  EXPECT_NEAR(proxie.last_hit_normal[2], 0.0f, 1e-5f);
}

TEST_F(RayBox, MissesFromInsideAlongTheFacesAndOutsideTheSphere) {
  const struct {
    const char* name;
    vector3 origin, direction;
  } misses[] = {
      {"from inside", {100, 0, 0}, {1, 0, 0}},
      {"vertical", {100, 10, 0}, {0, -1, 0}},
      {"pointing away", {90, 0, 0}, {-1, 0, 0}},
      {"sphere missed", {90, 0, 3.5f}, {1, 0, 0}},
  };
  for (const auto& m : misses) {
    EXPECT_FALSE(shape.hit_ray_box(m.direction, m.origin, hit, value)) << m.name;
  }
  shape.collidable = 0;
  EXPECT_FALSE(shape.hit_ray_box({1, 0, 0}, {90, 0, 0}, hit, value));
}

TEST_F(RayBox, TheWedgeFrontAndTheSidesAreHitFromOutside) {
  // From the front (own +z, world +x) towards the wedge's edge at own z = 2.
  ASSERT_TRUE(shape.hit_ray_box({-1, 0, 0}, {110, 0, 0.01f}, hit, value));
  EXPECT_NEAR(value, -8.0f, 0.02f);
  EXPECT_GT(proxie.last_hit_normal[0], 0.5f);  // facing forward and outward
  // From the right side (own +x, world -z) towards the centre.
  ASSERT_TRUE(shape.hit_ray_box({0, 0, 1}, {100, 0, -10}, hit, value));
  EXPECT_NEAR(value, -9.0f, 1e-4f);
  EXPECT_NEAR(proxie.last_hit_normal[2], -1.0f, 1e-5f);
}

// A leaf that reports a flat surface at a fixed height and counts the probes.
struct slab : frame {
  explicit slab(float top) : top_(top) {}
  void height_at(float, float, float& height, frame*& hit) override {
    ++probes;
    if (top_ > height) height = top_, hit = this;
  }
  float top_;
  int probes = 0;
};

TEST(HitPretests, BoxAndSphereComparisonsWithTheMargin) {
  frame parent;
  frame child;  // a leaf: has no geometry and never answers itself
  parent.add_child(&child);
  parent.radius = 3.0f;
  frame* hit = nullptr;
  float distance = 0.0f;
  proxie.hit_margin = 2.0f;
  frame leaf;
  EXPECT_FALSE(leaf.hit_point(0, 0, 0, hit)) << "no children";
  EXPECT_FALSE(leaf.hit_ray({0, 0, 1}, {0, 0, -5}, hit, distance));

  // The leaf cannot answer, so these only show whether the pretest passed by whether the
  // walk reached the child: give the child one child of its own that always answers.
  struct answering : frame {
    bool hit_point(float, float, float, frame*& h) override { return h = this, true; }
    bool hit_frame(frame*, frame*& h) override { return h = this, true; }
    bool hit_ray(const vector3&, const vector3&, frame*& h, float&) override {
      return h = this, true;
    }
  } always;
  parent.add_child(&always);
  EXPECT_TRUE(parent.hit_point(4.9f, 0, 0, hit));
  EXPECT_FALSE(parent.hit_point(5.0f, 0, 0, hit)) << "m = 5 exactly is outside";
  EXPECT_FALSE(parent.hit_point(0, -5.0f, 0, hit));
  proxie.hit_margin = 5.0f;  // an earlier weapon test widened it
  EXPECT_TRUE(parent.hit_point(7.9f, 0, 0, hit));
  proxie.hit_margin = 2.0f;

  EXPECT_TRUE(parent.hit_ray({0, 0, 1}, {3.0f, 0, -50}, hit, distance)) << "exactly the radius";
  EXPECT_FALSE(parent.hit_ray({0, 0, 1}, {3.01f, 0, -50}, hit, distance));
  EXPECT_TRUE(parent.hit_frame(&leaf, hit));
  parent.clear();
}

TEST(HeightWalk, EveryChildIsAskedAndTheHighestSurfaceWins) {
  frame root;
  slab low(5.0f), high(9.0f), far_away(50.0f);
  frame group;
  root.radius = 10.0f;
  group.radius = 10.0f;
  root.add_child(&low);
  root.add_child(&group);
  group.add_child(&high);
  far_away.set_position(100.0f, 0.0f, 0.0f);
  frame distant_group;
  distant_group.radius = 1.0f;
  distant_group.set_position(100.0f, 0.0f, 0.0f);
  distant_group.add_child(&far_away);
  root.add_child(&distant_group);

  float height = -1e6f;
  frame* hit = nullptr;
  root.height_at(0.5f, 0.5f, height, hit);
  EXPECT_EQ(height, 9.0f);
  EXPECT_EQ(hit, &high);
  EXPECT_EQ(low.probes, 1);
  EXPECT_EQ(far_away.probes, 0);  // its group's square lies elsewhere

  frame childless;
  float unchanged = 3.0f;
  childless.height_at(0, 0, unchanged, hit);
  EXPECT_EQ(unchanged, 3.0f);
  root.clear();
  group.clear();
  distant_group.clear();
}

}  // namespace
