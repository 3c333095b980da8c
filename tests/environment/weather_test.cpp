// The weather: the published weather number, the number applied to the precipitation and the
// storm, the random forecast from the clock's seed, and the drift from the snapshot toward the
// forecast through the sky's frame update.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "app/d3d_app.h"
#include "environment/sea.h"
#include "environment/sky.h"
#include "platform/os/random.h"
#include "scene/scene_proxie.h"
#include "weather_eye.h"

namespace {

// Drives a sky through the global proxie and app: a test writes its inputs there or into the sky's
// own parts, calls one sky method or runs one frame, and reads the results back from the same
// places and from the sea. The first fixture covers the weather number and the drift, which blends
// published_weather toward forecast_weather by the hour. The second calls update_thunder directly,
// with puffs placed by hand and time moved through clock_ms and frame_time. The globals outlive a
// test, so SetUp puts known values into them first.
class Weather : public ::testing::Test {
 protected:
  void SetUp() override {
    sky_.water = sea_.get();
    proxie.near_view = 1;
    proxie.camera_alt = 5000.0f;  // above the clouds: no rain or thunder runs
    proxie.camera_above_water = 1;
    proxie.cloud_base = 800.0f;
    proxie.fog_air = 25000.0f;
    app.use_forecast = 1;
    app.paused = 0;
    proxie.last_drift_hour = 0.0f;
  }
  // app is global, so an option left on would let the drift run in later tests of the same
  // program.
  void TearDown() override { app.use_forecast = 0; }

  // A snapshot at `from` hours and a forecast at `to` hours, value i being i and 10 + i.
  void forecast(float from, float to) {
    // Slot i blends halfway to 5 + i, so an expected value also tells which slot it came from: 6
    // is slot 1, 12 is slot 7.
    for (int i = 0; i < weather::count; ++i) {
      proxie.published_weather[i] = static_cast<float>(i);
      proxie.forecast_weather[i] = 10.0f + static_cast<float>(i);
    }
    // The hours and the two cloud amounts replace the filled values, so this must come after the
    // loop.
    proxie.published_weather[weather::time_of_day] = from;
    proxie.forecast_weather[weather::time_of_day] = to;
    proxie.published_weather[weather::low_clouds] = 0.0f;
    proxie.forecast_weather[weather::low_clouds] = 1.0f;
    proxie.published_weather[weather::high_clouds] = 0.0f;
    proxie.forecast_weather[weather::high_clouds] = 1.0f;
  }

  // One frame of the sky at a time of day.
  void frame_at(float hour) {
    proxie.hour = hour;
    proxie.clock_ms += 40;
    sky_.update_near();
  }

  // Declared before sky_, so it is destroyed after the sky that points at it.
  std::unique_ptr<sea> sea_ = std::make_unique<sea>();
  sky sky_;
};

// The rows run down the order of precedence: snow, hail, drops, then cloud. A storm raises hail
// from 6.5 to 7.5 and drops from 4.5 to 5.5, but a cloudless sky gives 0.5 even with a storm. For
// broken cloud the fog distance decides: 14999 gives 2.5, and 15000 already gives 1.5.
TEST_F(Weather, PublishTakesTheFirstMatchingRow) {
  struct row {
    float snow, hail, drops, coverage, overcast;
    bool storm;
    float fog_air, number;
  } rows[] = {
      {1, 1, 1, 1, 1, true, 100, 8.5f},        {0, 1, 1, 1, 1, true, 100, 7.5f},
      {0, 1, 1, 1, 1, false, 100, 6.5f},       {0, 0, 1, 1, 1, true, 100, 5.5f},
      {0, 0, 1, 1, 1, false, 100, 4.5f},       {0, 0, 0, 0, 0, true, 100, 0.5f},
      {0, 0, 0, 0.5f, 0, true, 100, 3.5f},     {0, 0, 0, 0, 0.5f, false, 100, 2.5f},
      {0, 0, 0, 0.5f, 0, false, 14999, 2.5f}, {0, 0, 0, 0.5f, 0, false, 15000, 1.5f},
  };
  for (const row& r : rows) {
    sky_.snow.set_density(r.snow);
    sky_.hail.set_density(r.hail);
    sky_.drops.set_density(r.drops);
    sky_.clouds.set_coverage(r.coverage);
    sky_.cloud_layer.set_overcast(r.overcast);
    sky_.storm = r.storm;
    proxie.fog_air = r.fog_air;
    sky_.publish_weather();
    // Exact comparison works because halves have an exact float form.
    EXPECT_EQ(proxie.published_weather[weather::weather_number], r.number)
        << "snow " << r.snow << " hail " << r.hail << " drops " << r.drops << " storm " << r.storm
        << " fog " << r.fog_air;
    EXPECT_FLOAT_EQ(proxie.published_weather[weather::fog_air], r.fog_air);
  }
}

TEST_F(Weather, TheNumberSwitchesOnePrecipitationAndTheStormNearItsCentres) {
  struct row {
    float w;
    bool drops, hail, snow, storm;
  } rows[] = {
      {8.5f, false, false, true, false}, {8.0f, false, true, false, false},
      {7.5f, false, true, false, true},  {7.45f, false, true, false, true},
      {7.35f, false, true, false, false}, {6.0f, true, false, false, false},
      {5.5f, true, false, false, true},  {5.0f, true, false, false, false},
      {3.55f, false, false, false, true}, {3.45f, false, false, false, true},
      {3.0f, false, false, false, false}, {0.0f, false, false, false, false},
  };
  for (const row& r : rows) {
    sky_.apply_weather_number(r.w);
    EXPECT_EQ(sky_.drops.count > 0, r.drops) << r.w;
    EXPECT_EQ(sky_.hail.count > 0, r.hail) << r.w;
    EXPECT_EQ(sky_.snow.count > 0, r.snow) << r.w;
    EXPECT_EQ(sky_.storm, r.storm) << r.w;
  }
}

TEST_F(Weather, TheForecastIsTheGeneratorsDrawsFromTheClockSixHoursAhead) {
  proxie.clock_ms = 12345;
  proxie.hour = 21.0f;
  sky_.randomize_weather();
  // Reseeding with the same clock replays the same draws, so the checks below must stay in the
  // order in which the sky draws. One draw added, dropped or moved shifts all that follow.
  platform::os::seed_random(12345);
  const auto r = [] { return static_cast<float>(platform::os::random_int()) / 32767.0f; };
  const float* f = proxie.forecast_weather;
  EXPECT_FLOAT_EQ(f[weather::wind_beta], (1.0f - 2.0f * r()) * 3.1415927f);
  // Kept in a variable because one draw serves two fields: a speed of 20 gives a wave height of 20
  // x 20 x 0.01 = 4.
  const float speed = r() * 20.0f;
  EXPECT_FLOAT_EQ(f[weather::wind_speed], speed);
  EXPECT_FLOAT_EQ(f[weather::wave_height], speed * speed * 0.01f);
  EXPECT_FLOAT_EQ(f[weather::fog_air], r() * 25000.0f);
  EXPECT_FLOAT_EQ(f[weather::low_clouds], r());
  EXPECT_FLOAT_EQ(f[weather::high_clouds], r());
  EXPECT_FLOAT_EQ(f[weather::cloud_base], r() * 2000.0f);
  EXPECT_FLOAT_EQ(f[weather::cloud_high], r() * 6000.0f);
  EXPECT_FLOAT_EQ(f[weather::fog_alt], r() * 2000.0f);
  EXPECT_FLOAT_EQ(f[weather::fog_max], r() * 150000.0f);
  EXPECT_FLOAT_EQ(f[weather::cloud_size], r() * 2000.0f);
  EXPECT_FLOAT_EQ(f[weather::tide_alt], (1.0f - 2.0f * r()) * 5.0f);
  // The product of two draws favours low numbers: 0.5 and 0.5 give 2.5, not 5.
  const float r1 = r();
  EXPECT_FLOAT_EQ(f[weather::weather_number], r1 * r() * 10.0f);
  EXPECT_FLOAT_EQ(f[weather::time_of_day], 3.0f) << "21 + 6 wraps to 3";
  EXPECT_FLOAT_EQ(proxie.published_weather[weather::time_of_day], 21.0f) << "then published";
}

TEST_F(Weather, TheDriftIsHalfwayHalfwayToTheForecast) {
  struct row {
    // Both spans are six hours with three gone, so the blend is one half. The second crosses
    // midnight: 22 to 4 is 6 hours, and 22 to 1 is 3.
    float from, to, now;
  } rows[] = {{6.0f, 12.0f, 9.0f}, {22.0f, 4.0f, 1.0f}};
  for (const row& r : rows) {
    forecast(r.from, r.to);
    proxie.last_drift_hour = r.from;
    frame_at(r.now);
    EXPECT_FLOAT_EQ(proxie.wind_speed, 6.0f) << r.from << " to " << r.to;
    EXPECT_FLOAT_EQ(proxie.wind_dir, 5.0f);
    EXPECT_FLOAT_EQ(proxie.fog_air, 8.0f);
    EXPECT_FLOAT_EQ(proxie.cloud_base, 12.0f);
    EXPECT_FLOAT_EQ(proxie.cloud_high, 13.0f);
    EXPECT_FLOAT_EQ(proxie.fog_alt, 14.0f);
    EXPECT_FLOAT_EQ(proxie.fog_max, 15.0f);
    EXPECT_FLOAT_EQ(proxie.tide_alt, 17.0f);
    EXPECT_FLOAT_EQ(sky_.clouds.cloud_size, 16.0f);
    EXPECT_FLOAT_EQ(sky_.clouds.coverage(), 0.5f);
    EXPECT_FLOAT_EQ(sky_.cloud_layer.overcast(), 4.0f / 8.0f) << "int(0.5 x 8 + 0.25)";
    // The sea took the wave height and was reset with it.
    EXPECT_FLOAT_EQ(sea_->wave_height, 7.0f);
    EXPECT_FLOAT_EQ(sea_->cell_size, 7.0f + sea_->size_min);
    EXPECT_EQ(proxie.published_weather[weather::time_of_day], r.from) << "the snapshot stays";
  }
}

TEST_F(Weather, TheDriftStepsOnlyBeyondFiveMinutesEitherWay) {
  // Five minutes are 0.0833 hours: 9.08 is 4.8 minutes away and is ignored, 9.0834 is just beyond.
  struct row {
    float now;
    bool steps;
  } rows[] = {{9.08f, false}, {9.0834f, true}, {8.92f, false}, {8.9166f, true}};
  for (const row& r : rows) {
    forecast(6.0f, 12.0f);
    proxie.last_drift_hour = 9.0f;
    // A mark no blend here can produce, as the wind speed runs from 1 to 11, so any other value
    // shows that a step was taken.
    proxie.wind_speed = -1.0f;
    frame_at(r.now);
    EXPECT_EQ(proxie.wind_speed != -1.0f, r.steps) << r.now;
    // The hour moves only with a step. Were it moved on every frame, the short frames of normal
    // play would never add up to five minutes.
    EXPECT_FLOAT_EQ(proxie.last_drift_hour, r.steps ? r.now : 9.0f) << r.now;
  }
}

TEST_F(Weather, WithTheForecastOptionOffNothingMoves) {
  app.use_forecast = 0;
  forecast(6.0f, 12.0f);
  proxie.wind_speed = -1.0f;
  frame_at(9.0f);
  EXPECT_EQ(proxie.wind_speed, -1.0f);
  EXPECT_EQ(proxie.last_drift_hour, 0.0f);
}

TEST_F(Weather, AReachedOrEmptyOrTooLongForecastIsRenewedFromNow) {
  // In turn: 12.1 is past the end at 12; 6 to 6 has no length to divide by; 6 to 19 is 13 hours,
  // refused although 7 lies inside it.
  struct row {
    float from, to, now;
  } rows[] = {{6.0f, 12.0f, 12.1f}, {6.0f, 6.0f, 6.0f}, {6.0f, 19.0f, 7.0f}};
  for (const row& r : rows) {
    forecast(r.from, r.to);
    proxie.last_drift_hour = r.now - 1.0f;
    frame_at(r.now);
    EXPECT_FLOAT_EQ(proxie.published_weather[weather::time_of_day], r.now) << r.to;
    EXPECT_FLOAT_EQ(proxie.forecast_weather[weather::time_of_day],
                    std::fmod(r.now + 6.0f, 24.0f))
        << r.to;
  }
}

TEST_F(Weather, FromSnowToClearThePrecipitationPassesThroughEveryKind) {
  // 8.5 toward 0 over ten hours: w = 8.5 - 0.85 t.
  forecast(0.0f, 10.0f);
  proxie.published_weather[weather::weather_number] = 8.5f;
  proxie.forecast_weather[weather::weather_number] = 0.0f;
  proxie.published_weather[weather::wind_speed] = 1.0f;
  int kinds_seen = 0;
  int last_kind = -1;
  // Stops at 9.9 hours, since at 10 the forecast would be reached and renewed, and the expected
  // line would no longer hold.
  for (int step = 1; step < 100; ++step) {
    const float t = 0.1f * static_cast<float>(step);
    // A tenth of an hour is six minutes, over the five-minute limit, so every pass applies a new
    // number.
    proxie.last_drift_hour = t - 0.1f;
    frame_at(t);
    const float f = t / 10.0f;
    const float w = (1.0f - f) * 8.5f + f * 0.0f;
    const int kind = sky_.snow.count ? 3 : sky_.hail.count ? 2 : sky_.drops.count ? 1 : 0;
    const int expected = w > 8.0f ? 3 : w > 6.0f ? 2 : w > 4.0f ? 1 : 0;
    ASSERT_EQ(kind, expected) << "w " << w;
    // w falls by 0.085 a step and each storm window is 0.2 wide, so at least two steps land in
    // each.
    const bool storm = std::fabs(w - 7.5f) < 0.1f || std::fabs(w - 5.5f) < 0.1f ||
                       std::fabs(w - 3.5f) < 0.1f;
    ASSERT_EQ(sky_.storm, storm) << "w " << w;
    // Starting from -1 counts the first kind too. A kind that came back would raise the count
    // above 4.
    if (kind != last_kind) ++kinds_seen, last_kind = kind;
  }
  EXPECT_EQ(kinds_seen, 4) << "snow, hail, rain, none";
}

}  // namespace

namespace {

// The storm seen from a camera at the origin looking north, over a field of two puffs.
class Thunder : public ::testing::Test {
 protected:
  void SetUp() override {
    app.paused = 0;
    proxie.frame_time = 0.1f;
    proxie.clock_ms = 50000;
    eye_.at(0.0f, 0.0f, 0.0f);
    sky_.clouds.init();
    sky_.clouds.set_coverage(0.0f);
    sky_.clouds.set_volumetric(2.0f);
    sky_.clouds.update();
    sky_.storm = true;
  }

  // Puff i at (side, depth) from the camera.
  void put(int i, float side, float depth) {
    // Puffs are stored relative to the field's origin: with the origin at 300, a puff at side 0 is
    // stored as -300.
    sky_.clouds.puffs[i].x = side - sky_.clouds.origin().x;
    sky_.clouds.puffs[i].z = depth - sky_.clouds.origin().z;
  }

  // A frame in which a flash begins.
  void flash_now() {
    // A flash still burning is cleared so that a new one can begin. The timer then goes from 0.05
    // to -0.05 in a frame of 0.1 and crosses zero.
    sky_.flash = false;
    sky_.flash_timer = 0.05f;
    sky_.update_thunder();
  }

  sky sky_;
  weather_test::eye eye_;
};

TEST_F(Thunder, AFlashClapsAfterTheSoundsDelayFromTheFirstAcceptedPuff) {
  struct row {
    float side, depth;  // of the puff the flash must not come from
  } refused[] = {{0.0f, 50.0f}, {0.0f, 6000.0f}, {1800.0f, 1700.0f}, {0.0f, -1700.0f}};
  for (const row& r : refused) {
    put(0, r.side, r.depth);
    put(1, 0.0f, 1700.0f);
    // Zero marks a free slot. Without this the next clap would go to another slot and the checks
    // would read the old one.
    sky_.thunder_time[0] = 0;
    flash_now();
    EXPECT_TRUE(sky_.flash);
    EXPECT_EQ(sky_.flash_puff, 1) << r.side << ", " << r.depth;
    EXPECT_FLOAT_EQ(sky_.flash_z, 1700.0f);
    // 1700 m at 340 m/s is 5 s, or 5000 ms after the clock's 50000.
    EXPECT_EQ(sky_.thunder_time[0], 50000 + 5000) << "sound at 340 m/s";
    EXPECT_EQ(sky_.thunder_volume[0], -170);
  }
}

TEST_F(Thunder, FourClapsWaitAndTheyComeOneAFrame) {
  put(0, 0.0f, 1700.0f);
  put(1, 0.0f, 1700.0f);
  // The fifth flash finds the four slots taken and must not overwrite a waiting clap.
  for (int i = 0; i < 5; ++i) {
    proxie.clock_ms += 100;
    flash_now();
  }
  for (int s = 0; s < 4; ++s) EXPECT_EQ(sky_.thunder_time[s], 50000 + 100 * (s + 1) + 5000) << s;
  // Long after: one slot frees a frame, the flashes paused meanwhile.
  proxie.clock_ms += 10000;
  for (int frame = 1; frame <= 4; ++frame) {
    // Set well above zero each frame, so no new flash refills the slot just freed.
    sky_.flash_timer = 5.0f;
    sky_.update_thunder();
    int pending = 0;
    for (int t : sky_.thunder_time) pending += t != 0;
    EXPECT_EQ(pending, 4 - frame);
  }
}

TEST_F(Thunder, TheFlashBrightensTheFogFromThreeTimesDownToItsSavedColour) {
  put(0, 0.0f, 1700.0f);
  put(1, 0.0f, 1700.0f);
  sky_.fog_rgba[0] = 40, sky_.fog_rgba[1] = 80, sky_.fog_rgba[2] = 100;
  for (int c = 0; c < 3; ++c) proxie.sky_color_bytes[c] = 50;
  flash_now();  // the timer at -0.05
  struct row {
    float timer;  // after this frame
    // The factor is 3 x (1 + timer): 2.7, 1.5 and 0.9. Blue 270 is capped at 255, and red 36 is
    // held at the saved 50.
    int r, g, b;
  } rows[] = {{-0.1f, 40 * 27 / 10, 216, 255}, {-0.5f, 60, 120, 150}, {-0.7f, 50, 72, 90}};
  for (const row& r : rows) {
    // Chosen so that the timer lands on the row's value: from -0.05 to -0.1 takes a frame of 0.05.
    proxie.frame_time = sky_.flash_timer - r.timer;
    sky_.update_thunder();
    ASSERT_TRUE(sky_.flash);
    EXPECT_NEAR(proxie.sky_color_bytes[0], r.r, 1) << r.timer;
    EXPECT_NEAR(proxie.sky_color_bytes[1], r.g, 1) << r.timer;
    EXPECT_NEAR(proxie.sky_color_bytes[2], r.b, 1) << r.timer;
    EXPECT_NEAR(proxie.sky_color_scale[1], proxie.sky_color_bytes[1] / 255.0f, 0.005f);
    EXPECT_EQ(sky_.bolt_color >> 24, 0xFFu);
  }
  proxie.frame_time = 0.1f;
  sky_.update_thunder();  // beyond -0.75
  EXPECT_FALSE(sky_.flash);
  // The ended flash leaves a new random wait of up to ten seconds in the timer.
  EXPECT_GE(sky_.flash_timer, 0.0f);
  EXPECT_LE(sky_.flash_timer, 10.0f);
}

TEST_F(Thunder, TheLargestDrawStillPicksAPuffInTheField) {
  sky_.clouds.set_volumetric(1.0f);
  sky_.clouds.update();
  put(0, 0.0f, 1700.0f);
  unsigned seed = 0;
  // Looks for a seed whose first draw is the maximum. Scaled to exactly 1 and multiplied by one
  // puff, it would give index 1, past the last.
  do {
    platform::os::seed_random(++seed);
  } while (platform::os::random_int() != platform::os::random_max);
  // The search used up that draw, so the seed is set again for the flash to receive it first.
  platform::os::seed_random(seed);
  flash_now();
  EXPECT_EQ(sky_.flash_puff, 0);
}

}  // namespace
