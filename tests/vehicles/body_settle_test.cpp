// Whole bodies coming to rest: a box on four corners, a braked wheeled body on a slope, and a
// float in still water.
#include <gtest/gtest.h>

#include <cmath>

#include "physics_fixture.h"

namespace {

using namespace physics_test;

TEST(body_settle, a_box_dropped_from_2_m_rests_on_its_corners_at_its_spring_depth) {
  test_surface ground;
  physics_world w(ground);
  tree box(box_tree(1000.0f, 1.0f + 2.0f));
  w.run(box.get(), 5.0f);
  // Each corner carries a quarter of the weight on its spring, below its contact radius.
  const float depth = 9810.0f / (4.0f * 25000.0f);
  for (const body_point* c = box->child; c; c = c->next) {
    EXPECT_NEAR(c->position.y, c->radius - depth, 0.01f);
  }
  EXPECT_LT(math::length(box->velocity), 0.05f);
  EXPECT_TRUE(box->on_ground);
}

TEST(body_settle, a_braked_wheeled_body_holds_on_a_5_degree_slope) {
  test_surface slope;
  slope.slope = 5.0f / 57.29578f;
  physics_world w(slope);
  constexpr float mass = 1000.0f, brake = 0.75f;  // the default [gear_max_kf]
  tree t(make_root(mass, 2.0f, 0.0f, 1.0f, 0.0f, "car"));
  // Facing up the slope, so the brakes hold it.
  t->local = math::matrix_multiply(math::matrix_rotation_y(1.5707963f), t->local);
  for (float x : {-1.0f, 1.0f}) {
    for (float z : {-1.5f, 1.5f}) {
      body_point* wh = body_point::add_point(t.get(), x, -1.0f, z, element::wheel, "wheel");
      wh->brake = brake;
    }
  }
  body_point::set_contact_constants(t.get(), mass, 0.2f, false);
  body_point::update_transforms(t.get());
  w.run(t.get(), 2.0f);  // settles onto the slope
  const vector3 start = t->position;
  w.run(t.get(), 10.0f);
  const vector3 moved = t->position - start;
  EXPECT_LT(std::sqrt(moved.x * moved.x + moved.z * moved.z), 0.2f);
}

TEST(body_settle, a_float_rests_where_its_weight_equals_its_buoyancy) {
  test_surface sea;
  sea.ground = -100.0f;
  sea.water = 0.0f;
  physics_world w(sea);
  constexpr float mass = 400.0f, spring = 10000.0f;
  tree t(make_root(mass, 2.0f, 0.0f, 1.0f, 0.0f, "float"));
  for (float x : {-1.0f, 1.0f}) {
    for (float z : {-1.0f, 1.0f}) {
      body_point* p = body_point::add_point(t.get(), x, -1.0f, z, element::point, "hull");
      p->wkt = spring;
      p->wkd = 2000.0f;
      p->max_float = 1e6f;
    }
  }
  body_point::update_transforms(t.get());
  w.run(t.get(), 20.0f);
  const float immersion = mass * 9.81f / (4.0f * spring);
  for (const body_point* p = t->child; p; p = p->next) {
    EXPECT_NEAR(p->position.y, -immersion, 0.01f);
  }
  EXPECT_TRUE(t->in_water);
}

}  // namespace
