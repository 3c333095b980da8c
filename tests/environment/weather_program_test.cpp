// The weather in the running program on the default world: with the forecast option at the
// highest simulation rate the weather steps toward its forecast every five simulated minutes,
// the sea taking each step's wave height.
#include <vector>

#include "sky_fixture.h"

namespace {

using namespace sky_test;

class WeatherProgram : public sky_program {
 protected:
  void TearDown() override {
    app.use_forecast = 0;
    proxie.sim_rate = 1.0f;
  }
};

TEST_F(WeatherProgram, AtTheHighestRateTheWeatherStepsEveryFiveSimulatedMinutes) {
  place(0.0f, 12.0f);
  app.use_forecast = 1;
  proxie.sim_rate = 1024.0f;
  std::vector<float> steps;
  float wave_before = world.sea.wave_height;
  bool sea_followed = true;
  for (int pass = 0; pass < 400 && steps.size() < 5; ++pass) {
    ASSERT_TRUE(program_.settle());
    if (steps.empty() || proxie.last_drift_hour != steps.back()) {
      steps.push_back(proxie.last_drift_hour);
      // A step that drifted (rather than drew a new forecast) gave the sea its wave height.
      if (proxie.published_weather[weather::time_of_day] != proxie.hour) {
        sea_followed = sea_followed && world.sea.wave_height != wave_before;
      }
      wave_before = world.sea.wave_height;
    }
  }
  ASSERT_GE(steps.size(), 4u) << "steps within 400 frames at 1024 times";
  for (std::size_t i = 2; i < steps.size(); ++i) {
    const float gap = steps[i] - steps[i - 1];
    EXPECT_GT(gap, 0.0833f) << i;
    EXPECT_LT(gap, 0.0833f + 0.03f) << i << ": at most one frame (0.1 s x 1024) late";
  }
  EXPECT_TRUE(sea_followed);
  EXPECT_NE(proxie.forecast_weather[weather::time_of_day], 0.0f) << "a forecast was drawn";
}

}  // namespace
