// Part animation on the part frames of a loaded main mesh: the 30 ms gate and its step lengths,
// the pose rules' signs, the propeller and rotor swaps, wheels rolling with their wheel point,
// the sails' reefs and the frozen parts of a broken vehicle.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/math/math.h"
#include "scene/scene_proxie.h"
#include "scene_graph/hierarchy.h"
#include "scene_graph/mesh.h"
#include "scene_graph/shierarchy.h"
#include "vehicle_fixture.h"

namespace {

namespace math = platform::math;
using math::matrix;
using math::vector3;

struct named_frame {
  std::string name;
  vector3 at;
};

// A .x model of one small triangle frame per name, placed at `at`.
std::string parts_model(const std::vector<named_frame>& frames) {
  std::string x = "xof 0303txt 0032\n";
  for (const named_frame& f : frames) {
    const auto n = [](float v) { return std::to_string(v); };
    // The matrix is the identity with the position in its last row, so a part's rest pose is a
    // pure shift to `at`, and any turn found later comes from the animation.
    x += "Frame " + f.name + " {\n FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, " +
         n(f.at.x) + "," + n(f.at.y) + "," + n(f.at.z) +
         ",1;; }\n Mesh { 3; 0;0;0;, 0.1;0;0;, 0;0.1;0;; 1; 3;0,1,2;; }\n}\n";
  }
  return x;
}

void expect_matrix_near(const matrix& a, const matrix& b) {
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(a.m[r][c], b.m[r][c], 1e-4f) << r << "," << c;
  }
}

class animate : public vehicle_test::vehicle_folder {
 protected:
  void SetUp() override {
    vehicle_folder::SetUp();
    // The clock and the frame times live in the shared proxie, so they are kept here and put back
    // in TearDown; otherwise this fixture's values would reach the tests that run after it.
    saved_clock_ = proxie.clock_ms;
    saved_times_[0] = proxie.sim_frame_time;
    saved_times_[1] = proxie.frame_time;
    saved_times_[2] = proxie.sim_rate;
    proxie.sim_frame_time = 0.01f;
    proxie.frame_time = 0.01f;
    proxie.sim_rate = 1.0f;
    proxie.clock_ms = 10000;
  }
  void TearDown() override {
    proxie.clock_ms = saved_clock_;
    proxie.sim_frame_time = saved_times_[0];
    proxie.frame_time = saved_times_[1];
    proxie.sim_rate = saved_times_[2];
    vehicle_folder::TearDown();
  }
  // The frames, a main mesh of the named parts, and the parts bound with their rest matrices.
  void load_parts(const std::vector<named_frame>& frames) {
    vehicle_test::make_frames(*v);
    write("vehicle.x", parts_model(frames));
    hierarchy* main = nullptr;
    create_hierarchy(v->body_frame, &main);
    // A failed ASSERT leaves only this helper, not the test that called it, which goes on with
    // what was set up so far.
    ASSERT_TRUE(main->load("vehicles\\Kite\\vehicle.x"));
    v->body_mesh = main;
    v->find_named_parts();
    v->finish_parts();
  }
  // One animation pass `ms` after the last.
  void animate_after(std::uint32_t ms) {
    // The clock moves before the pass, so `ms` is what the pass sees as elapsed. When a pass is
    // skipped by the gate, its milliseconds count towards the next one.
    proxie.clock_ms += ms;
    v->animate_parts();
  }
  const matrix& local(int slot) const { return v->named_parts[slot]->local; }
  const matrix& rest(int slot) const { return v->part_rest[slot]; }
  bool shown(int slot) const { return v->named_parts[slot]->active != 0; }

 private:
  std::uint32_t saved_clock_ = 0;
  float saved_times_[3] = {};
};

TEST_F(animate, TheGateRunsEvery30msAndAPauseCountsAtMost100ms) {
  load_parts({{"aileronl", {1, 0, 0}}});
  v->aileron_angle = 0.2f;
  animate_after(1000);
  expect_matrix_near(local(8), math::matrix_multiply(math::matrix_rotation_x(-0.2f), rest(8)));
  v->aileron_angle = 0.4f;
  animate_after(20);  // too soon: the pose stays
  expect_matrix_near(local(8), math::matrix_multiply(math::matrix_rotation_x(-0.2f), rest(8)));
  // The skipped call must not count as a pass: 20 + 20 = 40 ms gets through the 30 ms gate only
  // because the time of the last pass was left alone.
  animate_after(20);  // 40 ms since the last pass
  expect_matrix_near(local(8), math::matrix_multiply(math::matrix_rotation_x(-0.4f), rest(8)));

  // After a 500 ms pause the step is 0.1 s, so the lever covers r = 0.5 of its way to
  // (7 mod 5) x 0.25.
  v->flaps = 7;
  // The target is 2 x 0.25 = 0.5 and the lever starts at 0, so half the way is 0.25. The last pass
  // is then stamped with the present clock, so the rest of the pause is dropped, not caught up
  // later.
  v->flap_position = 0.0f;
  animate_after(500);
  EXPECT_NEAR(v->flap_position, 0.25f, 1e-5f);
  EXPECT_EQ(v->last_animation_ms, static_cast<std::int32_t>(proxie.clock_ms));
}

TEST_F(animate, PoseRulesTurnEachPartWithItsSign) {
  // The two elevators lie on opposite sides of the centre, z = -3 and z = 2, because that side
  // decides the sign of their turn.
  load_parts({{"elevatorl", {0, 0, -3}},
              {"elevatorm", {0, 0, 2}},
              {"aileronr", {-1, 0, 0}},
              {"stickl", {0, 0, 1}},
              {"steer", {0, 0, 1}},
              {"thrott", {0, 0, 1}},
              {"spoill", {1, 0, 0}},
              {"spoiltl", {1, 0, 0}}});
  v->elevator_angle = 0.3f;
  v->aileron_angle = 0.2f;
  // The square of -0.5 is 0.25; the expected pedal turn is half of that with the minus put back,
  // -0.125. A plain square would steer the same way for both pedals.
  v->smoothed_yaw = -0.5f;
  v->throttle[0] = 0.7f;
  v->spoilers = 3;
  v->type = type_airplane;
  animate_after(100);
  // The table is built after the pass because the spoiler rows read spoiler_position, which moves
  // during it; they check the 0.15 share and the direction without depending on how far the lever
  // came.
  const struct pose_case {
    const char* what;
    int slot;
    matrix turn;
  } cases[] = {
      {"an elevator behind the centre turns by -E", 0, math::matrix_rotation_x(-0.3f)},
      {"an elevator ahead turns by +E", 2, math::matrix_rotation_x(0.3f)},
      {"the right aileron by RotX(A)", 9, math::matrix_rotation_x(0.2f)},
      {"the stick pitches and rolls by half", 14,
       math::matrix_rotation_yaw_pitch_roll(0.0f, 0.15f, -0.1f)},
      {"pedal steering keeps the sign of the square", 104,
       math::matrix_rotation_y(-0.125f)},
      {"the throttle lever", 48, math::matrix_rotation_x(0.7f)},
      {"the upper spoiler rises", 75,
       math::matrix_translation(0.0f, 0.15f * v->spoiler_position, 0.0f)},
      {"the lower spoiler drops", 77,
       math::matrix_translation(0.0f, -0.15f * v->spoiler_position, 0.0f)},
  };
  for (const pose_case& c : cases) {
    SCOPED_TRACE(c.what);
    // The turn stands on the left of the rest matrix: with row vectors the part turns about its
    // own origin first and is then put in place. The other order would swing an elevator at z = -3
    // about the body's origin.
    expect_matrix_near(local(c.slot), math::matrix_multiply(c.turn, rest(c.slot)));
  }
}

TEST_F(animate, PropellersAndRotorsSwapToTheirBlurredParts) {
  load_parts({{"spropl", {-1, 0, 0}},
              {"fpropl", {-1, 0, 0}},
              {"srotor", {0, 2, 0}},
              {"frotor", {0, 2, 0}},
              {"sprop1", {1, 0, 0}},
              {"fprop1", {1, 0, 0}}});
  ASSERT_TRUE(v->fast_props);
  proxie.frame_time = 0.1f;  // b = 0.1
  // The first row is just under both limits and the second exactly on them, which already counts
  // as fast. The third slows down again, so the swap has to work in both directions, and in each
  // pair exactly one part shows.
  const struct swap_case {
    float rpm;
    float rotor_speed;
    bool fast;
  } cases[] = {{99.0f, 4.9f, false}, {100.0f, 5.0f, true}, {20.0f, 1.0f, false}};
  for (const swap_case& c : cases) {
    SCOPED_TRACE(c.rpm);
    v->engine_rpm = c.rpm;
    v->rotor_speed = c.rotor_speed;
    animate_after(100);
    EXPECT_EQ(shown(24), !c.fast);
    EXPECT_EQ(shown(28), c.fast);
    EXPECT_EQ(shown(40), !c.fast);
    EXPECT_EQ(shown(41), c.fast);
    EXPECT_EQ(shown(155), !c.fast);
    EXPECT_EQ(shown(156), c.fast);
  }
}

TEST_F(animate, WheelsRollAndRideOnTheirWheelPoint) {
  load_parts({{"wheel1", {1, -1, 0}}});
  body_point wheel;
  wheel.kind = element::wheel;
  wheel.radius = 0.3f;
  // 0.5 - 0.3 = 0.2 is under the cap of 0.3, so the wheel rises by the full 0.2 above its rest
  // height while its x stays.
  wheel.altitude = 0.5f;  // the spring's compression: dy = min(0.3, 0.5 - 0.3)
  v->named_parts[108]->part_link = &wheel;
  v->on_ground = 1;
  v->ground_speed = 5.0f;
  animate_after(100);
  const matrix& m = local(108);
  EXPECT_NEAR(m.m[3][1], rest(108).m[3][1] + 0.2f, 1e-5f);
  EXPECT_NEAR(m.m[3][0], rest(108).m[3][0], 1e-5f);
  // Turned about x by d / max(0.2, radius), d = 5 m/s x 0.1 s.
  const float turn = 0.5f / std::max(0.2f, v->named_parts[108]->radius);
  // The cosine is the same for both directions, so this checks the size of the turn. A part radius
  // under 0.2 is taken as 0.2, which gives 0.5 / 0.2 = 2.5 radians.
  EXPECT_NEAR(m.m[1][1], std::cos(turn), 1e-4f);
  // `wheel` is a local that ends with this test while the vehicle lives on until TearDown, so the
  // link is cleared here. The checks above are EXPECTs, so a failing one still reaches this line.
  v->named_parts[108]->part_link = nullptr;
}

TEST_F(animate, AMainReefOfZeroShowsOnlyTheFurledSail) {
  load_parts({{"sailb", {0, 3, 0}}, {"sailbl", {0, 3, 0}}, {"sailbr", {0, 3, 0}},
              {"sailbf", {0, 1, 0}}});
  ASSERT_TRUE(v->has_sails);
  // Winds from either side and of different sizes must give the same picture, since with nothing
  // set there is no side to choose. update_sails is called directly, so no time has to pass
  // between the rounds.
  for (float wind : {-2.0f, 0.5f, 2.5f}) {
    v->apparent_wind_angle = wind;
    v->main_reef = 0.0f;
    v->update_sails();
    EXPECT_TRUE(shown(125));
    EXPECT_FALSE(shown(116) || shown(119) || shown(122));
  }
  v->main_reef = 1.0f;
  v->update_sails();
  EXPECT_FALSE(shown(125));
  EXPECT_TRUE(shown(116));
  EXPECT_NE(shown(119), shown(122));  // one side only
}

TEST_F(animate, AGearAnimationShorterThanItsBoundsKeepsTheLowerBound) {
  // Key times are whole ticks, so the shortest gear.x a file can hold has one key: length 0.
  write("vehicle.x", vehicle_test::box_model(-1, 0, -2, 1, 1, 2));
  write("gear.x", parts_model({{"leg", {0, -1, 0}}}) +
                      "AnimationSet retract { Animation { {leg} AnimationKey { 2; 1; "
                      "0;3;0,0,0;;; } } }\n");
  write("vehicle.cfg",
        vehicle_test::crlf_lines({"airplane [type]", "-1 [main_gear_y]", "-0.8 [nose_gear_y]"}));
  ASSERT_TRUE(v->load("Kite", 0));
  ASSERT_NE(v->gear_mesh, nullptr);
  // The animation's end lies below or about at the lower bound of 0.01, so the two bounds can
  // cross; the lower one has to win whether the gear goes down, up or down again.
  ASSERT_LT(v->gear_mesh->max_time, 0.011f);
  for (const std::uint8_t down : {1, 0, 1}) {
    v->gear_down = down;
    animate_after(100);
    EXPECT_FLOAT_EQ(v->gear_time, 0.01f) << "gear down " << int{down};
    ASSERT_NE(v->wheel_points[2], nullptr);
    // At a gear time of 0.01 the factor is 1 - 0.0005 = 0.9995, so the main wheels stand at
    // -0.9995 and the nose wheel at -0.7996, next to the heights in vehicle.cfg.
    EXPECT_FLOAT_EQ(v->wheel_points[0]->local.m[3][1], -1.0f * (1.0f - 0.05f * 0.01f));
    EXPECT_FLOAT_EQ(v->wheel_points[2]->local.m[3][1], -0.8f * (1.0f - 0.05f * 0.01f));
  }
}

TEST_F(animate, ABrokenVehicleKeepsItsLastPose) {
  load_parts({{"aileronl", {1, 0, 0}}});
  mesh* broken = nullptr;
  create_mesh(v->body_frame, &broken);
  v->broken_mesh = broken;
  v->aileron_angle = 0.2f;
  proxie.clock_ms += 100;
  v->animate();
  // local() returns a reference into the live part, so the pose is copied here; a reference would
  // follow any later change and the comparison would always pass.
  const matrix before = local(8);
  v->crashed = 1;
  v->aileron_angle = -0.5f;
  // Another 100 ms opens the gate, so an unchanged pose can only come from the crash, not from a
  // pass that was too early.
  proxie.clock_ms += 100;
  v->animate();
  expect_matrix_near(local(8), before);
  EXPECT_TRUE(broken->active);
  EXPECT_FALSE(v->body_mesh->active);
}

}  // namespace
