// The pilot figures: a hang glider's pilot landing (prone, getting up, running, standing), a
// para wing closing and reopening, and a seated pilot switching between its stick, throttle
// and pedal poses.
#include <gtest/gtest.h>

#include <string>

#include "scene/scene_proxie.h"
#include "scene_graph/skinned_fixture.h"
#include "scene_graph/skinned_mesh.h"
#include "vehicle_fixture.h"

namespace {

// An animation set of the strip's arm turning over one second (30 ticks).
std::string one_second_set(const std::string& name) {
  return "AnimationSet " + name +
         " { Animation { {arm} AnimationKey { 0; 2; 0;4;1.0,0.0,0.0,0.0;;, "
         "30;4;0.70710678,0.0,0.0,0.70710678;;; } AnimationKey { 2; 1; 0;3;1.0,0.0,0.0;;; } } "
         "}\n";
}

class figures : public vehicle_test::vehicle_folder {
 protected:
  void SetUp() override {
    vehicle_folder::SetUp();
    saved_clock_ = proxie.clock_ms;
    saved_dt_ = proxie.sim_frame_time;
    proxie.clock_ms = 50000;
    proxie.sim_frame_time = 0.25f;
    vehicle_test::make_frames(*v);
  }
  void TearDown() override {
    release_CSkinnedMesh(&v->pilot_mesh);
    release_CSkinnedMesh(&v->wing_mesh);
    proxie.clock_ms = saved_clock_;
    proxie.sim_frame_time = saved_dt_;
    vehicle_folder::TearDown();
  }
  // A skinned mesh holding every named set, each one second long, found as loading finds them.
  CSkinnedMesh* figure_mesh(const char* file) {
    std::string x = skinned_test::skinned_strip(false);
    for (const char* set : {"stop", "run", "prone", "pull", "left", "stand", "push", "right",
                            "close"}) {
      x += one_second_set(set);
    }
    folder.write(file, x);
    CSkinnedMesh* m = nullptr;
    EXPECT_EQ(create_CSkinnedMesh(v->body_frame, &m), platform::os::s_ok);
    EXPECT_EQ(m->load(file), platform::os::s_ok);
    return m;
  }
  void step() {
    proxie.clock_ms += 250;
    v->animate_figures();
  }

 private:
  std::uint32_t saved_clock_ = 0;
  float saved_dt_ = 0.0f;
};

TEST_F(figures, AHangGliderPilotTouchesDownGetsUpRunsAndStands) {
  v->type = type_hang_glider;
  v->pilot_mesh = figure_mesh("pilot.x");
  ASSERT_TRUE(v->find_pilot_animations());
  ASSERT_GT(v->pilot_anims[2].period, 0.5f);  // "prone"
  v->wing_span = 10.0f;
  v->height_above_surface_or_water = 50.0f;
  v->pilot_anim_state = 6;
  step();  // high up: lies down
  EXPECT_EQ(v->pilot_anim_state, 2);
  for (int i = 0; i < 6 && v->pilot_anim_state == 2; ++i) step();
  EXPECT_EQ(v->pilot_anim_state, 3) << "flying prone";
  EXPECT_EQ(v->gear_down, 0);

  v->height_above_surface_or_water = 0.5f;  // touch-down
  v->on_ground = 1;
  v->ground_speed = 6.0f;
  step();
  EXPECT_EQ(v->gear_down, 1);
  EXPECT_EQ(v->pilot_anim_state, 2) << "played backwards to get up";
  for (int i = 0; i < 6 && v->pilot_anim_state == 2; ++i) step();
  EXPECT_EQ(v->pilot_anim_state, 1) << "running";
  step();
  EXPECT_EQ(v->pilot_anim_state, 1);
  v->ground_speed = 0.2f;
  step();
  EXPECT_EQ(v->pilot_anim_state, 6) << "standing";
}

TEST_F(figures, AParaWingClosesPastTheCanopyAngleAndReopensBackwards) {
  v->type = type_para_glider;
  v->wing_mesh = figure_mesh("wing.x");
  ASSERT_TRUE(v->find_wing_animations());
  v->wing_anim_state = 3;
  v->canopy_angle = -1.2f;
  step();
  EXPECT_EQ(v->wing_anim_state, 3);
  v->canopy_angle = -1.3f;
  step();
  EXPECT_EQ(v->wing_anim_state, 8);
  step();
  step();
  EXPECT_NEAR(v->wing_anim_time, 0.5f, 1e-5f);
  v->canopy_angle = 0.0f;
  step();
  step();
  EXPECT_EQ(v->wing_anim_state, 8);
  step();  // below zero: reopened
  EXPECT_EQ(v->wing_anim_state, 3);
}

TEST_F(figures, ASeatedPilotTakesThePoseOfTheControlThatJumps) {
  v->type = type_airplane;
  v->pilot_mesh = figure_mesh("pilot.x");
  ASSERT_TRUE(v->find_pilot_animations());
  step();  // 0 to the stick pose
  EXPECT_EQ(v->pilot_anim_state, 3);
  v->smoothed_roll = 0.15f;  // the stick moves a little while the pedals jump
  v->smoothed_yaw = 0.5f;
  step();
  EXPECT_EQ(v->pilot_anim_state, 7);
  v->smoothed_pitch = 0.6f;  // a stick jump takes it back
  step();
  EXPECT_EQ(v->pilot_anim_state, 3);
  v->throttle[0] = 0.3f;  // past the throttle's 0.1 while the pedals have settled below 0.2
  step();
  EXPECT_EQ(v->pilot_anim_state, 6);
  step();  // nothing jumps: the throttle pose stays
  EXPECT_EQ(v->pilot_anim_state, 6);
  v->smoothed_pitch = -0.5f;  // stick and pedals jump together: the stick is looked at first
  v->smoothed_yaw = -0.5f;
  step();
  EXPECT_EQ(v->pilot_anim_state, 3);
  step();  // from the stick pose the pedals, still far from their follower, come next
  EXPECT_EQ(v->pilot_anim_state, 7);
}

}  // namespace
