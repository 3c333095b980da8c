// Crew figures choosing their animation time from the vehicle's inputs: steering and throttle
// mapped onto their ranges, reef cycles, the loop's pause after each wrap and a boat's loop that
// follows the throttle about neutral.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>

#include "scene/scene_proxie.h"
#include "scene_graph/shierarchy.h"
#include "vehicle_fixture.h"
#include "vehicles/crew_figure.h"

namespace {

class crew_animation : public vehicle_test::vehicle_folder {
 protected:
  void SetUp() override {
    vehicle_folder::SetUp();
    saved_clock_ = proxie.clock_ms;
    saved_dt_ = proxie.sim_frame_time;
    proxie.clock_ms = 10000;
    proxie.sim_frame_time = 0.1f;
  }
  void TearDown() override {
    proxie.clock_ms = saved_clock_;
    proxie.sim_frame_time = saved_dt_;
    vehicle_folder::TearDown();
  }
  // A figure read from its file, with a mesh and the vehicle's inputs linked as loading does.
  void make_figure(const std::string& cfg, std::int32_t type = type_auto) {
    write("pilot0.cfg", "deckhand\r\n" + cfg);
    ASSERT_TRUE(figure.read_cfg("vehicles\\Kite\\pilot0.cfg"));
    ASSERT_EQ(create_SHierarchy(nullptr, &figure.mesh), platform::os::s_ok);
    const float* inputs[crew_figure::input_count] = {&v->roll_input, &v->throttle[0],
                                                     &v->main_sail,  &v->jib_sail,
                                                     &v->main_reef,  &v->jib_reef};
    std::copy(std::begin(inputs), std::end(inputs), figure.inputs);
    figure.vehicle_type = type;
    v->main_reef = v->jib_reef = 0.0f;
  }
  void step(std::uint32_t ms = 100) {
    proxie.clock_ms += ms;
    figure.animate();
  }
  crew_figure figure;

 private:
  std::uint32_t saved_clock_ = 0;
  float saved_dt_ = 0.0f;
};

TEST_F(crew_animation, SteeringMapsOntoTheSteerRange) {
  const struct steer_case {
    bool auto_loop;
    float roll;
    float time;
  } cases[] = {{false, -1.0f, 10.0f}, {false, 1.0f, 20.0f}, {false, 0.0f, 15.0f},
               {true, -1.0f, 15.0f},  {true, 0.5f, 17.5f},  {true, 1.0f, 15.0f}};
  make_figure("10 [steer0] 20 [steer1] 0 [auto_loop]");
  for (const steer_case& c : cases) {
    SCOPED_TRACE(c.roll);
    figure.auto_loop = c.auto_loop;
    v->roll_input = c.roll;
    step();
    EXPECT_FLOAT_EQ(figure.time, c.time);
    EXPECT_FLOAT_EQ(figure.mesh->posed_time, c.time);
  }
  v->roll_input += 0.015f;  // too small a change to re-pose
  step();
  EXPECT_FLOAT_EQ(figure.time, 15.0f);
}

TEST_F(crew_animation, EachReefCycleSettlesAtMostTwoTenthsCloser) {
  make_figure("0 [reefb0] 1 [reefb1]");
  v->main_reef = 0.5f;
  for (float settled : {0.2f, 0.4f, 0.5f}) {
    step();  // 25 fps x 0.1 s runs past the range's end: one cycle
    EXPECT_NEAR(figure.settled[4], settled, 1e-6f);
  }
}

TEST_F(crew_animation, TheLoopPausesForTheDelayAfterEachWrap) {
  make_figure("0 [loop0] 5 [loop1] 2 [delay]");
  step();  // clock 10100, stamp 0: runs
  EXPECT_FLOAT_EQ(figure.time, 2.5f);
  step();
  step();  // 7.5 wraps to the start and stamps
  EXPECT_FLOAT_EQ(figure.time, 0.0f);
  const std::uint32_t wrapped = proxie.clock_ms;
  for (int i = 0; i < 21; ++i) {  // 2100 ms: one step past the pause
    step();
    if (proxie.clock_ms - wrapped <= 2000) {
      EXPECT_FLOAT_EQ(figure.time, 0.0f) << i;
    }
  }
  EXPECT_FLOAT_EQ(figure.time, 2.5f);
}

TEST_F(crew_animation, ABoatFigureStandsAtNeutralAndRunsBackInReverse) {
  make_figure("0 [loop0] 10 [loop1] 5 [fps_rpm]", type_boat);
  figure.time = 5.0f;
  v->throttle[0] = 0.5f;
  step();
  EXPECT_FLOAT_EQ(figure.time, 5.0f);
  v->throttle[0] = 0.25f;  // (0.25 - 0.5) x 2 x 5 = -2.5 a second
  step();
  EXPECT_FLOAT_EQ(figure.time, 4.75f);
}

}  // namespace
