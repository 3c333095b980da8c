// Crash, repair and placing of a vehicle: the lockout, the effect by severity, what a crash
// clears, the repair's refuelling and attitude, and the flight and surface placements.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "physics_fixture.h"
#include "scene_graph/frame.h"
#include "vehicle_fixture.h"

namespace {

using namespace physics_test;

// A vehicle with its mass frame at (0, 50, 0), a body root, a motor and a main rotor.
struct crash_rig {
  // The frame and the root point are both put at a height of 50, so the drawn and the simulated
  // vehicle agree from the start. The motor and the rotor are children of the root and get their
  // world transforms from update_transforms, which therefore comes after them.
  explicit crash_rig(const surface_fixture& s) : w(s), v(vehicle_test::kite()) {
    create_frame(nullptr, &v->mass_frame, "mass_frame");
    create_frame(v->mass_frame, &v->smoke_frame, "smoke_frame");
    v->mass_frame->set_position(0.0f, 50.0f, 0.0f);
    v->root_point = make_root(1000.0f, 2.0f, 0.0f, 50.0f, 0.0f, "Kite");
    v->motor_points[0] = body_point::add_point(v->root_point, 0, 0, 2, element::motor, "m");
    v->main_rotor_point = body_point::add_point(v->root_point, 0, 2, 0, element::mrotor, "r");
    body_point::update_transforms(v->root_point);
    v->type = type_airplane;
    // A full tank, which is what a repair must fill up to.
    v->fuel_time = 1800.0f;
    // With tips at 150 m/s this radius gives the rotor speed of 30 expected further down.
    v->rotor_radius = 5.0f;
  }
  // Declared before the vehicle, so it is built first and destroyed last.
  physics_world w;
  std::unique_ptr<vehicle> v;
};

// The choice is a plain function of its three arguments, so no vehicle or world is needed. The
// surface matters at the middle severity: land and water both give spray but with different
// sounds, and in the air there is grey smoke. At 0.5 just the sound is left, and at 0 not even
// that, shown by slot -1.
TEST(vehicle_crash, effects_go_by_severity_and_where_the_vehicle_is) {
  const struct {
    float severity;
    bool ground, water;
    int slot;
    crash_effect::spawn_kind spawn;
  } cases[] = {
      {3.0f, false, false, 10, crash_effect::burst_and_fire},
      {1.5f, true, false, 5, crash_effect::spray},
      {1.5f, false, true, 15, crash_effect::spray},
      {1.5f, false, false, 5, crash_effect::grey_smoke},
      {0.5f, true, false, 5, crash_effect::none},
      {0.0f, true, false, -1, crash_effect::none},
  };
  for (const auto& c : cases) {
    const crash_effect e = choose_crash_effect(c.severity, c.ground, c.water);
    EXPECT_EQ(e.sound_slot, c.slot) << c.severity;
    EXPECT_EQ(e.spawn, c.spawn) << c.severity;
    // Of these rows only the one with severity 3 is above the limit.
    EXPECT_EQ(e.restart, c.severity > 2.0f);
  }
}

TEST(vehicle_crash, a_crash_breaks_and_clears_the_vehicle_and_a_second_within_a_second_does_not) {
  test_surface s;
  crash_rig rig(s);
  vehicle& v = *rig.v;
  // The state is set away from its cleared values first, since a field that was already zero would
  // prove nothing.
  v.autopilot_on = 1;
  v.selected_station = 2;
  v.push_pending = 1;
  v.engine_on = 1;
  v.grabbed_control = 7;
  v.pid_integral[1] = 3.0f;
  v.automatic_controls[2] = 1;
  v.automatic_controls[5] = 1;
  v.crash(1.5f);
  EXPECT_TRUE(v.crashed);
  EXPECT_TRUE(v.root_point->broken);
  EXPECT_FALSE(v.autopilot_on);
  EXPECT_EQ(v.selected_station, 0);
  EXPECT_FALSE(v.push_pending);
  EXPECT_EQ(v.grabbed_control, 0);
  EXPECT_EQ(v.pid_integral[1], 0.0f);
  EXPECT_EQ(v.automatic_controls[2], 0);
  EXPECT_EQ(v.automatic_controls[5], 1);  // only the stick and pedal locks go
  EXPECT_TRUE(v.engine_on);               // the engine stays as it was
  // The time of the crash is kept because the lockout of one second is measured from it.
  EXPECT_EQ(v.last_crash_ms, static_cast<std::int32_t>(proxie.clock_ms));

  // Within the second nothing more happens, not even after a repair put it together.
  const std::int32_t first = v.last_crash_ms;
  // The parts are made whole directly and not with repair(), which would also set last_crash_ms to
  // 0.
  body_point::set_broken(v.root_point, false);
  rig.w.frame(500);
  // The higher severity does not get past the lockout either.
  v.crash(3.0f);
  EXPECT_FALSE(v.root_point->broken);
  EXPECT_EQ(v.last_crash_ms, first);
  // Together with the 500 before, this makes 1100 ms since the first crash, so the next one
  // counts.
  rig.w.frame(600);
  v.crash(3.0f);
  EXPECT_TRUE(v.root_point->broken);
}

TEST(vehicle_crash, a_repair_refuels_an_empty_tank_stands_it_up_and_keeps_its_speed) {
  test_surface s;
  crash_rig rig(s);
  vehicle& v = *rig.v;
  v.heading = 1.0f;
  // The yaw equals the heading, while pitch and roll are tilted, so the checks can tell what the
  // repair keeps from what it levels.
  v.mass_frame->set_rotation(1.0f, 0.4f, -0.7f);
  v.crash(3.0f);
  // Emptied after the crash, as the refuelling is for a tank that has run dry.
  v.fuel = 0.0f;
  v.root_point->velocity = {3.0f, -1.0f, 4.0f};
  v.root_point->angular_velocity = {1.0f, 2.0f, 0.5f};
  v.mass_frame->damage = 40;
  // Cleared so that the flag found afterwards is the one repair() sets.
  proxie.origin_shifted = 0;
  v.repair();
  EXPECT_EQ(v.fuel, 1800.0f);
  EXPECT_EQ(v.motor_points[0]->fuel, 1800.0f);
  EXPECT_FALSE(v.crashed);
  EXPECT_FALSE(v.root_point->broken);
  EXPECT_EQ(v.last_crash_ms, 0);
  EXPECT_EQ(v.mass_frame->damage, 0);
  EXPECT_EQ(math::length(v.root_point->angular_velocity), 0.0f);
  EXPECT_FLOAT_EQ(v.root_point->velocity.x, 3.0f);
  EXPECT_FLOAT_EQ(v.root_point->velocity.z, 4.0f);
  EXPECT_NEAR(v.root_point->world.m[1][1], 1.0f, 1e-6f);  // upright
  // The third row of the matrix is the forward axis, so its x and z give the heading back: still 1
  // radian.
  EXPECT_NEAR(std::atan2(v.root_point->world.m[2][0], v.root_point->world.m[2][2]), 1.0f, 1e-5f);
  EXPECT_FLOAT_EQ(v.root_point->position.y, 50.0f);
  EXPECT_FLOAT_EQ(v.main_rotor_point->rotor_speed, 30.0f);  // 150 m/s at the tips
  EXPECT_TRUE(proxie.origin_shifted);  // the jump back is no motion of the points
  // proxie is shared between tests, so the flag is put back.
  proxie.origin_shifted = 0;
}

TEST(vehicle_crash, parts_bound_again_after_a_change_leave_a_crashed_vehicle_whole) {
  test_surface s;
  crash_rig rig(s);
  vehicle& v = *rig.v;
  v.crash(3.0f);
  ASSERT_TRUE(v.crashed);
  v.rebind_parts();
  EXPECT_FALSE(v.crashed);
  EXPECT_FALSE(v.root_point->broken);
  proxie.origin_shifted = 0;
}

// The speed through the air comes from the reference speed, and the wind is added to it to get the
// speed over the ground: x is the wind's 2 alone, and z is the airspeed less 1.
TEST(vehicle_crash, placed_in_the_air_it_flies_at_its_reference_speed_with_the_wind) {
  test_surface s;
  crash_rig rig(s);
  vehicle& v = *rig.v;
  v.mass_frame->set_position(0.0f, 0.0f, 0.0f);
  v.reference_speed = 30.0f;
  v.has_engine = 1;
  v.has_gear = 1;
  proxie.wind_x = 2.0f;
  proxie.wind_z = -1.0f;
  v.place(0.0f, 0.0f, 0.0f, true);
  EXPECT_NEAR(v.airspeed, 29.7f, 0.05f);
  EXPECT_NEAR(v.root_point->velocity.z, v.airspeed - 1.0f, 1e-4f);
  EXPECT_FLOAT_EQ(v.root_point->velocity.x, 2.0f);
  EXPECT_TRUE(v.engine_on);
  EXPECT_FALSE(v.gear_down);
  // The frame was put at height 0, and the autopilot is told to hold that height.
  EXPECT_FLOAT_EQ(v.autopilot_target, 0.0f);

  // The same vehicle is placed again as a helicopter, which hovers: no airspeed, but a rotor that
  // already turns at 150 / 5 = 30.
  v.type = type_helicopter;
  v.place(0.5f, 0.0f, 0.0f, true);
  EXPECT_EQ(v.airspeed, 0.0f);
  EXPECT_FLOAT_EQ(v.heading, 0.5f);
  EXPECT_FLOAT_EQ(v.main_rotor_point->rotor_speed, 30.0f);
  proxie.wind_x = proxie.wind_z = 0.0f;
}

// The vehicle goes onto the highest surface below it. The first row has land at 5 above water at
// 0, and the last a deck at 3 above both; a gear adds 1.2 to that height. A deck counts as ground.
TEST(vehicle_crash, placed_on_the_surface_it_rests_on_its_gear_hull_or_a_moving_deck) {
  const struct {
    const char* name;
    std::int32_t type;
    float ground, water;
    std::optional<float> deck;
    float expected_y;
    bool on_ground, in_water;
  } cases[] = {
      {"gear on land", type_airplane, 5.0f, 0.0f, {}, 5.0f + 1.2f, true, false},
      // A boat floats its hull offset below the water: boat_offset 0.8 less [boat_cgy] 1.
      {"hull on water", type_boat, -10.0f, 0.5f, {}, 0.5f + 0.2f, false, true},
      {"on a deck", type_airplane, -10.0f, 0.0f, 3.0f, 3.0f + 1.2f, true, false},
  };
  for (const auto& c : cases) {
    test_surface s;
    s.ground = c.ground;
    s.water = c.water;
    s.deck_height = c.deck;
    // Set in each row, but it must carry over to the vehicle only where there is a deck.
    s.deck_velocity = {0.0f, 0.0f, 6.0f};
    crash_rig rig(s);
    vehicle& v = *rig.v;
    v.type = c.type;
    v.boat_offset = 0.8f;
    v.has_engine = 1;
    // Running beforehand, so that place() is seen to stop it.
    v.engine_on = 1;
    v.place(0.0f, 0.0f, 0.0f, false);
    EXPECT_NEAR(v.mass_frame->world.m[3][1], c.expected_y, 1e-4f) << c.name;
    // The frame and the physics point are checked apart, because moving just one would make the
    // vehicle jump at the next step.
    EXPECT_NEAR(v.root_point->position.y, c.expected_y, 1e-4f) << c.name;
    EXPECT_EQ(v.on_ground != 0, c.on_ground) << c.name;
    EXPECT_EQ(v.in_water != 0, c.in_water) << c.name;
    EXPECT_FALSE(v.engine_on) << c.name;
    EXPECT_FLOAT_EQ(v.root_point->velocity.z, c.deck ? 6.0f : 0.0f) << c.name;
    // A boat's autopilot holds a speed, so its target is the reference speed. For the others it is
    // a height 500 above the resting place, 506.2 for the row on land.
    if (c.type == type_boat) {
      EXPECT_FLOAT_EQ(v.autopilot_target, v.reference_speed);
    } else {
      EXPECT_NEAR(v.autopilot_target, c.expected_y + 500.0f, 1e-3f) << c.name;
    }
  }
}

}  // namespace
