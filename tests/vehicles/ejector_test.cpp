// The ejected pilot: the default world's pilot mesh and its sets, the canopy opening and the
// descent pose, landing on ground or water, and a pilot without a mesh.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "physics_fixture.h"
#include "scene_graph/skinned_mesh.h"
#include "support/temp_folder.h"
#include "vehicles/ejector.h"

namespace {

using namespace physics_test;

// Gives a test its own temporary folder, filled by running the world generator with the pilots
// argument, plus helpers that set up an ejector and run frames. GoogleTest builds a new fixture
// object for each test, so generated files are not shared between tests.
class ejector_flight : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string command =
        std::string("\"") + KS_WORLD_GEN + "\" \"" + folder.path().string() + "\" pilots";
    ASSERT_EQ(std::system(command.c_str()), 0);
    // Drops whatever set-up logged, because the tests compare or search the log text.
    app.clear_log();
  }
  void TearDown() override { app.clear_log(); }

  // An ejector set up at height y with the given pilot.
  std::unique_ptr<ejector> eject(const char* pilot_name, float y) {
    auto e = std::make_unique<ejector>();
    e->load_pilot(pilot_name, math::matrix_translation(0.0f, y, 0.0f), {0.0f, 25.0f, 0.0f});
    return e;
  }
  // Frames of about 16.7 ms through the clock and the ejector's update.
  void fly(physics_world& w, ejector& e, float seconds) {
    // The 17, 17, 16 ms pattern adds up to 50 ms, so 60 frames make exactly one second. A fraction
    // of a frame is cut off.
    for (int i = 0; i < static_cast<int>(seconds * 60.0f); ++i) {
      w.frame(i % 3 == 2 ? 16 : 17);
      e.update();
    }
  }

  test_support::temp_folder folder;
};

TEST_F(ejector_flight, the_canopy_opens_at_8_75_m2_a_second_and_the_pose_follows_it) {
  test_surface s;
  physics_world w(s);
  auto e = eject("eject_pilot", 2000.0f);
  EXPECT_EQ(e->kind, kind_ejector);
  EXPECT_EQ(e->radius, 10.0f);
  ASSERT_NE(e->pilot, nullptr) << app.log_text();
  EXPECT_GT(e->stand_period, 0.0f);
  EXPECT_GT(e->stop_period, 0.0f);
  ASSERT_NE(e->canopy, nullptr);
  EXPECT_EQ(e->canopy->wing_sur, 0.1f);
  EXPECT_FLOAT_EQ(e->root->velocity.y, 25.0f);

  float elapsed = 0.0f;
  for (int i = 0; i < 120; ++i) {
    w.frame(i % 3 == 2 ? 16 : 17);
    e->update();
    elapsed += proxie.frame_time;
  }
  // 120 frames last 2 s, so the canopy should be near 0.1 + 8.75 * 2 = 17.6 and the pose near half
  // of stand_period (17.6 / 35).
  EXPECT_NEAR(e->canopy->wing_sur, 0.1f + 8.75f * elapsed, 1e-3f);
  EXPECT_NEAR(e->anim_time, e->canopy->wing_sur / 35.0f * e->stand_period, 1e-4f);
  // Opening from 0.1 to 35 takes about 3.99 s. This run passes that point, so the area must stop
  // at 35 and the pose at 99% of its period.
  fly(w, *e, 2.1f);
  EXPECT_EQ(e->canopy->wing_sur, 35.0f);
  EXPECT_NEAR(e->anim_time, 0.99f * e->stand_period, 1e-4f);
  EXPECT_FALSE(e->landed);
  EXPECT_EQ(app.log_text(), "");
}

TEST_F(ejector_flight,
       touching_ground_or_water_ends_the_descent_and_the_landing_plays_in_a_second) {
  const struct {
    const char* name;
    float ground, water;
  } cases[] = {{"ground", 0.0f, -1000000.0f}, {"water", -100.0f, 0.0f}};
  for (const auto& c : cases) {
    test_surface s;
    s.ground = c.ground;
    s.water = c.water;
    physics_world w(s);
    auto e = eject("eject_pilot", 40.0f);
    ASSERT_NE(e->pilot, nullptr);
    int frames = 0;
    // The cap of 3600 frames, about 61 s, keeps a pilot that never lands from hanging the test;
    // the assertion after the loop then reports the case.
    while (!e->landed && frames < 60 * 60) {
      w.frame(17);
      e->update();
      ++frames;
    }
    ASSERT_TRUE(e->landed) << c.name;
    EXPECT_EQ(e->anim_time, 0.0f);
    // 66 frames give 1.1 s, a little more than the one second the landing takes.
    fly(w, *e, 1.1f);
    EXPECT_TRUE(e->landing_done) << c.name;
    // The canopy folds with the landing, all but its last hundredth.
    EXPECT_LE(e->canopy->wing_sur, 0.1f + 0.01f * 35.0f + 1e-3f) << c.name;
  }
}

TEST_F(ejector_flight, without_a_mesh_the_pilot_still_flies_and_lands) {
  const struct {
    const char* name;
    const char* logged;
  } cases[] = {
      {"nobody", "Failed to load pilots\\nobody\\pilot.x"},
      {"..", "Failed to load pilots\\..\\pilot.x"},
      {"eject_pilot\\..\\..", "Failed to load pilots\\eject_pilot\\..\\..\\pilot.x"},
      {"a_name_of_forty_bytes_is_one_too_long_xy", nullptr},
  };
  for (const auto& c : cases) {
    test_surface s;
    physics_world w(s);
    // Cleared for each case, so a message from an earlier name cannot satisfy the search below.
    app.clear_log();
    auto e = eject(c.name, 30.0f);
    EXPECT_EQ(e->pilot, nullptr) << c.name;
    const std::string log = app.log_text();
    // The 40-character name has no full expected message; matching just its beginning leaves open
    // how the rest of it is logged.
    EXPECT_NE(log.find(c.logged ? c.logged : "Failed to load pilots\\a_name_of_forty"),
              std::string::npos)
        << log;
    fly(w, *e, 20.0f);
    EXPECT_TRUE(e->landed) << c.name;
    EXPECT_TRUE(e->landing_done) << c.name;
  }
}

}  // namespace
