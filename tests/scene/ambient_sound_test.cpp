// The playback rates of the ambient wind and wave sounds.
#include <gtest/gtest.h>

#include "scene/scene_sounds.h"

namespace {

TEST(AmbientSound, AirDensityFollowsTheStandardAtmosphereOnBothSidesOfElevenKilometres) {
  const struct {
    float altitude, density;
  } cases[] = {{0.0f, 1.225f}, {5000.0f, 0.7361f}, {11000.0f, 0.3639f}, {20000.0f, 0.0880f}};
  for (const auto& c : cases) {
    EXPECT_NEAR(standard_air_density(c.altitude), c.density, 0.0005f) << c.altitude << " m";
  }
}

TEST(AmbientSound, FrequenciesGrowWithSpeedUpToTheirLimit) {
  const struct {
    float forward_move, wind_speed, altitude;
    int wind_hz;
  } wind_cases[] = {
      {0.0f, 0.0f, 0.0f, 100},       // still air
      {-3.0f, 2.0f, 0.0f, 5100},     // moving backwards counts as much as forwards
      {0.0f, 10.0f, 5000.0f, 6109},  // thinner air
      {0.0f, 80.0f, 0.0f, 50100},    // at most 50 m/s of felt air
  };
  for (const auto& c : wind_cases) {
    EXPECT_EQ(wind_sound_frequency(c.forward_move, c.wind_speed, c.altitude), c.wind_hz)
        << c.forward_move << " " << c.wind_speed << " " << c.altitude;
  }
  EXPECT_EQ(wave_sound_frequency(0.0f), 100);
  EXPECT_EQ(wave_sound_frequency(-1.5f), 1600);
  EXPECT_EQ(wave_sound_frequency(70.0f), 50100);
}

}  // namespace
