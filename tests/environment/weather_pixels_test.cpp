// The weather as the main view draws it, read back from the device: the cloud puffs and the
// overcast layer over a clear sky, the wind field's streaks red over rising air and blue
// elsewhere, and under water neither of them.
#include <algorithm>
#include <cstdlib>

#include "sky_fixture.h"

namespace {

using namespace sky_test;

int red(gfx::argb c) {
  return static_cast<int>(c >> 16 & 0xFF);
}
int green(gfx::argb c) {
  return static_cast<int>(c >> 8 & 0xFF);
}
int blue(gfx::argb c) {
  return static_cast<int>(c & 0xFF);
}

// How far apart two colours are, channel by channel.
int apart(gfx::argb a, gfx::argb b) {
  return std::abs(red(a) - red(b)) + std::abs(green(a) - green(b)) + std::abs(blue(a) - blue(b));
}

int differing(const std::vector<gfx::argb>& a, const std::vector<gfx::argb>& b) {
  int n = 0;
  for (std::size_t i = 0; i < a.size(); ++i) n += brightness(a[i]) != brightness(b[i]);
  return n;
}

class WeatherPixels : public sky_program {
 protected:
  void SetUp() override {
    sky_program::SetUp();
    ::sky& s = world.sky;
    s.clouds.set_coverage(0.0f);
    s.clouds.set_volumetric(0.0f);
    s.cloud_layer.set_overcast(0.0f);
    s.apply_weather_number(1.5f);
    proxie.cloud_base = 800.0f;
    proxie.cloud_high = 3000.0f;
    app.see_field = 0;
  }
  void TearDown() override {
    app.see_field = 0;
    app.use_caustics = 1;
    ::sky& s = world.sky;
    s.clouds.set_coverage(0.0f);
    s.clouds.set_volumetric(0.0f);
    s.clouds.set_size(1000.0f);
    s.cloud_layer.set_overcast(0.0f);
    s.apply_weather_number(1.5f);
    s.flash = false;
  }

  // A frame of the sky's update (which moves the clouds and particles) and of the main view.
  std::vector<gfx::argb> frame() {
    proxie.clock_ms += 50;
    world.sky.update();
    return render();
  }
};

TEST_F(WeatherPixels, PuffsAndTheOvercastLayerCoverTheClearSky) {
  place(0.0f, 12.0f);
  aim(toward(0.6f, 0.0f));
  const std::vector<gfx::argb> clear = frame();
  world.sky.clouds.set_coverage(1.0f);
  world.sky.clouds.set_volumetric(8.0f);
  const std::vector<gfx::argb> puffs = frame();
  const int area = width * height;
  EXPECT_GT(differing(clear, puffs), area / 20) << "puffs show";
  world.sky.clouds.set_coverage(0.0f);
  world.sky.clouds.set_volumetric(0.0f);
  world.sky.cloud_layer.set_overcast(1.0f);
  const std::vector<gfx::argb> layer = frame();
  EXPECT_GT(differing(clear, layer), area / 4) << "the overcast covers the upper view";
}

TEST_F(WeatherPixels, WindFieldStreaksAreRedOverRisingAirAndBlueElsewhere) {
  proxie.cloud_base = 800.0f;
  proxie.wind_x = 4.0f, proxie.wind_z = 0.0f;
  ::clouds& c = world.sky.clouds;
  c.set_size(200.0f);
  c.set_coverage(1.0f);
  c.set_volumetric(64.0f);
  c.set_suck(3.0f);
  place(0.0f, 12.0f, 900.0f);
  aim(toward(-0.3f, 0.0f));
  app.see_field = 1;
  frame();  // the clouds take their places
  // The streaks' cube, ahead of the camera, about the nearest volumetric cloud.
  const math::vector3 p = c.puff_position(c.puff_count - 1);
  const math::vector3 ahead = matrix_forward(world.camera.world) * (1.5f * 255.0f);
  world.camera.set_position(p.x - ahead.x, p.y - ahead.y, p.z - ahead.z);
  frame();
  world.sky.wind_field.respawn_drops(true);
  const std::vector<gfx::argb> px = render();
  int reds = 0, blues = 0;
  for (gfx::argb c : px) {
    // Fogged and blended into the sky, but plainly tinted.
    reds += red(c) - std::max(green(c), blue(c)) > 40;
    blues += blue(c) - std::max(red(c), green(c)) > 40;
  }
  EXPECT_GT(reds, 20);
  EXPECT_GT(blues, 20);
}

TEST_F(WeatherPixels, UnderWaterNeitherTheWindFieldNorTheRainShow) {
  place(0.0f, 12.0f, -5.0f);
  ASSERT_EQ(proxie.camera_above_water, 0);
  aim(toward(0.0f, 0.0f));
  app.use_caustics = 0;
  frame();
  const std::vector<gfx::argb> plain = frame();
  app.see_field = 1;
  world.sky.apply_weather_number(4.5f);
  frame();
  EXPECT_EQ(differing(plain, frame()), 0);
  place(0.0f, 12.0f, 10.0f);
  EXPECT_GT(differing(plain, frame()), 0) << "above the water the wind field shows";
}

TEST_F(WeatherPixels, TheBoltShowsAtTheFlashBetweenTheGroundAndTheClouds) {
  place(0.0f, 12.0f);
  aim(toward(0.05f, 0.0f));
  world.sky.clouds.set_coverage(1.0f);
  world.sky.apply_weather_number(3.5f);  // a storm without precipitation
  frame();
  world.sky.flash_timer = 0.01f;
  frame();
  ASSERT_TRUE(world.sky.flash);
  // Looking at the middle of the bolt, with and without it.
  float ground = 0.0f;
  proxie.get_ground_height(world.sky.flash_x, world.sky.flash_z, ground);
  const float middle = 0.5f * (ground + proxie.cloud_base - proxie.origin_offset[1]);
  const math::vector3 point{world.sky.flash_x, middle, world.sky.flash_z};
  aim(math::vec3_normalize(point - world.camera.world_position()));
  const std::vector<gfx::argb> lit = render();
  world.sky.flash = false;
  const std::vector<gfx::argb> dark = render();
  float x = 0.0f, y = 0.0f;
  ASSERT_TRUE(project(math::vec3_normalize(point - world.camera.world_position()), x, y));
  const int j = std::clamp(static_cast<int>(y), 0, height - 1);
  int brightest = 0;
  for (int i = 0; i < width; ++i) {
    brightest = std::max(brightest, brightness(at(lit, i, j)) - brightness(at(dark, i, j)));
  }
  EXPECT_GT(brightest, 30) << "light added along the bolt's row " << j;
  EXPECT_NEAR(x, width / 2, 2.0f);
}

TEST_F(WeatherPixels, ThePuffsAndTheLayerAreDrawnFarthestFirstByTheirHeights) {
  ::sky& s = world.sky;
  struct row {
    float altitude;
    bool puff_in_front;  // below both the puffs lie nearer; above both the layer does
  } rows[] = {{10.0f, true}, {4000.0f, false}};
  for (const row& r : rows) {
    place(0.0f, 12.0f, r.altitude);
    s.cloud_layer.set_overcast(0.0f);
    s.clouds.set_coverage(1.0f / clouds::max_puffs);  // one puff
    // Face the puff; the field wraps about the view, so aim until it stays.
    for (int i = 0; i < 3; ++i) {
      frame();
      aim(math::vec3_normalize(s.clouds.puff_position(0) - world.camera.world_position()));
    }
    const gfx::argb puff = at(frame(), width / 2, height / 2);
    s.cloud_layer.set_overcast(1.0f);
    const gfx::argb both = at(frame(), width / 2, height / 2);
    s.clouds.set_coverage(0.0f);
    const gfx::argb layer = at(frame(), width / 2, height / 2);
    ASSERT_GT(apart(puff, layer), 12) << r.altitude << ": two colours to tell apart";
    if (r.puff_in_front) {
      EXPECT_LT(apart(both, puff), apart(both, layer)) << r.altitude;
    } else {
      EXPECT_LT(apart(both, layer), apart(both, puff)) << r.altitude;
    }
  }
}

TEST_F(WeatherPixels, RainStreaksTakeTheColourOfTheAir) {
  place(0.0f, 12.0f);
  aim(toward(0.5f, 0.0f));
  const std::vector<gfx::argb> dry = frame();
  world.sky.apply_weather_number(4.5f);
  frame();
  const std::vector<gfx::argb> wet = frame();
  const gfx::argb air = app.fog_color & 0xFFFFFFu;
  int changed = 0, toward_air = 0;
  for (std::size_t i = 0; i < dry.size(); ++i) {
    if (apart(dry[i], wet[i]) < 6) continue;
    ++changed;
    toward_air += apart(wet[i], air) < apart(dry[i], air);
  }
  EXPECT_GT(changed, 100) << "streaks show";
  EXPECT_GT(toward_air, changed * 9 / 10);
}

}  // namespace
