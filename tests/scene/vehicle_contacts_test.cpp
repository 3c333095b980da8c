// The other vehicles as the stepping vehicle's searches see them: held for its step and cut to
// those that can reach it, the searches must answer exactly as over the whole table, near the
// vehicle and far from it, and after the steps they see the vehicles where they now stand.
#include <gtest/gtest.h>

#include <vector>

#include "app/d3d_app.h"
#include "scene/scene.h"
#include "scene/scene_proxie.h"
#include "scene_graph/frame.h"
#include "scene_vehicles.h"
#include "vehicles/vehicle.h"

namespace {

using scene_test::vector3;

struct answers {
  bool hull = false;
  float hull_distance = 0.0f;
  bool deck = false;
  float deck_height = 0.0f;
  int deck_vehicle = 0;
  vector3 wind;
};

answers search(const vector3& at, const vector3& direction) {
  answers a;
  float d = 0.0f;
  a.hull = proxie.hit_test_vehicles(direction, at, d);
  a.hull_distance = a.hull ? d : 0.0f;
  float h = -1e6f;
  a.deck = proxie.get_deck_height(at.x, at.z, h, false);
  a.deck_height = h;
  a.deck_vehicle = proxie.deck_vehicle;
  proxie.get_local_wind(a.wind, at.x, at.y, at.z);
  return a;
}

class Contacts : public scene_test::scene_vehicles {
 protected:
  void TearDown() override {
    world.contacts.release();
    app.use_wind_shadow = 0;
    proxie.set_wind(1.0f, 3.14159265f);
    scene_vehicles::TearDown();
  }
};

TEST_F(Contacts, ASteppingVehicleSearchesAsOverTheWholeTable) {
  app.use_wind_shadow = 1;
  proxie.set_wind(6.0f, 0.0f);  // along +z
  proxie.step_dt = 0.05f;
  proxie.step_count = 4;
  // The stepper stands on a long deck boat, moving at 50 m/s; a hull lies 48 m ahead of it, a
  // large vehicle 100 m upwind puts it in its lee, and a deck far off is searched too.
  vehicle& stepper = add({0.0f, 4.0f, 0.0f}, 4.0f, {1.0f, 1.0f, 1.0f});
  stepper.velocity = {50.0f, 0.0f, 0.0f};
  add({0.0f, 0.0f, 0.0f}, 40.0f, {5.0f, 2.0f, 20.0f}, 2.0f);
  add({0.0f, 4.0f, 55.0f}, 10.0f, {3.0f, 3.0f, 5.0f});
  add({0.0f, 4.0f, -100.0f}, 12.0f, {6.0f, 3.0f, 6.0f});
  add({1000.0f, 0.0f, 0.0f}, 20.0f, {5.0f, 2.0f, 10.0f}, 1.0f);
  add({0.0f, 4.0f, 400.0f}, 12.0f, {6.0f, 3.0f, 6.0f});  // out of every reach of the stepper

  std::vector<vector3> points;
  for (const float dx : {-2.0f, 0.0f, 2.0f, 10.0f})  // the last where the step carries it
    for (const float dz : {-1.0f, 1.0f}) points.push_back({dx, 4.0f, dz});
  points.push_back({1000.0f, 3.0f, 2.0f});  // on the far deck
  points.push_back({0.0f, 4.0f, 410.0f});   // in the lee of the vehicle out of reach

  const vector3 ahead{0.0f, 0.0f, 1.0f};
  proxie.stepping_vehicle = 0;
  std::vector<answers> whole;
  for (const vector3& p : points) whole.push_back(search(p, ahead));

  world.contacts.hold(0);  // as the scene does before the vehicle's step
  for (std::size_t k = 0; k < points.size(); ++k) {
    const answers held = search(points[k], ahead);
    const answers& w = whole[k];
    SCOPED_TRACE(testing::Message() << "point " << k);
    EXPECT_EQ(held.hull, w.hull);
    EXPECT_EQ(held.hull_distance, w.hull_distance);
    EXPECT_EQ(held.deck, w.deck);
    EXPECT_EQ(held.deck_height, w.deck_height);
    EXPECT_EQ(held.deck_vehicle, w.deck_vehicle);
    EXPECT_EQ(held.wind.x, w.wind.x);
    EXPECT_EQ(held.wind.y, w.wind.y);
    EXPECT_EQ(held.wind.z, w.wind.z);
  }
  // The cases meet what they are meant to meet: the boat's deck under the stepper, the hull
  // ahead, the lee, the far deck and the far lee.
  EXPECT_EQ(whole[1].deck_vehicle, 2);
  EXPECT_TRUE(whole[1].hull);
  EXPECT_LT(whole[1].wind.z, 6.0f);
  EXPECT_EQ(whole[8].deck_vehicle, 5);
  EXPECT_LT(whole[9].wind.z, 6.0f);
}

TEST_F(Contacts, AfterTheStepsSearchesSeeTheVehiclesWhereTheyNowStand) {
  add({0.0f, 5.0f, 0.0f}, 4.0f, {1.0f, 1.0f, 1.0f});
  vehicle& boat = add({0.0f, 0.0f, 0.0f}, 20.0f, {5.0f, 2.0f, 10.0f}, 2.0f);
  world.step_vehicles();
  boat.mass_frame->set_position(300.0f, 0.0f, 0.0f);
  float h = -1e6f;
  EXPECT_FALSE(proxie.get_deck_height(0.0f, 0.0f, h, false));
  EXPECT_TRUE(proxie.get_deck_height(300.0f, 0.0f, h, false));
  EXPECT_EQ(proxie.deck_vehicle, 2);
}

}  // namespace
