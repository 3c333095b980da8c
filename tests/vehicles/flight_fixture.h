// A vehicle record with its frames and a force-point tree (a 1000 kg box on four contact
// corners) in the physics fixture's known world, stepped through the vehicle's own step.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "physics_fixture.h"
#include "vehicle_fixture.h"

namespace flight_test {

using physics_test::vector3;

class flight : public ::testing::Test {
 protected:
  void SetUp() override {
    app.clear_log();
    app.check_limits = 1;
    proxie.wind_x = proxie.wind_z = 0.0f;
    vehicle_test::make_frames(*v);
    v->root_point = physics_test::box_tree(1000.0f, 0.0f);
    v->weight = 1000.0f * 9.81f;
    v->size = 4.0f;
    place(0.0f, 10.0f, 0.0f);
  }
  void TearDown() override {
    app.clear_log();
    app.check_limits = 1;
    proxie.status_line[0] = '\0';
  }

  // The mass frame and the tree at a position, level, heading north.
  void place(float x, float y, float z, float yaw = 0.0f, float pitch = 0.0f, float roll = 0.0f) {
    v->mass_frame->set_rotation(yaw, pitch, roll);
    v->mass_frame->set_position(x, y, z);
    v->sync_body_to_mesh();
  }
  std::string status() const { return proxie.status_line; }
  // Frames of the world's clock, each followed by the vehicle's step.
  void run(float seconds, bool inside = false) {
    const int frames = static_cast<int>(seconds * 60.0f);
    for (int i = 0; i < frames; ++i) {
      world.frame(i % 3 == 2 ? 16 : 17);
      v->step(inside);
    }
  }

  physics_test::test_surface ground;
  physics_test::physics_world world{ground};
  std::unique_ptr<vehicle> v = vehicle_test::kite();
};

}  // namespace flight_test
