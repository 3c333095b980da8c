// The force-point tree: appending, detaching and removing points, the intact and broken
// parameter sets, the contact constants, and the body frame's box of contact points.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "platform/math/math.h"
#include "platform/os/random.h"
#include "support/temp_folder.h"
#include "vehicle_fixture.h"
#include "vehicles/body.h"
#include "vehicles/body_point.h"

namespace {

using vehicle_test::children_of;

// A root with children a, b, c; b has children b1 and b2.
struct small_tree {
  // Offsets are relative to the parent: b2 at (0, 2, 0) under b at (2, 0, 0) ends up at (2, 2, 0).
  // The order of the calls fixes the sibling order that the tests compare.
  small_tree() {
    root = body_point::add_point_unplaced(nullptr, element::body, "root");
    a = body_point::add_point(root, 1, 0, 0, element::point, "a");
    b = body_point::add_point(root, 2, 0, 0, element::frame, "b");
    c = body_point::add_point(root, 3, 0, 0, element::wheel, "c");
    b1 = body_point::add_point(b, 0, 1, 0, element::wing, "b1");
    b2 = body_point::add_point(b, 0, 2, 0, element::wing, "b2");
  }
  // free_links takes what hangs below the root but not the root itself, which is deleted after it.
  // A point that a test has detached is no longer reached from here, so the test must delete it.
  ~small_tree() {
    body_point::free_links(root);
    delete root;
  }
  body_point *root, *a, *b, *c, *b1, *b2;
};

TEST(BodyPoints, AddingAppendsAfterTheLastChildWithoutWorldMatrices) {
  small_tree t;
  EXPECT_EQ(children_of(t.root), "a b c ");
  EXPECT_FLOAT_EQ(t.c->local.m[3][0], 3.0f);
  // The world matrix still has no offset although the local one has 3: adding a point does not
  // place it, and update_transforms must run before a position is read.
  EXPECT_FLOAT_EQ(t.c->world.m[3][0], 0.0f);
  body_point::update_transforms(t.root);
  EXPECT_FLOAT_EQ(t.b2->position.x, 2.0f);
  EXPECT_FLOAT_EQ(t.b2->position.y, 2.0f);
  EXPECT_EQ(body_point::root(t.b2), t.root);
}

TEST(BodyPoints, RemovingAPointKeepsItsChildrenAndFollowersUnderItsParent) {
  small_tree t;
  // A copy, because remove_point clears the pointer it is given and no other. t.b keeps the old
  // address afterwards and must not be used.
  body_point* b = t.b;
  body_point::remove_point(&b);
  EXPECT_EQ(b, nullptr);
  EXPECT_EQ(children_of(t.root), "a b1 b2 c ");
  body_point::remove_point(&b);  // a null pointer is left alone

  // Detaching the first child moves its followers after its children.
  small_tree u;
  // Added last, after c, with a child of its own. Once a is gone the list is b, c, first, and
  // detaching first puts inner in its place.
  body_point* first = body_point::add_point(u.root, 0, 0, 0, element::mass, "first");
  body_point::add_point(first, 0, 0, 0, element::point, "inner");
  body_point::detach(u.a);
  EXPECT_EQ(children_of(u.root), "b c first ");
  EXPECT_EQ(u.a->parent, nullptr);
  EXPECT_EQ(u.a->next, nullptr);
  delete u.a;
  body_point::detach(first);
  EXPECT_EQ(children_of(u.root), "b c inner ");
  delete first;
  body_point::detach(u.root);  // no parent: nothing
  EXPECT_EQ(children_of(u.root), "b c inner ");
}

TEST(BodyPoints, BreakingSwapsTheParameterSetsOnceAndRepairingRestoresThem) {
  small_tree t;
  // The kind is changed before breaking because the volume is expected to fall from 300 to 100 for
  // a balloon.
  t.a->kind = element::balloon;
  t.a->volume = 300.0f;
  const float kw = t.c->kw, cla = t.b1->wing_cla, cd0 = t.b1->wing_cd0, volume = t.a->volume;
  // Read before breaking, since the swap puts the intact slope into broken_cla. After the repair
  // both must be back in their own places.
  const float b1_broken_cla = t.b1->broken_cla;

  // Seeded after the tree is built, because constructing a point draws from the same generator and
  // would shift the sequence.
  platform::os::seed_random(5);
  body_point::set_broken(t.root, true);
  // One draw per point, in walk order: the root, a, b, b1, b2, c.
  platform::os::seed_random(5);
  // The list must follow the walk exactly; with two points exchanged, each would be compared with
  // the other's draw.
  for (const body_point* p : {t.root, t.a, t.b, t.b1, t.b2, t.c}) {
    const float r = static_cast<float>(platform::os::random_int()) / 32767.0f;
    // A draw of 0 gives 20, one of 32767 gives -20, and one about a quarter of the way gives 10.
    EXPECT_FLOAT_EQ(p->sink_timer, (1.0f - 2.0f * r) * 20.0f) << p->name;
    EXPECT_EQ(p->broken, 1) << p->name;
  }
  EXPECT_FLOAT_EQ(t.c->kw, 0.5f);
  EXPECT_FLOAT_EQ(t.b1->wing_cla, b1_broken_cla);
  EXPECT_FLOAT_EQ(t.b1->wing_cd0, 0.25f);
  EXPECT_FLOAT_EQ(t.a->volume, 100.0f);

  const float timer = t.c->sink_timer;
  body_point::set_broken(t.root, true);  // already broken: nothing changes
  // The same timer means that no new number was drawn, and the same kw that the sets were not
  // swapped back.
  EXPECT_FLOAT_EQ(t.c->sink_timer, timer);
  EXPECT_FLOAT_EQ(t.c->kw, 0.5f);

  body_point::set_broken(t.root, false);
  EXPECT_EQ(t.c->kw, kw);
  EXPECT_EQ(t.b1->wing_cla, cla);
  EXPECT_EQ(t.b1->wing_cd0, cd0);
  EXPECT_EQ(t.a->volume, volume);
  EXPECT_EQ(t.b1->broken_cla, b1_broken_cla);

  // Along a sibling chain the swap stops at the first point already in the wanted state.
  t.b->broken = 1;
  // Starting from a, the walk breaks a, meets b already broken and ends there, so c behind it
  // stays intact. Starting at a child therefore also affects the siblings after it.
  body_point::set_broken(t.a, true);
  EXPECT_EQ(t.a->broken, 1);
  EXPECT_EQ(t.c->broken, 0);
}

TEST(BodyPoints, EachPointDrawsItsBrokenLiftSlope) {
  platform::os::seed_random(3);
  // Construction order matters: first takes the first number after the seed, and second takes a
  // later one. A draw of 16384 would give a slope of about 1.5.
  const body_point first, second;
  platform::os::seed_random(3);
  const float r = static_cast<float>(platform::os::random_int());
  EXPECT_FLOAT_EQ(first.broken_cla, 3.0f * r / 32767.0f);
  EXPECT_NE(first.broken_cla, second.broken_cla);
  EXPECT_GE(second.broken_cla, 0.0f);
  EXPECT_LE(second.broken_cla, 3.0f);
  EXPECT_FLOAT_EQ(first.wing_cla, 5.5f);  // the point's own default, not vehicle.cfg's
}

TEST(BodyPoints, ContactConstantsReachOnlyContactsWheelsAndBumpers) {
  small_tree t;
  // Hung under b, not under the root, so the constants have to travel down more than one level to
  // reach it.
  body_point* bumper = body_point::add_point(t.b, 0, 0, 0, element::bumper, "bumper");
  // For a mass of 1000, kt is 25 times the mass and kd 5 times. The last argument changes the
  // water side: wkt is 12500 with true and 2500 with false.
  body_point::set_contact_constants(t.root, 1000.0f, 0.1f, true);
  for (const body_point* p : {t.a, t.c}) {
    EXPECT_FLOAT_EQ(p->kt, 25000.0f);
    EXPECT_FLOAT_EQ(p->kd, 5000.0f);
    EXPECT_FLOAT_EQ(p->radius, 0.1f);
  }
  EXPECT_FLOAT_EQ(t.a->wkt, 12500.0f);
  EXPECT_FLOAT_EQ(t.a->wkd, 2500.0f);
  EXPECT_FLOAT_EQ(t.a->kf, 0.5f);
  EXPECT_FLOAT_EQ(t.a->wkf, 0.01f);
  EXPECT_FLOAT_EQ(t.a->max_thrust, 25000.0f);
  EXPECT_FLOAT_EQ(t.a->max_float, 5000.0f);
  EXPECT_FLOAT_EQ(t.a->max_land, 0.5f);
  EXPECT_FLOAT_EQ(bumper->kt, 25000.0f);
  EXPECT_FLOAT_EQ(bumper->kd, 5000.0f);
  EXPECT_FLOAT_EQ(t.b1->kt, 20000.0f);  // a wing keeps its defaults
  EXPECT_FLOAT_EQ(t.b1->radius, 0.0f);

  body_point::set_contact_constants(t.root, 1000.0f, 0.1f, false);
  EXPECT_FLOAT_EQ(t.a->wkt, 2500.0f);
  EXPECT_FLOAT_EQ(t.a->kf, 1.5f);
  EXPECT_FLOAT_EQ(t.a->wkw, 0.1f);

  // The last argument divides the stiffness once it is above 1: 0.5 leaves kt at 50000, while 4
  // gives 50000 / 4 = 12500. This variant keeps the radius and passes over the bumper, which still
  // has its 25000.
  body_point::set_contact_constants_scaled(t.root, 1000.0f, 0.2f, 0.5f, 0.5f);
  EXPECT_FLOAT_EQ(t.c->kt, 50000.0f);  // the scale counts as at least 1
  EXPECT_FLOAT_EQ(t.c->kd, 12500.0f);
  EXPECT_FLOAT_EQ(t.c->wkt, 20000.0f);
  EXPECT_FLOAT_EQ(t.c->wkd, 5000.0f);
  EXPECT_FLOAT_EQ(t.c->wkf + t.c->wkw, 0.0f);
  EXPECT_FLOAT_EQ(t.c->radius, 0.1f);  // unchanged
  EXPECT_FLOAT_EQ(t.c->kf, 1.5f);
  EXPECT_FLOAT_EQ(t.c->max_land, 1.0f);
  EXPECT_FLOAT_EQ(bumper->kt, 25000.0f);
  body_point::set_contact_constants_scaled(t.root, 1000.0f, 0.2f, 0.5f, 4.0f);
  EXPECT_FLOAT_EQ(t.c->kt, 12500.0f);
}

TEST(BodyFrame, LoadsABoxOfContactPointsAroundItsMesh) {
  test_support::temp_folder folder;
  // The box is given as its lowest corner and then its highest, so the mesh spans 2 m in x, 3 m in
  // y and 4 m in z.
  folder.write("crate.x", vehicle_test::box_model(-1, 0, -2, 1, 3, 2));
  body* b = nullptr;
  ASSERT_EQ(create_body(&b), platform::os::s_ok);
  EXPECT_EQ(b->kind, kind_body);
  ASSERT_NE(b->root, nullptr);
  EXPECT_EQ(b->root->kind, element::body);
  ASSERT_TRUE(b->load_box("crate.x"));
  EXPECT_STREQ(b->root->name, "crate.x");
  std::vector<platform::math::vector3> corners;
  for (const body_point* p = b->root->child; p; p = p->next) {
    EXPECT_STREQ(p->name, "box_point");
    EXPECT_EQ(p->kind, element::point);
    corners.push_back({p->local.m[3][0], p->local.m[3][1], p->local.m[3][2]});
  }
  // Stops the test on a wrong count, because the loop below indexes eight entries.
  ASSERT_EQ(corners.size(), 8u);
  for (int i = 0; i < 8; ++i) {
    // The four corners at the bottom come first and then the four at the top. For x and z just the
    // size is checked, so the order within each four is free.
    EXPECT_FLOAT_EQ(corners[i].y, i < 4 ? 0.0f : 3.0f) << i;
    EXPECT_FLOAT_EQ(std::fabs(corners[i].x), 1.0f) << i;
    EXPECT_FLOAT_EQ(std::fabs(corners[i].z), 2.0f) << i;
  }
  // A missing mesh is reported by the return value, and the body can still be released afterwards.
  EXPECT_FALSE(b->load_box("missing.x"));
  release_body(&b);
  EXPECT_EQ(b, nullptr);
}

}  // namespace
