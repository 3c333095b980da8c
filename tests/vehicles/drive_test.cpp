// End to end: vehicles of the default world, loaded from their folders, flown and driven by
// their own step over flat ground or water.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

#include "flight_fixture.h"
#include "platform/os/keys.h"
#include "platform/os/messages.h"
#include "support/temp_folder.h"

namespace {

namespace os = platform::os;

class drive : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string command = std::string("\"") + KS_WORLD_GEN + "\" \"" +
                                folder.path().string() + "\" vehicles vehicles_models";
    ASSERT_EQ(std::system(command.c_str()), 0);
    app.clear_log();
  }
  // The vehicle at (0, y, 0) heading north: resting on the surface below, or in flight.
  std::unique_ptr<vehicle> load(const char* name, float y, bool airborne) {
    auto v = std::make_unique<vehicle>();
    EXPECT_TRUE(v->load(name, 0)) << name;
    v->mass_frame->set_position(0.0f, y, 0.0f);
    v->place(0.0f, 0.0f, 0.0f, airborne);
    return v;
  }
  // Frames of about 16.7 ms, each with the vehicle's step, for `seconds`; `each` after a step.
  template <class function>
  void run(vehicle& v, float seconds, function each) {
    const int frames = static_cast<int>(seconds * 60.0f);
    for (int i = 0; i < frames; ++i) {
      world.frame(i % 3 == 2 ? 16 : 17);
      v.step(false);
      each(i);
    }
  }
  float horizontal_distance(const vehicle& v) const {
    return std::hypot(v.mass_frame->world.m[3][0], v.mass_frame->world.m[3][2]);
  }

  test_support::temp_folder folder;
  physics_test::test_surface surface;
  physics_test::physics_world world{surface};
};

TEST_F(drive, the_trainer_takes_off_at_full_throttle_within_a_minute) {
  auto v = load("trainer", 2.0f, false);
  v->brakes_held = 0;  // placed on the ground with the parking brake on: released
  v->autopilot_on = 0;
  v->engine_on = 1;
  v->set_throttles(1.0f);
  float airborne_at = -1.0f;
  run(*v, 60.0f, [&](int i) {
    if (v->airspeed > 30.0f && v->grabbed_control == 0) {
      // Rotation: the stick held back a little, as the Down key holds it.
      v->pitch_input = 0.3f;
      v->grabbed_control = 1;
    }
    if (airborne_at < 0.0f && !v->on_ground && !v->crashed && v->height_above_surface > 10.0f)
      airborne_at = static_cast<float>(i) / 60.0f;
  });
  EXPECT_GE(airborne_at, 0.0f) << "speed " << v->airspeed;
}

TEST_F(drive, the_jeep_drives_100_m) {
  auto v = load("jeep", 2.0f, false);
  v->brakes_held = 0;
  v->autopilot_on = 0;
  v->engine_on = 1;
  v->set_throttles(1.0f);
  run(*v, 60.0f, [](int) {});
  EXPECT_GT(horizontal_distance(*v), 100.0f) << "speed " << v->airspeed;
  EXPECT_EQ(v->crashed, 0);
}

// Its autopilot switched off, started, its brake let go and the throttle opened by its keys, the
// jeep runs up to the speed at which its engine's power, all of it at the wheels, only holds its
// air drag, and stays on the ground: the limit follows from its vehicle.cfg (horsepower, frontal
// area and drag coefficient).
TEST_F(drive, the_jeep_at_full_throttle_tops_out_where_its_power_meets_its_drag) {
  auto v = load("jeep", 2.0f, false);
  ASSERT_EQ(v->autopilot_on, 1);
  v->do_action(16);  // the controller's autopilot button: the driver takes over
  for (const int key : {'E', 'B'}) v->handle_key(os::wm_keydown, os::wparam(key), 0);
  for (int i = 0; i < 20; ++i) v->handle_key(os::wm_keydown, os::wparam('6'), 0);
  const float power = v->motor_hp * 745.7f;
  const float top = std::cbrt(2.0f * power / (1.225f * v->body_area * v->body_cd));
  float fastest = 0.0f, highest = 0.0f;
  run(*v, 120.0f, [&](int) {
    fastest = std::max(fastest, v->airspeed);
    highest = std::max(highest, v->height_above_surface);
  });
  EXPECT_LT(top, 50.0f) << "a jeep's top speed";
  EXPECT_LT(fastest, 1.02f * top);
  EXPECT_GT(v->airspeed, 0.9f * top);
  EXPECT_LT(highest, 1.0f) << "on its wheels";
  EXPECT_EQ(v->crashed, 0) << proxie.status_line;
}

TEST_F(drive, the_launch_sails_100_m_on_flat_water) {
  surface.water = 0.0f;
  surface.ground = -50.0f;
  auto v = load("launch", 0.0f, false);
  v->autopilot_on = 0;
  v->engine_on = 1;
  v->set_throttles(1.0f);
  float deepest_bow = 0.0f;
  run(*v, 60.0f, [&](int) { deepest_bow = std::min(deepest_bow, v->pitch); });
  EXPECT_GT(horizontal_distance(*v), 100.0f) << "speed " << v->airspeed;
  EXPECT_GT(v->airspeed, 3.0f);
  EXPECT_GT(deepest_bow, -0.1f);
  EXPECT_EQ(v->crashed, 0) << proxie.status_line;
  EXPECT_EQ(v->in_water, 1);
}

// Placed in flight the autopilot holds the height it was placed at, here 100 m, with the
// collective alone; it flies on at its held pitch meanwhile.
TEST_F(drive, the_helicopter_on_autopilot_holds_100_m) {
  auto v = load("helicopter", 100.0f, true);
  ASSERT_EQ(v->autopilot_on, 1);
  ASSERT_FLOAT_EQ(v->autopilot_target, 100.0f);
  float lowest = 1e9f, highest = -1e9f;
  run(*v, 90.0f, [&](int) {
    lowest = std::min(lowest, v->altitude);
    highest = std::max(highest, v->altitude);
  });
  EXPECT_GT(lowest, 90.0f);
  EXPECT_LT(highest, 110.0f);
  EXPECT_NEAR(v->altitude, 100.0f, 5.0f);
  EXPECT_EQ(v->crashed, 0) << proxie.status_line;
}

}  // namespace
