// The simulation clock: smoothing, clamping, sub-steps, time of day.
#include <gtest/gtest.h>

#include <cmath>

#include "app/d3d_app.h"
#include "scene/scene_proxie.h"

namespace {

// The tests feed the clock chosen tick values instead of real time, so each result can be worked
// out by hand. A step takes the difference from the previous tick, limits it to 1 to 100 ms as
// raw_frame_time, and blends a tenth of that into frame_time, from which the frame rate and the
// sub-steps follow. The app settings are global and are reset for each test, while p is new each
// time. The last tests cover starting values and message texts.
class Clock : public ::testing::Test {
 protected:
  void SetUp() override {
    app.paused = 0;
    app.step_time = 10;
  }
  scene_proxie p;
};

TEST_F(Clock, LongPauseAdvancesTheFrameTimeByAtMostATenthOfTheClamp) {
  // The first step only sets the tick that the next one is measured from.
  p.step_clock_at(1000);
  const float before = p.frame_time;
  p.step_clock_at(1000 + 5000);  // five seconds later
  EXPECT_FLOAT_EQ(p.frame_time, 0.9f * before + 0.1f * 0.1f);
  EXPECT_FLOAT_EQ(p.raw_frame_time, 0.1f);
}

TEST_F(Clock, ZeroTickDeltaCountsAsOneMillisecond) {
  p.step_clock_at(500);
  const float before = p.frame_time;
  p.step_clock_at(500);
  EXPECT_FLOAT_EQ(p.raw_frame_time, 0.001f);
  EXPECT_FLOAT_EQ(p.frame_time, 0.9f * before + 0.1f * 0.001f);
  EXPECT_GE(p.step_count, 1);
}

TEST_F(Clock, SubStepsFollowTheSimulatedTimeBoundedByTheFrameRate) {
  // Case one: 0.02 s at rate 8 is 0.16 s, or 16 steps of 10 ms. Case two also simulates 0.16 s,
  // but at 10 fps the limit is 11.
  struct step_case {
    float smoothed_ms;  // steady tick delta giving the frame rate
    float sim_rate;
    int step_time;
    int expected_steps;
  };
  const step_case cases[] = {
      {20.0f, 8.0f, 10, 16},  // 0.16 s simulated in 10 ms steps
      {100.0f, 1.6f, 10, 11}, // 10 fps: at most fps + 1 sub-steps
      {20.0f, 1.0f, 0, 20},   // a step time below 1 counts as 1 ms
      {20.0f, 0.01f, 10, 1},  // always at least one sub-step
  };
  for (const step_case& c : cases) {
    scene_proxie q;
    app.step_time = c.step_time;
    q.sim_rate = c.sim_rate;
    std::uint32_t t = 0;
    // After 400 steps the starting frame time weighs 0.9 to the 400th, practically nothing, so
    // frame_time has settled on the steady delta.
    for (int i = 0; i < 400; ++i) q.step_clock_at(t += static_cast<std::uint32_t>(c.smoothed_ms));
    EXPECT_NEAR(q.frame_time, c.smoothed_ms / 1000.0f, 1e-4f);
    EXPECT_EQ(q.fps, static_cast<int>(1000.0f / c.smoothed_ms + 0.5f));
    EXPECT_EQ(q.step_count, c.expected_steps) << "sim_rate " << c.sim_rate;
    // The sub-steps share the whole simulated time, so when their number is limited each grows
    // longer: 0.16 s in 11 steps is about 14.5 ms, not 10.
    EXPECT_FLOAT_EQ(q.step_dt, q.sim_frame_time / static_cast<float>(q.step_count));
  }
}

TEST_F(Clock, TickWrapKeepsAPositiveDelta) {
  p.step_clock_at(0x7FFFFFF0u);
  p.step_clock_at(0x80000010u);  // bit 31 masked away: 0x10, after a wrap of 31 bits
  // 16 ms up to the wrap and 16 ms after it.
  EXPECT_FLOAT_EQ(p.raw_frame_time, 0.032f);
  EXPECT_EQ(p.clock_ms, 0x10u);
}

TEST_F(Clock, MidnightWrapsTheHourIntoTheNextDay) {
  // This is 0.36 s before midnight. The second step's frame time is at least 0.01 s, which at rate
  // 1000 is 10 s and enough to cross it.
  p.hour = 24.0f - 1e-4f;
  p.sim_rate = 1000.0f;
  p.step_clock_at(0);
  p.step_clock_at(100);
  EXPECT_LT(p.hour, 1.0f);
  // One midnight adds 24/365, about 0.066, to the day, not 1.
  EXPECT_NEAR(p.day, 132.0f + 24.0f / 365.0f, 1e-5f);
}

TEST_F(Clock, PauseAndTheIdleClockLeaveTheTimeOfDay) {
  app.paused = 1;
  p.step_clock_at(0);
  p.step_clock_at(50);
  EXPECT_FLOAT_EQ(p.hour, 12.0f);
  // Paused steps still count as frames.
  EXPECT_EQ(p.frame_counter, 2);
  app.paused = 0;
  p.step_clock_idle_at(100);
  EXPECT_FLOAT_EQ(p.hour, 12.0f);
  EXPECT_EQ(p.frame_counter, 2) << "the idle clock counts no frames";
}

TEST(ServiceObject, StartsWithTheWindFromItsDirection) {
  scene_proxie p;
  EXPECT_NEAR(p.wind_x, 0.0f, 1e-6f);
  EXPECT_FLOAT_EQ(p.wind_z, -1.0f);
  EXPECT_EQ(p.tuned_vor, -1);
  EXPECT_FLOAT_EQ(p.forecast_weather[3], 25000.0f);
  EXPECT_FLOAT_EQ(p.material_glass.diffuse.a, 0.1f);
  EXPECT_FLOAT_EQ(p.shadow_matrices[2].m[3][3], 1.0f);
}

TEST(MessageHistory, NewestFirstCutAt149) {
  push_message("first");
  push_message(std::string(300, 'x').c_str());
  EXPECT_EQ(history_line(0), std::string(149, 'x'));
  EXPECT_EQ(history_line(1), "first");
  // The history holds 25 lines, so 30 pushes drive out both earlier messages.
  for (int i = 0; i < 30; ++i) push_message("filler");
  EXPECT_EQ(history_line(24), "filler");
  EXPECT_EQ(history_line(25), "");
}

TEST(LoadingMessage, FormatsWithoutFloatingPointAndCutsToItsSize) {
  scene_proxie p;
  p.loading_message("Loading %s %d%%", "scenery", 42);
  EXPECT_EQ(p.loading_text_copy(), "Loading scenery 42%");
  p.loading_message("%s", std::string(500, 'n').c_str());
  EXPECT_EQ(p.loading_text_copy().size(), 119u);
  // Here the format is the very buffer being written, so the text must survive being both source
  // and destination.
  p.loading_message(p.loading_text);  // a redraw keeps the text
  EXPECT_EQ(p.loading_text_copy().size(), 119u);
}

}  // namespace
