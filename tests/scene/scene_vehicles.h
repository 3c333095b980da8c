// Vehicles built in memory in the scene's table for the service object's tests: a mass frame at
// a position with, under it, a body frame whose hull box the frames' own bounds give, and a root
// body point. The table and the hit-test state go back to empty with the fixture.
#pragma once

#include <gtest/gtest.h>

#include "platform/math/math.h"
#include "scene/scene.h"
#include "scene/scene_proxie.h"
#include "scene_graph/frame.h"
#include "vehicles/body_point.h"
#include "vehicles/vehicle.h"

namespace scene_test {

using platform::math::vector3;

class scene_vehicles : public ::testing::Test {
 protected:
  void SetUp() override { reset(); }
  void TearDown() override {
    remove_all();
    reset();
  }

  static void reset() {
    proxie.stepping_vehicle = -1;  // outside the vehicle steps
    proxie.deck_vehicle = 0;
    proxie.hit_body = nullptr;
    for (float& v : proxie.deck_velocity) v = 0.0f;
    for (float& o : proxie.origin_offset) o = 0.0f;
    proxie.route = route{};
    world.current_vehicle = nullptr;
  }

  // Appends a vehicle of the given size whose hull box spans +-half about the body frame, with
  // a deck at `deck_alt` above it when `deck_alt` is given.
  static vehicle& add(const vector3& position, float size, const vector3& half,
                      float deck_alt = -1.0f) {
    auto* v = new vehicle;
    v->index = world.vehicle_count;
    v->size = size;
    create_frame(nullptr, &v->mass_frame, "mass_frame");
    create_frame(v->mass_frame, &v->body_frame, "body_frame");
    v->body_frame->own_box_min = {-half.x, -half.y, -half.z};
    v->body_frame->own_box_max = half;
    v->body_frame->own_radius = platform::math::length(half);
    v->body_frame->compute_bounds(true);
    v->body_frame->compute_radius();
    v->mass_frame->set_position(position.x, position.y, position.z);
    v->root_point = body_point::add_point(nullptr, 0.0f, 0.0f, 0.0f, element::body, "body");
    if (deck_alt >= 0.0f) {
      v->has_deck = 1;
      v->deck_alt = deck_alt;
    }
    world.vehicles[world.vehicle_count++] = v;
    return *v;
  }

  // Takes the last vehicle out of the table, as the scene's removal leaves it.
  static void remove_last() {
    vehicle*& last = world.vehicles[--world.vehicle_count];
    if (world.current_vehicle == last) world.current_vehicle = nullptr;
    delete last;
    last = nullptr;
  }

  static void remove_all() {
    while (world.vehicle_count > 0) remove_last();
  }
};

}  // namespace scene_test
