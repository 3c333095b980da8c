// The motor and rotor models: propeller efficiency at rest, thin air and empty tables, the
// variable-pitch engine's fuel, the afterburner, the rocket and car drive, the reversed water
// jet, and the main rotor's torque limit and azimuth.
#include <gtest/gtest.h>

#include <cmath>

#include "physics_fixture.h"

namespace {

using namespace physics_test;

// A running motor of `type` on its own at height y, at full throttle.
tree running_motor(std::int32_t type, float y = 10.0f, vector3 v = {}) {
  // The point has no parent, so it is the root of its own tree and its forces can be read straight
  // off it without a body to carry them.
  tree p(body_point::add_point(nullptr, 0.0f, y, 0.0f, element::motor, "motor"));
  p->motor_type = type;
  p->engine_on = 1;
  p->throttle = 1.0f;
  p->rpm = 3000.0f;
  // Runs last, so the world position is in place before a test calls the motor, which needs the
  // height.
  body_point::update_transforms(p.get(), &v);
  return p;
}

// The part of the range above rpm_min that the motor is using: 0 at or below rpm_min, 1 at
// rpm_max. It needs rpm_max to differ from rpm_min, or the division has no finite result.
float share(const body_point* p) {
  return std::max(0.0f, p->rpm - p->rpm_min) / (p->rpm_max - p->rpm_min);
}

TEST(body_motors, a_propeller_at_rest_works_at_the_first_searched_efficiency) {
  test_surface s;
  physics_world w(s);
  tree p = running_motor(motor::prop);
  body_point::motor(p.get(), 0.01f);
  ASSERT_TRUE(p->tables_ready);
  // Solves thrust = eta * power / speed for eta, with the third table entry as the speed and 745.7
  // W to the horsepower. The share is read after the motor call, so it uses the rpm that call left
  // behind.
  const float eta = p->thrust * p->forward_table[2] / (p->motor_hp * 745.7f * share(p.get()));
  EXPECT_NEAR(eta, 0.10f, 1e-4f);
  EXPECT_GT(p->force.z, 0.0f);
  EXPECT_NEAR(p->torque.z, p->rotor_torque, 1e-3f);
}

TEST(body_motors, a_propeller_stops_in_air_of_half_its_reference_density) {
  test_surface s;
  physics_world w(s);
  tree p = running_motor(motor::prop);
  // Raises the reference instead of the height, so the motor stays at 10 m and the density ratio
  // is what stops it.
  p->density_reference = 2.0f;
  body_point::motor(p.get(), 0.01f);
  EXPECT_FALSE(p->engine_on);
  EXPECT_EQ(p->thrust, 0.0f);
}

TEST(body_motors, a_propeller_without_power_gives_no_thrust_and_keeps_its_first_tables) {
  test_surface s;
  physics_world w(s);
  tree p = running_motor(motor::prop);
  // Must be set before the first motor call, because that call builds the tables from the power it
  // finds. Zero power leaves zero entries, and the 100 hp given later does not rebuild them.
  p->motor_hp = 0.0f;
  for (int i = 0; i < 3; ++i) body_point::motor(p.get(), 0.01f);
  EXPECT_EQ(p->thrust, 0.0f);
  EXPECT_TRUE(finite(p->force));
  p->motor_hp = 100.0f;
  body_point::motor(p.get(), 0.01f);
  EXPECT_EQ(p->forward_table[5], 0.0f);  // built once, with the first power
  EXPECT_EQ(p->thrust, 0.0f);
}

TEST(body_motors, a_decelerating_variable_pitch_engine_gains_fuel) {
  test_surface s;
  physics_world w(s);
  tree p = running_motor(motor::propvp);
  p->rpm = 6000.0f;
  p->throttle = 0.0f;
  // The two halves mirror each other: with the throttle closed the rpm falls and the fuel rises,
  // with it open the rpm rises and the fuel falls. The second half compares with its own reading,
  // taken after the gain, so the first cannot hide a wrong sign.
  const float fuel = p->fuel;
  body_point::motor(p.get(), 0.01f);
  EXPECT_GT(p->fuel, fuel);
  EXPECT_LT(p->rpm, 6000.0f);
  p->throttle = 1.0f;
  p->rpm = 1000.0f;
  const float full = p->fuel;
  body_point::motor(p.get(), 0.01f);
  EXPECT_LT(p->fuel, full);
  EXPECT_GT(p->rpm, 1000.0f);
}

TEST(body_motors, the_afterburner_burns_three_and_a_half_times_the_fuel_and_lights_once) {
  test_surface s;
  physics_world w(s);
  // Returns the fuel burnt per second, scaled up to a full rpm share. The two throttle settings
  // may leave different rpm, and dividing the share out of both fuel and thrust makes them
  // comparable.
  const auto burn = [](float throttle, float& thrust, bool& lit) {
    tree p = running_motor(motor::jetab);
    p->throttle = throttle;
    p->rpm = 5000.0f;
    // A small tank keeps the difference precise. Near 1000 a float moves in steps of about 6e-5,
    // which over 0.01 s would be an error of up to 0.006, more than the 1e-3 tolerance below.
    p->fuel = 1.0f;
    const float fuel = p->fuel;
    body_point::motor(p.get(), 0.01f);
    const float used = (fuel - p->fuel) / (share(p.get()) * 0.01f);
    thrust = p->thrust / share(p.get());
    lit = p->afterburner_lit;
    // Clears the flag by hand so that the second call would have to set it again to be noticed.
    // Thrust and flag are copied out above because that call may change both.
    p->afterburner_lit = 0;
    body_point::motor(p.get(), 0.01f);
    EXPECT_FALSE(p->afterburner_lit);  // lit only when it starts burning
    return used;
  };
  float dry = 0.0f, wet = 0.0f;
  // Both flags start opposite to the expected result, so one that is not written fails the check.
  bool lit_dry = true, lit_wet = false;
  EXPECT_NEAR(burn(0.8f, dry, lit_dry), 1.0f, 1e-3f);
  EXPECT_NEAR(burn(0.9f, wet, lit_wet), 3.5f, 1e-3f);
  EXPECT_NEAR(wet / dry, 1.65f, 1e-3f);
  EXPECT_FALSE(lit_dry);
  EXPECT_TRUE(lit_wet);
}

TEST(body_motors, only_the_rocket_and_surface_drives_run_above_their_ceiling) {
  test_surface s;
  physics_world w(s);
  // The motor call itself clears engine_on when it refuses to run, so one call at 25000 m is
  // enough to tell the types apart.
  const struct {
    std::int32_t type;
    bool keeps_running;
  } cases[] = {{motor::prop, false}, {motor::jet, false}, {motor::rocket, true}};
  for (const auto& c : cases) {
    tree p = running_motor(c.type, 25000.0f);
    body_point::motor(p.get(), 0.01f);
    EXPECT_EQ(p->engine_on != 0, c.keeps_running) << c.type;
  }
}

TEST(body_motors, a_car_drives_only_on_its_wheels_and_upright) {
  test_surface s;
  physics_world w(s);
  // The second and third cases each spoil one condition of the first. A roll of 1.2 rad is about
  // 69 degrees.
  const struct {
    bool wheels_down;
    float roll;
    bool drives;
  } cases[] = {{true, 0.0f, true}, {false, 0.0f, false}, {true, 1.2f, false}};
  for (const auto& c : cases) {
    tree t(make_root(1000.0f, 2.0f, 0.0f, 1.0f, 0.0f));
    // The roll comes first in the product, so it turns the body about its own origin and leaves
    // its position alone.
    t->local = math::matrix_multiply(math::matrix_rotation_z(c.roll), t->local);
    // Set by hand, because the tree has no wheels and no ground contact is worked out here.
    t->wheel_was_on_ground = c.wheels_down;
    body_point* m = body_point::add_point(t.get(), 0.0f, 0.0f, 0.0f, element::motor, "drive");
    m->motor_type = motor::car;
    m->engine_on = 1;
    m->throttle = 1.0f;
    m->rpm = 4000.0f;
    body_point::update_transforms(t.get());
    body_point::motor(m, 0.01f);
    // Thrust is produced in all three cases; what the conditions decide is whether it reaches the
    // body as a force.
    EXPECT_GT(m->thrust, 0.0f);
    EXPECT_EQ(math::length(m->force) > 0.0f, c.drives) << c.wheels_down << " " << c.roll;
  }
}

TEST(body_motors, a_water_jet_with_its_bucket_down_pushes_back_with_a_quarter_of_its_thrust) {
  test_surface s;
  s.water = 20.0f;
  physics_world w(s);
  tree p = running_motor(motor::waterjet, -1.0f);
  p->pitch = 0.0f;
  body_point::motor(p.get(), 0.01f);
  ASSERT_GT(p->thrust, 0.0f);
  EXPECT_NEAR(p->force.z, -0.25f * p->thrust, 1e-3f);
  p->pitch = 1.0f;
  // Cleared so that the second reading holds nothing of the backward push. Going forward the force
  // is the full thrust, capped at max_thrust.
  p->force = {};
  body_point::motor(p.get(), 0.01f);
  EXPECT_NEAR(p->force.z, std::min(p->thrust, p->max_thrust), 1e-3f);
}

// A powered main rotor at rest over the ground, its blades level.
tree main_rotor() {
  tree p(body_point::add_point(nullptr, 0.0f, 100.0f, 0.0f, element::mrotor, "rotor"));
  p->rotor_powered = 1;
  p->engine_on = 1;
  p->motor_hp = 2000.0f;
  p->i_yy = 50.0f;
  p->max_rotor_accel = 5.0f;
  body_point::update_transforms(p.get());
  return p;
}

TEST(body_motors, the_main_rotor_speeds_up_no_faster_than_its_limit_and_its_azimuth_wraps) {
  test_surface s;
  physics_world w(s);
  tree p = main_rotor();
  float angle = 0.0f;
  for (int i = 0; i < 2000; ++i) {
    const float before = p->rotor_speed;
    body_point::main_rotor(p.get(), 0.01f);
    // The blades' own drag only slows it further.
    EXPECT_LE(p->rotor_speed - before, p->max_rotor_accel * 0.01f + 1e-4f);
    EXPECT_GE(p->rotor_angle, 0.0f);
    EXPECT_LE(p->rotor_angle, 6.2831853f);
    angle = p->rotor_angle;
  }
  // Shows that the rotor really spun up, since a rotor that stood still would pass the limits
  // above. At the full limit 10 rad/s takes 2 s of the 20 s run.
  EXPECT_GT(p->rotor_speed, 10.0f);
  EXPECT_LE(angle, 6.2831853f);
  // Without real effects the drive does not turn the body.
  EXPECT_NEAR(p->torque.y, 0.0f, 1e-3f);
  app.real_effects = 1;
  body_point::main_rotor(p.get(), 0.01f);
  // The torque on the body was still near zero after 2000 steps, so this reading comes from the
  // one call with real effects on. The tolerance grows with the torque, as float error does.
  EXPECT_NEAR(p->torque.y, p->rotor_torque, 1e-3f * std::max(1.0f, p->rotor_torque));
}

// An unpowered rotor in still air takes its blades' drag and gives nothing back, whichever way
// it turns and whatever the pitch: its speed only falls while its thrust holds up the disc.
TEST(body_motors, an_unpowered_main_rotor_in_still_air_only_slows) {
  test_surface s;
  physics_world w(s);
  for (const std::uint8_t ccw : {0, 1}) {
    for (const float pitch : {0.05f, 0.15f, 0.25f}) {
      tree p = main_rotor();
      p->rotor_powered = 0;
      p->rotor_ccw = ccw;
      p->wing_cla = 5.5f;
      p->wing_cd0 = p->wing_cdi = 0.02f;
      p->r_blade = 5.0f;
      p->c_blade = 0.2f;
      p->num_blades = 2;
      p->deflection = pitch;
      // With 5 m blades, 40 rad/s is 200 m/s at the tip, so there is plenty of speed to lose over
      // the 2 s run.
      p->rotor_speed = 40.0f;
      for (int i = 0; i < 200; ++i) {
        const float before = p->rotor_speed;
        // Emptied before each step, so the lift check after the loop compares one step's force
        // with the same step's thrust.
        p->force = {};
        body_point::main_rotor(p.get(), 0.01f);
        // The comparison is strict: a single step without loss fails. The braces turn ccw into an
        // int, because a std::uint8_t would print as a character.
        ASSERT_LT(p->rotor_speed, before) << "ccw " << int{ccw} << " pitch " << pitch << " step " << i;
      }
      EXPECT_GT(p->rotor_thrust, 0.0f);
      EXPECT_GT(p->force.y, 0.9f * p->rotor_thrust);
    }
  }
}

}  // namespace
