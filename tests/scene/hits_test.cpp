// What the vehicles' physics learns of the scene: rays against other vehicles' hulls, the scanned
// object heights, the land's objects, the decks of other vehicles and their motion, placing a
// vehicle clear of the others and the collision course of the horn.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <numbers>

#include "app/d3d_app.h"
#include "scene/scene.h"
#include "scene/scene_proxie.h"
#include "scene_graph/frame.h"
#include "scene_vehicles.h"
#include "vehicles/vehicle.h"

namespace {

using scene_test::vector3;
// NaN compares false with everything, itself included, so a range check written the wrong way
// round would let it through; the cases using it expect no hit and no deck.
constexpr float nan = std::numeric_limits<float>::quiet_NaN();

// Takes exactly three floats by reference, which fits the proxie's array fields. Each component
// may differ by 1e-5, and a mismatch is reported without ending the test.
void expect_vector(const float (&got)[3], const vector3& want, const char* what) {
  EXPECT_NEAR(got[0], want.x, 1e-5f) << what;
  EXPECT_NEAR(got[1], want.y, 1e-5f) << what;
  EXPECT_NEAR(got[2], want.z, 1e-5f) << what;
}

// The braced list binds to the array overload as a temporary of three floats, so this forwards to
// it instead of calling itself.
void expect_vector(const vector3& got, const vector3& want, const char* what) {
  expect_vector({got.x, got.y, got.z}, want, what);
}

using Vehicles = scene_test::scene_vehicles;

// The 50 m limit applies to the near face of the hull, not its centre: with a half length of 5 m,
// a centre at 54.9 m gives 49.9 m and a hit, while 55 m gives exactly 50 m and a miss.
TEST_F(Vehicles, ARayMeetsAnotherHullNearerThan50Metres) {
  const struct {
    const char* what;
    float hull_z;     // centre of the target's 10 m long hull, ahead of the ray's origin
    int stepping;     // the vehicle in its step
    float stepped_y;  // where the stepped vehicle's main frame stands
    float deck_alt;   // -1: the target has no deck
    bool hit;
  } cases[] = {
      {"49.9 m", 54.9f, 0, 0.0f, -1.0f, true},
      {"50.0 m", 55.0f, 0, 0.0f, -1.0f, false},
      {"the stepped vehicle itself", 20.0f, 1, 0.0f, -1.0f, false},
      {"standing above the deck", 20.0f, 0, 10.0f, 2.0f, false},
      {"below the deck", 20.0f, 0, 1.0f, 2.0f, true},
  };
  for (const auto& c : cases) {
    // Emptying the table makes the indices fixed in each case: 0 is the vehicle added first, 1 the
    // target.
    remove_all();
    // Stands 300 m behind the ray's origin, so the ray towards +z cannot meet it. Its height
    // matters only as the stepped vehicle: at 10 m it is above the deck at 2 m and the hull is
    // ignored, at 1 m it is below and the hull counts.
    add({0.0f, c.stepped_y, -300.0f}, 4.0f, {1.0f, 1.0f, 1.0f});
    vehicle& target = add({0.0f, 0.0f, c.hull_z}, 10.0f, {2.0f, 2.0f, 5.0f}, c.deck_alt);
    target.velocity = {1.0f, 2.0f, 3.0f};
    proxie.stepping_vehicle = c.stepping;
    // Seeded so that a miss has to clear it to null; a stale body would otherwise pass for a new
    // hit.
    proxie.hit_body = target.root_point;  // a hit found earlier
    float distance = 0.0f;
    EXPECT_EQ(proxie.hit_test_vehicles({0.0f, 0.0f, 1.0f}, {}, distance), c.hit) << c.what;
    if (!c.hit) {
      EXPECT_EQ(proxie.hit_body, nullptr) << c.what;
      continue;
    }
    // The distance runs to the near face, for example 20 - 5 = 15 m, and the normal there points
    // back against the ray.
    EXPECT_NEAR(distance, c.hull_z - 5.0f, 1e-4f) << c.what;
    EXPECT_EQ(proxie.hit_body, target.root_point) << c.what;
    expect_vector(proxie.deck_velocity, target.velocity, c.what);
    expect_vector(proxie.last_hit_normal, {0.0f, 0.0f, -1.0f}, c.what);
  }
  // The target of the last case, which was hit, still stands here, so only the NaN in the origin
  // can make this false.
  float distance = 0.0f;
  EXPECT_FALSE(proxie.hit_test_vehicles({0.0f, 0.0f, 1.0f}, {nan, 0.0f, 0.0f}, distance));
}

// Table order decides between overlapping decks, not height. The deck_vehicle result is the table
// index plus one, with 0 for no deck, whereas stepping_vehicle is the plain index with -1 for
// none.
TEST_F(Vehicles, TheFirstDeckUnderThePointGivesItsHeight) {
  add({0.0f, 0.0f, 0.0f}, 20.0f, {5.0f, 2.0f, 10.0f}, 2.0f);  // deck at 2 m
  add({0.0f, 3.0f, 0.0f}, 20.0f, {5.0f, 2.0f, 10.0f}, 2.0f);  // deck at 5 m, later in the table
  vehicle& turned = add({100.0f, 0.0f, 0.0f}, 20.0f, {5.0f, 2.0f, 10.0f}, 1.0f);
  // A quarter turn lays the 10 m half length along x and the 5 m half width along z. So (108, 4)
  // is 8 m along the deck and inside, while (100, 8) is 8 m across it and outside.
  turned.mass_frame->set_rotation(std::numbers::pi_v<float> / 2.0f, 0.0f, 0.0f);
  add({0.0f, 0.0f, 200.0f}, 20.0f, {5.0f, 2.0f, 10.0f});  // a hull without a deck
  const struct {
    const char* what;
    float x, z;
    int stepping;
    float start;
    bool found;
    float height;
    int deck_vehicle;
  } cases[] = {
      {"the earlier, lower deck", 1.0f, 9.0f, -1, -1e6f, true, 2.0f, 1},
      {"the stepped vehicle's own deck is skipped", 1.0f, 1.0f, 0, -1e6f, true, 5.0f, 2},
      {"a higher height is kept", 1.0f, 1.0f, -1, 8.0f, true, 8.0f, 1},
      {"on the box's edge", 5.0f, 0.0f, -1, -1e6f, false, -1e6f, 0},
      {"beyond the box", 6.0f, 0.0f, -1, -1e6f, false, -1e6f, 0},
      {"across a turned deck", 108.0f, 4.0f, -1, -1e6f, true, 1.0f, 3},
      {"along a turned deck", 100.0f, 8.0f, -1, -1e6f, false, -1e6f, 0},
      {"no deck", 0.0f, 200.0f, -1, -1e6f, false, -1e6f, 0},
      {"not a number", nan, 0.0f, -1, -1e6f, false, -1e6f, 0},
  };
  for (const auto& c : cases) {
    proxie.stepping_vehicle = c.stepping;
    // A value no case expects, so a search that finds nothing must write 0 instead of leaving the
    // old deck in place.
    proxie.deck_vehicle = 9;
    // The height goes in and out and is only ever raised: starting at 8 m over the deck at 2 m it
    // stays 8, yet the deck still counts as found.
    float h = c.start;
    EXPECT_EQ(proxie.get_deck_height(c.x, c.z, h, false), c.found) << c.what;
    EXPECT_NEAR(h, c.height, 1e-4f) << c.what;
    EXPECT_EQ(proxie.deck_vehicle, c.deck_vehicle) << c.what;
  }
  proxie.stepping_vehicle = -1;
  proxie.clock_ms = 5000;
  float h = 0.0f;
  // With the last argument true, the deck's vehicle is marked as touched until one second after
  // the clock, 5000 + 1000 = 6000 ms. The second deck covers the same point but was not chosen, so
  // it stays unmarked.
  proxie.get_deck_height(1.0f, 1.0f, h, true);
  EXPECT_EQ(world.vehicles[0]->deck_contact_until, 6000u);
  EXPECT_EQ(world.vehicles[1]->deck_contact_until, 0u);
}

TEST_F(Vehicles, ADeckCarriesWhatStandsOnItWithItsMotion) {
  const struct {
    const char* what;
    vector3 spin;  // body axes: x pitch, y yaw, z roll
    float x, z;
    vector3 velocity;
  } cases[] = {
      {"yaw", {0.0f, 0.5f, 0.0f}, 2.0f, 0.0f, {3.0f, 0.0f, -1.0f}},
      {"pitch at deck height", {0.2f, 0.0f, 0.0f}, 0.0f, 0.0f, {3.0f, 0.0f, 0.4f}},
      {"roll at deck height", {0.0f, 0.0f, 0.3f}, 0.0f, 0.0f, {2.4f, 0.0f, 0.0f}},
  };
  vehicle& boat = add({}, 20.0f, {5.0f, 2.0f, 10.0f}, 2.0f);
  boat.velocity = {3.0f, 0.0f, 0.0f};
  for (const auto& c : cases) {
    boat.root_point->angular_velocity = c.spin;
    float h = -1e6f;
    // Has to succeed first, since it records the deck that get_deck_velocity uses afterwards; both
    // ways of getting the velocity must then agree.
    ASSERT_TRUE(proxie.get_deck_height(c.x, c.z, h, false)) << c.what;
    expect_vector(proxie.deck_velocity, c.velocity, c.what);
    vector3 v;
    proxie.get_deck_velocity(v, c.x, c.z);
    expect_vector(v, c.velocity, c.what);
  }
  // In a replay the deck moves with the recorded velocity.
  boat.replay_mode = 1;
  float h = -1e6f;
  // The roll of the last case is still set, so adding the spin would give 2.4 in x instead of the
  // plain 3.
  proxie.get_deck_height(2.0f, 0.0f, h, false);
  expect_vector(proxie.deck_velocity, boat.velocity, "replay");
  // The deck's vehicle leaves the table between the two calls.
  boat.replay_mode = 0;
  proxie.get_deck_height(2.0f, 0.0f, h, false);
  ASSERT_EQ(proxie.deck_vehicle, 1);
  remove_last();
  // Seeded with nines to show that a recorded deck whose vehicle is gone yields a written zero
  // velocity, not an untouched output.
  vector3 v{9.0f, 9.0f, 9.0f};
  proxie.get_deck_velocity(v, 2.0f, 0.0f);
  expect_vector(v, {}, "removed");
}

// Looking east, back means towards -x. A vehicle of size 4 at x = 10 ends at 6, one size back; one
// without a size moves 1 m in each of three passes and ends at 7, even if that is not enough.
TEST_F(Vehicles, PlacingMovesBackAlongTheCameraUntilNothingOverlaps) {
  world.camera.set_rotation(std::numbers::pi_v<float> / 2.0f, 0.0f, 0.0f);  // looking east
  const struct {
    const char* what;
    float size, other_size;
    float x;  // where the placed vehicle ends
  } cases[] = {
      {"size s on size s", 4.0f, 4.0f, 6.0f},
      {"clear already", 4.0f, 4.0f, 10.0f},
      {"no size: a metre a pass, three passes", 0.0f, 10.0f, 7.0f},
  };
  for (const auto& c : cases) {
    remove_all();
    // The expected end doubles as the switch: staying at x = 10 means the other vehicle is put 20
    // m away, at 30, instead of on the same spot.
    const bool apart = c.x == 10.0f;
    add({apart ? 30.0f : 10.0f, 0.0f, 10.0f}, c.other_size, {1.0f, 1.0f, 1.0f});
    vehicle& placed = add({10.0f, 0.0f, 10.0f}, c.size, {1.0f, 1.0f, 1.0f});
    proxie.place_clear_of_vehicles(1);
    // World and local position are both checked, so a move that updates just one of them fails.
    expect_vector(placed.mass_frame->world_position(), {c.x, 0.0f, 10.0f}, c.what);
    expect_vector(placed.mass_frame->local_position(), {c.x, 0.0f, 10.0f}, c.what);
  }
  // The camera belongs to the shared world, so its turn would otherwise carry over into later
  // tests.
  world.camera.reset();
}

// The cases bracket the conditions: 5 m/s is too slow and 6 is enough; at 6 m/s, 150 m is near
// enough and 185 m is not. A sideways offset of 40 m at 150 m is outside the cone, and at zero
// distance there is no direction to judge.
TEST_F(Vehicles, TheHornSoundsForAVehicleOnACollisionCourse) {
  const struct {
    const char* what;
    float closing;  // m/s towards +z
    vector3 other;  // where the other vehicle stands
    bool horn_on;
    bool horn;
  } cases[] = {
      {"5 m/s", 5.0f, {0.0f, 0.0f, 100.0f}, true, false},
      {"6 m/s from 150 m head-on", 6.0f, {0.0f, 0.0f, 150.0f}, true, true},
      {"too far for its speed", 6.0f, {0.0f, 0.0f, 185.0f}, true, false},
      {"off the cone", 6.0f, {40.0f, 0.0f, 150.0f}, true, false},
      {"at the same place", 6.0f, {0.0f, 0.0f, 0.0f}, true, false},
      {"horn setting off", 6.0f, {0.0f, 0.0f, 150.0f}, false, false},
  };
  for (const auto& c : cases) {
    remove_all();
    add({}, 10.0f, {1.0f, 1.0f, 1.0f}).velocity = {0.0f, 0.0f, c.closing};
    add(c.other, 10.0f, {1.0f, 1.0f, 1.0f});
    app.collision_horn = c.horn_on;
    proxie.stepping_vehicle = 0;
    EXPECT_EQ(proxie.check_vehicle_collision(), c.horn) << c.what;
  }
  app.collision_horn = 1;
  // With the horn on again, the vehicles stand as in the case that sounds it, 6 m/s from 150 m
  // head-on, so the false result comes from the other frame not being collidable.
  world.vehicles[1]->mass_frame->collidable = 0;
  world.vehicles[1]->mass_frame->set_position(0.0f, 0.0f, 150.0f);
  EXPECT_FALSE(proxie.check_vehicle_collision());
}

// A synthetic scan map: empty cells (1088 m below the reference level) with one block 3 m tall
// over x 2..6 m and z -2..2 m of a centre at (0, 0).
class ScanMarch : public ::testing::Test {
 protected:
  void SetUp() override {
    // make_unique zeroes the array, and a zero cell is an empty one.
    cells_ = std::make_unique<std::uint32_t[]>(scan_map_size * scan_map_size);
    // Nine cells span 4 m, so a cell is half a metre and index 256 lies at the centre: column 260
    // is x = 2 and 268 is x = 6. The height is stored in 1/256 m, 1091 - 1088 = 3 m, and the bits
    // set in the top byte must not affect it.
    for (int row = 252; row <= 260; ++row)
      for (int column = 260; column <= 268; ++column)
        cells_[row * scan_map_size + column] = 1091u * 256u | 0xAB000000u;
    world.scan_map = cells_.get();
    reset();
  }
  // The world's pointer is dropped before the fixture frees the cells. The valid flag is cleared
  // last because reset() sets it to 1.
  void TearDown() override {
    world.scan_map = nullptr;
    reset();
    world.scan_map_valid = 0;
  }
  // Restores the shared state before each case, as a march can change it. The normal starts
  // pointing up, so a wall's sideways normal shows that the march wrote it.
  static void reset() {
    app.check_interface = 1;
    proxie.camera_clearance = 20.0f;
    world.scan_map_valid = 1;
    proxie.scan_map_level = 1088.0f;
    proxie.scan_centre[0] = proxie.scan_centre[1] = 0.0f;
    for (float& o : proxie.origin_offset) o = 0.0f;
    proxie.last_hit_normal[0] = proxie.last_hit_normal[2] = 0.0f;
    proxie.last_hit_normal[1] = 1.0f;
    for (object_height_entry& e : proxie.object_heights) e = object_height_entry{};
  }
  // Owns the cells; the world only borrows the pointer between SetUp and TearDown.
  std::unique_ptr<std::uint32_t[]> cells_;
};

TEST_F(ScanMarch, TheRayMarchesOverTheScannedHeights) {
  const struct {
    const char* what;
    vector3 origin;
    vector3 direction;
    vector3 offset;  // origin_offset
    float clearance;
    bool valid;
    bool check;
    bool hit;
  } cases[] = {
      {"into the block", {0, 1, 0}, {1, 0, 0}, {}, 20, true, true, true},
      {"through the true position",
       {-100, -999, 0},
       {1, 0, 0},
       {100, 1000, 0},
       20,
       true,
       true,
       true},
      {"over the block", {0, 4, 0}, {1, 0, 0}, {}, 20, true, true, false},
      {"camera 100 m up", {0, 1, 0}, {1, 0, 0}, {}, 100, true, true, false},
      {"origin 126.5 m out", {126.5f, 1, 0}, {-1, 0, 0}, {}, 20, true, true, false},
      {"no scan yet", {0, 1, 0}, {1, 0, 0}, {}, 20, false, true, false},
      {"object checks off", {0, 1, 0}, {1, 0, 0}, {}, 20, true, false, false},
      {"not a number", {0, 1, 0}, {nan, 0, 0}, {}, 20, true, true, false},
  };
  for (const auto& c : cases) {
    reset();
    // Only x and y are taken from the case, z staying 0 from reset(). The offset is added to the
    // origin: -100 + 100 = 0 and -999 + 1000 = 1, the same ray as in the first case.
    proxie.origin_offset[0] = c.offset.x;
    proxie.origin_offset[1] = c.offset.y;
    proxie.camera_clearance = c.clearance;
    world.scan_map_valid = c.valid;
    app.check_interface = c.check;
    float distance = -1.0f;
    bool mesh = false;
    EXPECT_EQ(proxie.hit_test_scan_map(c.direction, c.origin, distance, mesh), c.hit) << c.what;
    if (!c.hit) continue;
    // Compared exactly: the block's edge at x = 2 is 2 m from the origin, and the march must
    // report it without rounding.
    EXPECT_EQ(distance, 2.0f) << c.what;
    EXPECT_TRUE(mesh) << c.what;
    // The wall met half a metre before the hit set the normal.
    expect_vector(proxie.last_hit_normal, {-1.0f, 0.0f, 0.0f}, c.what);
  }
}

// The point lies inside the block, so the map gives 1091 - 1088 = 3 m. Once the map is marked
// invalid the lookup fails and must leave the height as it was.
TEST_F(ScanMarch, ObjectHeightsComeFromTheMapOnlyWhileItHoldsAScan) {
  float h = -1e6f;
  EXPECT_TRUE(proxie.get_object_height(4.0f, 0.0f, h));
  EXPECT_FLOAT_EQ(h, 3.0f);
  world.scan_map_valid = 0;
  h = -1e6f;
  EXPECT_FALSE(proxie.get_object_height(4.0f, 0.0f, h));  // no land objects either
  EXPECT_EQ(h, -1e6f);
}

// A land object that answers rays as geometry does, with a negated distance.
struct ray_target : frame {
  // Ignores the ray and reports a hit every time, so whether an object answers depends only on the
  // caller's choice of whom to ask; the counter records that choice.
  bool hit_ray(const vector3&, const vector3&, frame*& hit, float& distance) override {
    ++asked;
    hit = this;
    distance = -reach;
    return true;
  }
  float reach = 0.0f;
  int asked = 0;
};

class Objects : public ::testing::Test {
 protected:
  void SetUp() override { world.land.init(); }
  // The targets are members of the fixture, so they leave the land's tree before it is released.
  void TearDown() override {
    for (ray_target& t : targets) t.detach();
    world.land.release();
  }
  ray_target targets[2];
};

// The search stops at the first object that answers, so the second is asked only when the first,
// at 520 m, is out of reach. The mesh flag is true for a mesh or a hierarchy and false for a light
// or a plain frame.
TEST_F(Objects, TheFirstObjectInReachAnswers) {
  const struct {
    const char* what;
    float first_x;  // where the first object stands; the second stands at 100 m
    std::int32_t first_kind;
    float distance;
    bool mesh;
    int second_asked;
  } cases[] = {
      {"the first in order", 50.0f, kind_mesh, 7.0f, true, 0},
      {"a hierarchy", 50.0f, kind_hierarchy, 7.0f, true, 0},
      {"a light", 50.0f, kind_light, 7.0f, false, 0},
      {"the first out of reach", 520.0f, kind_mesh, 9.0f, false, 1},
  };
  for (const auto& c : cases) {
    for (ray_target& t : targets) {
      // Taken out of the tree left by the previous case, then added again in array order, which
      // puts the first target ahead of the second.
      t.detach();
      t.asked = 0;
    }
    targets[0].kind = c.first_kind;
    targets[0].reach = 7.0f;
    targets[1].kind = kind_frame;
    targets[1].reach = 9.0f;
    for (ray_target& t : targets) {
      t.own_radius = 10.0f;
      proxie.objects_root()->add_child(&t);
      t.compute_radius();
    }
    targets[0].set_position(c.first_x, 0.0f, 0.0f);
    targets[1].set_position(100.0f, 0.0f, 0.0f);
    // Seeded to show that a hit on a land object clears the deck velocity, which could otherwise
    // remain from a moving vehicle.
    proxie.deck_velocity[0] = 5.0f;
    float distance = 0.0f;
    // Starts as the opposite of the expected value, so a flag left unwritten fails.
    bool mesh = !c.mesh;
    ASSERT_TRUE(proxie.hit_test_objects({1.0f, 0.0f, 0.0f}, {}, distance, mesh)) << c.what;
    // The target reports -7 or -9; the caller must turn the sign and hand back a positive
    // distance.
    EXPECT_EQ(distance, c.distance) << c.what;
    EXPECT_EQ(mesh, c.mesh) << c.what;
    EXPECT_EQ(targets[1].asked, c.second_asked) << c.what;
    EXPECT_EQ(proxie.deck_velocity[0], 0.0f) << c.what;
  }
}

}  // namespace
