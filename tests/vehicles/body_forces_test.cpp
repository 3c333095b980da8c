// The element force models: air data, contact points (deep penetration, friction anchor,
// friction on decks and objects, buoyancy), wheels' skid, bumpers' cadence and responses, wings'
// stall and slipstream, cables and balloons.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "physics_fixture.h"
#include "platform/os/random.h"

namespace {

using namespace physics_test;

// A lone point of `kind` at (x, y, z) moving at `v`: its own root, so a model that pushes the
// root pushes the point.
tree lone_point(std::int32_t kind, vector3 at, vector3 v = {}) {
  // With a null parent the new point is a root. The velocity is not part of add_point; it arrives
  // with the update_transforms call, which also has to run before a force model reads the point's
  // world position.
  tree p(body_point::add_point(nullptr, at.x, at.y, at.z, kind, "p"));
  body_point::update_transforms(p.get(), &v);
  return p;
}

TEST(body_forces, air_data_follows_the_standard_atmosphere) {
  test_surface s;
  physics_world w(s);
  const struct {
    float altitude, density, temperature;
  } cases[] = {{0.0f, 1.225f, 288.15f},
               {5000.0f, 0.7364f, 255.65f},
               {11000.0f, 0.3639f, 216.65f},
               {15000.0f, 0.1948f, 216.65f}};
  for (const auto& c : cases) {
    // The altitude is the local height plus the origin's offset: for 5000 m the point sits at 4700
    // and the offset adds 300. A model that looked at the local height alone would miss the
    // table's values.
    tree p = lone_point(element::drag, {0.0f, c.altitude - 300.0f, 0.0f});
    proxie.origin_offset[1] = 300.0f;
    body_point::update_air_data(p.get());
    EXPECT_NEAR(p->altitude, c.altitude, 1e-2f);
    // The tolerance is a share of the value because density falls from 1.225 to 0.1948 over the
    // table. Temperature drops 6.5 K per km, 288.15 - 32.5 = 255.65 at 5 km, and stays level from
    // 11 km up.
    EXPECT_NEAR(p->air_density, c.density, c.density * 0.01f) << c.altitude;
    EXPECT_NEAR(p->air_temperature, c.temperature, 0.5f) << c.altitude;
  }
}

TEST(body_forces, a_submerged_hydrofoil_works_in_water_against_its_motion) {
  test_surface s;
  s.water = 5.0f;
  physics_world w(s);
  proxie.current_x = 1.0f;
  tree p = lone_point(element::wing, {0.0f, 2.0f, 0.0f}, {0.0f, 0.0f, 8.0f});
  p->is_hydro = 1;
  body_point::update_air_data(p.get());
  EXPECT_TRUE(p->in_water);
  EXPECT_EQ(p->air_density, 1000.0f);
  EXPECT_EQ(p->air_temperature, 288.0f);
  // Flow is the point's velocity less the current's: 0 - 1 = -1 across and 8 - 0 = 8 ahead. At
  // height 2 under a water level of 5 the foil is submerged, so water's density replaces the
  // air's.
  EXPECT_FLOAT_EQ(p->flow.x, -1.0f);
  EXPECT_FLOAT_EQ(p->flow.z, 8.0f);
}

TEST(body_forces, a_deep_contact_lifts_or_pushes_the_body_and_springs_at_its_landing_depth) {
  test_surface s;
  physics_world w(s);
  const struct {
    float depth, sink_speed, lift, push;
  } cases[] = {
      {6.0f, 0.0f, 5.0f, 0.0f},   // beyond five landing depths: moved out at once
      {3.0f, 40.0f, 0.0f, 5.0f},  // within: pushed out at most 5 m/s
      {3.0f, 4.0f, 0.0f, 1.0f},
      {0.5f, 4.0f, 0.0f, 0.0f},  // within its landing depth: the spring alone
  };
  for (const auto& c : cases) {
    // With a landing depth of 1, a depth of 6 is past the limit of 5, so the point moves up by 5
    // and ends 1 deep. At depth 3 only the speed changes: sinking at 40 becomes 35, sinking at 4
    // becomes 3.
    tree p = lone_point(element::point, {0.0f, -c.depth, 0.0f}, {0.0f, -c.sink_speed, 0.0f});
    p->max_land = 1.0f;
    // Without damping the vertical force is the spring's alone. It works on at most the landing
    // depth: 0.5 deep gives 500, and 3 or 6 deep both give 1000.
    p->kd = 0.0f;
    p->kt = 1000.0f;
    body_point::contact(p.get(), 0.01f, false);
    EXPECT_NEAR(p->local.m[3][1], -c.depth + c.lift, 1e-4f) << c.depth;
    EXPECT_NEAR(p->velocity.y, -c.sink_speed + c.push, 1e-4f) << c.depth << " " << c.sink_speed;
    EXPECT_NEAR(p->force.y, 1000.0f * std::min(c.depth, 1.0f), 1e-2f) << c.depth;
    EXPECT_TRUE(p->on_ground);
  }
}

TEST(body_forces, the_friction_anchor_stretches_at_most_20_cm_and_goes_with_the_contact) {
  test_surface s;
  physics_world w(s);
  tree p = lone_point(element::point, {0.0f, -0.05f, 0.0f}, {10.0f, 0.0f, 0.0f});
  // Each call slides 10 m/s x 0.01 s = 0.1 m, so five calls would stretch the anchor to 0.5 m; the
  // limit holds it at 0.2.
  for (int i = 0; i < 5; ++i) body_point::contact(p.get(), 0.01f, false);
  EXPECT_NEAR(p->offset.x, 0.2f, 1e-5f);
  EXPECT_NEAR(p->offset.z, 0.0f, 1e-6f);
  EXPECT_LT(p->force.x, 0.0f);  // friction against the slide
  p->local.m[3][1] = 1.0f;
  // Writing the local matrix alone does not move the point's world position, so the transforms are
  // renewed before the contact is tried again, now 1 m clear of the ground.
  body_point::update_transforms(p.get());
  body_point::contact(p.get(), 0.01f, false);
  EXPECT_EQ(math::length(p->offset), 0.0f);
}

TEST(body_forces, friction_on_decks_and_objects_is_a_tenth_of_that_on_the_ground) {
  const struct {
    const char* name;
    bool deck, object;
    float mu;
  } cases[] = {
      {"ground", false, false, 1.0f}, {"deck", true, false, 0.1f}, {"object", false, true, 0.1f}};
  for (const auto& c : cases) {
    test_surface s;
    // The ground is put far below, so the deck or the object is the only thing the point can touch
    // and the friction measured is its own.
    if (c.deck || c.object) s.ground = -50.0f;
    if (c.deck) {
      s.deck_height = 0.0f;
      s.deck_velocity = {4.0f, 0.0f, 0.0f};
    }
    if (c.object) s.object_height = 0.0f;
    physics_world w(s);
    tree t(make_root(1000.0f, 2.0f, 0.0f, 0.98f, 0.0f));
    // The root is at height 0.98 and the point 1 m under it, so the contact starts 2 cm deep.
    body_point* p = body_point::add_point(t.get(), 0.0f, -1.0f, 0.0f, element::point, "p");
    p->kf = 1.0f;
    const vector3 v{10.0f, 0.0f, 0.0f};
    body_point::update_transforms(t.get(), &v);
    w.frame(17);
    body_point::step(t.get());
    ASSERT_TRUE(p->on_ground) << c.name;
    // Dividing by the load takes the weight and the spring out of the result, and with kf at 1 the
    // ratio is the surface's factor itself. On the deck, moving at 4 m/s, the body still slides at
    // 6.
    EXPECT_NEAR(-p->force.x / p->force.y, c.mu, c.mu * 0.02f) << c.name;
  }
}

TEST(body_forces, buoyancy_is_capped_and_a_broken_point_loses_it_as_it_sinks) {
  test_surface s;
  s.ground = -100.0f;
  s.water = 0.0f;
  physics_world w(s);
  for (const float depth : {2.0f, 10.0f}) {
    tree p = lone_point(element::point, {0.0f, -depth, 0.0f});
    p->wkt = 1000.0f;
    p->max_float = 5000.0f;
    p->water_level = 0.0f;
    body_point::contact(p.get(), 0.01f, false);
    // At 2 m the lift is 2000, under the cap; at 10 m it would be 10000 and is cut to 5000. The
    // ground at -100 adds nothing.
    EXPECT_NEAR(p->force.y, std::min(1000.0f * depth, 5000.0f), 1e-2f) << depth;
    EXPECT_TRUE(p->in_water);
  }
  platform::os::seed_random(7);
  tree p = lone_point(element::point, {0.0f, -2.0f, 0.0f});
  p->wkt = 1000.0f;
  body_point::set_broken(p.get(), true);
  const float start = p->sink_timer;
  ASSERT_GE(start, -20.0f);
  ASSERT_LE(start, 20.0f);
  // Forty seconds span the whole range from -20 to 20 that the timer may start in. The force is
  // cleared before each call, so the value checked at the end belongs to the last call alone.
  for (float t = 0.0f; t < 40.0f; t += 0.1f) {
    p->force = {};
    body_point::contact(p.get(), 0.1f, false);
  }
  EXPECT_EQ(p->force.y, 0.0f);
}

TEST(body_forces, a_wheel_skids_only_sliding_fast_and_sideways) {
  test_surface s;
  physics_world w(s);
  const struct {
    float side, rolling;
    // Standing still, 6 m/s sideways skids and 4 does not. Rolling at 20 m/s the same 6 is no
    // longer enough, but 8 is: the sideways speed is also weighed against the rolling speed.
    bool skid;
  } cases[] = {{6.0f, 0.0f, true}, {4.0f, 0.0f, false}, {6.0f, 20.0f, false}, {8.0f, 20.0f, true}};
  for (const auto& c : cases) {
    tree p = lone_point(element::wheel, {0.0f, -0.1f, 0.0f}, {c.side, 0.0f, c.rolling});
    body_point::wheel(p.get(), 0.01f, false);
    EXPECT_EQ(p->skid != 0, c.skid) << c.side << " " << c.rolling;
    EXPECT_TRUE(p->wheel_on_ground);
    // In contact a wheel's altitude holds how deep it is pressed in, a positive 0.1 for a point at
    // -0.1, not its height above the ground.
    EXPECT_NEAR(p->altitude, 0.1f, 1e-5f);
  }
}

// A bumper looking forward from the front of a body moving at 1 m/s.
struct bumper_rig {
  explicit bumper_rig(test_surface& s) : w(s), t(make_root(1000.0f, 2.0f, 0.0f, 10.0f, 0.0f)) {
    b = body_point::add_point(t.get(), 0.0f, 0.0f, 2.0f, element::bumper, "bumper");
    b->ray_length = 5.0f;
    const vector3 v{0.0f, 0.0f, 1.0f};
    body_point::update_transforms(t.get(), &v);
  }
  // Members are built in the order they are declared, so the world is in place before the body is
  // made, and it is destroyed after the body.
  physics_world w;
  tree t;
  body_point* b = nullptr;
};

TEST(body_forces, a_bumper_casts_every_200_ms_out_of_contact_and_every_sub_step_in_it) {
  test_surface s;
  bumper_rig rig(s);
  rig.w.run(rig.t.get(), 1.0f);
  // One second holds five intervals of 200 ms, and a sixth cast fits when the first comes at the
  // very start. A surface height of -1000000 stands for nothing hit.
  EXPECT_GE(s.casts, 5);
  EXPECT_LE(s.casts, 6);
  EXPECT_EQ(rig.b->surface_height, -1000000.0f);

  s.casts = 0;
  s.object_hit = surface_fixture::hit{-3.0f, {0.0f, 0.0f, -1.0f}, {}, nullptr, true};
  // The next cast, at most 200 ms on, finds the object 2 m deep.
  for (int i = 0; i < 15 && rig.b->surface_height < 0.0f; ++i) {
    rig.w.frame(17);
    body_point::step(rig.t.get());
  }
  ASSERT_FLOAT_EQ(rig.b->surface_height, 2.0f);
  int sub_steps = 0;
  // The count starts again only once contact is made, so it can be compared exactly with the
  // sub-steps of the next ten frames.
  s.casts = 0;
  for (int i = 0; i < 10; ++i) {
    rig.w.frame(17);
    body_point::step(rig.t.get());
    sub_steps += proxie.step_count;
  }
  EXPECT_EQ(s.casts, sub_steps);
}

TEST(body_forces, a_bumper_pushing_a_vehicle_gives_it_the_opposite_force_for_200_ms) {
  test_surface s;
  bumper_rig rig(s);
  tree other(make_root(2000.0f, 2.0f, 0.0f, 10.0f, 5.0f, "other"));
  body_point::update_transforms(other.get());
  s.vehicle_hit = surface_fixture::hit{-4.5f, {0.0f, 0.0f, -1.0f}, {}, other.get(), true};
  rig.w.frame(17);
  body_point::step(rig.t.get());
  ASSERT_EQ(rig.b->target_point, other.get());
  EXPECT_LT(rig.b->force.z, 0.0f);
  EXPECT_FLOAT_EQ(other->impulse_force.z, -rig.b->force.z);
  EXPECT_EQ(other->impulse_until, static_cast<std::int32_t>(proxie.clock_ms) + 200);
  // The impulse acts in the other body's sub-steps until it runs out.
  body_point::step_point(other.get(), 0.01f, true, false, false, 0.0f, 0.0f);
  EXPECT_FLOAT_EQ(other->force.z, other->impulse_force.z);
}

TEST(body_forces, a_bumper_hitting_an_object_stops_the_body_going_into_it) {
  test_surface s;
  bumper_rig rig(s);
  const vector3 fast{0.0f, 0.0f, 8.0f};
  // This replaces the rig's 1 m/s with 8 m/s, a speed at which the impact also counts as a hard
  // one. The body may be thrown back afterwards, so the check only forbids going further in.
  body_point::update_transforms(rig.t.get(), &fast);
  s.object_hit = surface_fixture::hit{-2.0f, {0.0f, 0.0f, -1.0f}, {}, nullptr, true};
  rig.w.frame(17);
  body_point::step(rig.t.get());
  EXPECT_LE(rig.t->velocity.z, 1e-4f);
  EXPECT_TRUE(rig.t->bumper_impact);
  EXPECT_TRUE(rig.t->bumper_hard_impact);
}

// A wing meeting still air at angle of attack `alpha` at 30 m/s.
tree wing_at(float alpha, std::int32_t code = control::wingl) {
  // A positive angle needs air coming from below, so the wing moves downwards as it goes ahead: at
  // 0.2 rad about 6 m/s down and 29.4 ahead, with the speed always 30.
  const vector3 v{0.0f, -30.0f * std::sin(alpha), 30.0f * std::cos(alpha)};
  tree p = lone_point(element::wing, {0.0f, 100.0f, 0.0f}, v);
  p->control = code;
  p->wing_alm = 0.25f;
  p->wing_al0 = 0.0f;
  return p;
}

float lift_of(const body_point* p) {
  // `d` points the way the air streams past the wing, so the cross product with the wing's x axis
  // is at right angles to it and points up in level flight. Drag lies along `d` and drops out.
  const vector3 d = math::vec3_normalize(-p->flow);
  return math::dot(p->force, math::cross(axis_x(p), d));
}

TEST(body_forces, a_wing_stalls_past_its_stall_angle_and_positive_cl_never_pulls_down) {
  test_surface s;
  physics_world w(s);
  // The angles 0.2 and 0.5 lie on either side of wing_alm, 0.25. The stalled wing must still lift
  // a little, and at -0.2 positive_cl leaves no lift where a downward one would be expected.
  tree low = wing_at(0.2f);
  body_point::wing(low.get(), 0.01f);
  EXPECT_FALSE(low->stalled);
  EXPECT_NEAR(low->alpha, 0.2f, 1e-5f);
  tree high = wing_at(0.5f);
  body_point::wing(high.get(), 0.01f);
  EXPECT_TRUE(high->stalled);
  EXPECT_GT(lift_of(high.get()), 0.0f);
  tree negative = wing_at(-0.2f);
  negative->positive_cl = 1;
  body_point::wing(negative.get(), 0.01f);
  EXPECT_NEAR(lift_of(negative.get()), 0.0f, 1e-2f);
}

TEST(body_forces, slipstream_reaches_only_the_elevator_and_the_rudder) {
  test_surface s;
  physics_world w(s);
  const struct {
    std::int32_t code;
    bool washed;
  } cases[] = {{control::elevator, true},
               {control::rudder, true},
               {control::aileronl, false},
               {control::wingl, false},
               {control::canard, false}};
  for (const auto& c : cases) {
    // The body is at rest in still air, so the airspeed found is the slipstream's alone. Each
    // surface sits at the same place behind the root, which leaves the control code as the only
    // difference between the rows.
    tree t(make_root(100.0f, 1.0f, 0.0f, 100.0f, 0.0f));
    body_point* p = body_point::add_point(t.get(), 0.0f, 0.0f, -3.0f, element::wing, "w");
    p->control = c.code;
    p->prop_wash = 1.0f;
    t->wash_speed = 20.0f;
    body_point::update_transforms(t.get());
    body_point::wing(p, 0.01f);
    EXPECT_FLOAT_EQ(p->airspeed, c.washed ? 20.0f : 0.0f) << c.code;
  }
}

TEST(body_forces, a_slack_cable_pays_out_a_tenth_of_its_excess_at_full_pull) {
  test_surface s;
  physics_world w(s);
  tree target(make_root(500.0f, 1.0f, 0.0f, 0.0f, 120.0f, "target"));
  body_point::update_transforms(target.get());
  const struct {
    bool slack, rigid;
    float length_after, pull;
  } cases[] = {{true, false, 102.0f, 1000.0f},    // pays out, full force
               {false, false, 100.0f, 1000.0f},   // the spring is cut at the most force
               {false, true, 130.0f, -1000.0f}};  // a rigid line also pushes
  // The ends are 120 apart. A slack line of 100 is 20 short and pays out a tenth of that, to 102,
  // while still pulling at the full 1000. The rigid line of 130 is too long for the gap and pushes
  // instead.
  for (const auto& c : cases) {
    tree p = lone_point(element::cable, {});
    p->target_point = target.get();
    p->cable_slack_mode = c.slack;
    p->cable_rigid = c.rigid;
    p->cable_length = c.rigid ? 130.0f : 100.0f;
    body_point::cable(p.get());
    EXPECT_NEAR(p->cable_length, c.length_after, 1e-3f);
    EXPECT_NEAR(p->force.z, c.pull, 1e-2f);
    EXPECT_FLOAT_EQ(p->cable_distance, 120.0f);
    EXPECT_FLOAT_EQ(target->impulse_force.z, -p->force.z);
    // The pull acts on the target's root itself, so it turns nothing; the target receives only the
    // opposite force.
    EXPECT_EQ(math::length(target->impulse_torque), 0.0f);
  }
}

TEST(body_forces, a_hot_air_balloon_lifts_only_while_its_gas_is_warmer_than_the_air) {
  test_surface s;
  physics_world w(s);
  // Gas said to be colder than the air has cooled only to the air's temperature: no weight.
  const struct {
    float gas_celsius_over_air;
    int lift_sign;
  } cases[] = {{0.0f, 0}, {80.0f, 1}, {-20.0f, 0}};
  for (const auto& c : cases) {
    tree p = lone_point(element::balloon, {0.0f, 0.0f, 0.0f});
    p->is_hot_air = 1;
    p->fuel = 0.0f;
    p->output_rate = 0.0f;
    // Gas temperature is in Celsius: 288 - 273 = 15 is the air's, so the rows start at 15, 95 and
    // -5. No fuel and no outflow means that neither heating nor venting disturbs the result.
    p->temp_gas = 288.0f - 273.0f + c.gas_celsius_over_air;
    body_point::balloon(p.get(), 0.01f);
    const float lift = p->force.y;
    // The difference of the two comparisons is 1, 0 or -1, with anything within 0.001 counted as
    // no lift.
    EXPECT_EQ((lift > 1e-3f) - (lift < -1e-3f), c.lift_sign) << c.gas_celsius_over_air;
    EXPECT_GE(p->temp_gas, 288.0f - 273.0f - 1e-3f) << c.gas_celsius_over_air;
  }
  tree gas = lone_point(element::balloon, {});
  gas->throttle = 1.0f;
  gas->input_rate = 2.0f;
  gas->output_rate = 0.5f;
  const float volume = gas->volume;
  body_point::balloon(gas.get(), 0.1f);
  // Full throttle lets in 2 while 0.5 leaks out, a net 1.5 per second, so 0.1 s adds 0.15.
  EXPECT_NEAR(gas->volume, volume + 0.15f, 1e-4f);
}

}  // namespace
