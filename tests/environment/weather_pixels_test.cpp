// The weather as the main view draws it, read back from the device: the cloud puffs and the
// overcast layer over a clear sky, the wind field's streaks red over rising air and blue
// elsewhere, and under water neither of them, only the water's own particles while the
// caustics show.
#include <algorithm>
#include <cstdlib>

#include "environment/rain.h"
#include "platform/os/random.h"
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

// Under water with caustics on, the weather pass over a black view as the near view begins it:
// the suspended particles alone, each where its triangle projects through the near-range
// projection, in the colour of the water.
TEST_F(WeatherPixels, UnderWaterTheParticlesShowInTheWaterColourWhereTheyAre) {
  place(0.0f, 12.0f, -5.0f);
  ASSERT_EQ(proxie.camera_above_water, 0);
  aim(toward(-1.0f, 0.0f));  // looking down: the cube's centre lies well off the world origin
  for (int i = 0; i < 3; ++i) frame();  // the particles' cube settles about the camera
  const auto weather_pass = [&] {
    gfx::device& d = *app.device;
    d.begin_scene();
    proxie.set_fog_and_light_colors(false, 0);
    d.clear(0, nullptr, gfx::clear_target | gfx::clear_zbuffer, 0xFF000000u, 1.0f, 0);
    app.set_render_defaults(true);
    world.camera.apply_view(0);
    world.sky.render_background();  // under water only the light
    world.sky.render_weather();
    d.end_scene();
    return pixels();
  };
  const std::vector<gfx::argb> px = weather_pass();
  ASSERT_TRUE(app.caustics_on);
  const rain& r = world.sky.water_particles;
  ASSERT_GT(r.count, 0);
  ASSERT_GT(math::length(r.centre()), r.radius);
  // Every particle triangle's screen box, a pixel wider each way.
  const math::matrix to_screen =
      math::matrix_multiply(math::matrix_multiply(r.box_matrix, *proxie.current_camera.view),
                            *proxie.current_camera.projection_near);
  std::vector<bool> covered(px.size(), false);
  for (int t = 0; t + 2 < r.count; t += 3) {
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    bool in_front = true;
    for (int k = t; k < t + 3 && in_front; ++k) {
      const rain_vertex& v = r.particles[static_cast<std::size_t>(k)];
      const math::vector4 c = math::vec3_transform({v.x, v.y, v.z}, to_screen);
      in_front = c.w > 0.0f;
      const float x = (c.x / c.w + 1.0f) * 0.5f * width;
      const float y = (1.0f - c.y / c.w) * 0.5f * height;
      x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
    }
    if (!in_front) continue;
    const int left = std::max(0, static_cast<int>(x0) - 1);
    const int right = std::min(width - 1, static_cast<int>(x1) + 1);
    const int top = std::max(0, static_cast<int>(y0) - 1);
    const int bottom = std::min(height - 1, static_cast<int>(y1) + 1);
    for (int y = top; y <= bottom; ++y) {
      for (int x = left; x <= right; ++x) covered[static_cast<std::size_t>(y) * width + x] = true;
    }
  }
  // Lit by the ambient term alone: the pass's ambient, the water's colour, with the sun's own
  // ambient, which no normal is needed for.
  const gfx::argb fog = app.fog_color;
  ASSERT_NE(proxie.sun_light, nullptr);
  const gfx::color_value& sun = proxie.sun_light->ambient;
  const float water[3] = {std::min(1.0f, red(fog) / 255.0f + sun.r),
                          std::min(1.0f, green(fog) / 255.0f + sun.g),
                          std::min(1.0f, blue(fog) / 255.0f + sun.b)};
  ASSERT_GT(water[2], 0.2f);
  int shown = 0, elsewhere = 0, water_coloured = 0, brightest = 0;
  for (std::size_t i = 0; i < px.size(); ++i) {
    const gfx::argb c = px[i];
    if (blue(c) < 12) continue;
    ++shown;
    brightest = std::max(brightest, blue(c));
    elsewhere += !covered[i];
    // That colour, scaled by the texel's brightness and alpha.
    const float k = blue(c) / water[2];
    water_coloured += std::abs(red(c) - k * water[0]) <= 2 + 0.05f * blue(c) &&
                      std::abs(green(c) - k * water[1]) <= 2 + 0.05f * blue(c);
  }
  EXPECT_GT(shown, 100) << "particles show";
  EXPECT_EQ(elsewhere, 0) << "only where the particles are";
  EXPECT_GT(water_coloured, shown * 9 / 10);
  // A near particle's middle shows that colour times about the texture's brightest texel over
  // black (filtered down a little at the particles' few pixels), never more.
  ASSERT_NE(r.texture, nullptr);
  gfx::locked_rect texels;
  ASSERT_EQ(r.texture->lock_rect(0, texels, nullptr, gfx::lock_read_only), platform::os::s_ok);
  gfx::surface_desc desc;
  r.texture->get_level_desc(0, desc);
  float peak = 0.0f;
  for (std::uint32_t y = 0; y < desc.height; ++y) {
    const auto* row = reinterpret_cast<const gfx::argb*>(
        static_cast<const std::uint8_t*>(texels.bits) + y * texels.pitch);
    for (std::uint32_t x = 0; x < desc.width; ++x) {
      peak = std::max(peak, blue(row[x]) / 255.0f * static_cast<float>(row[x] >> 24) / 255.0f);
    }
  }
  r.texture->unlock_rect(0);
  EXPECT_LE(brightest, peak * water[2] * 255.0f + 3.0f);
  EXPECT_GT(brightest, 0.75f * peak * water[2] * 255.0f);
  app.use_caustics = 0;
  for (const gfx::argb c : weather_pass()) ASSERT_LT(blue(c), 12) << "without the caustics none";
}

TEST_F(WeatherPixels, TheBoltShowsAtTheFlashBetweenTheGroundAndTheClouds) {
  // The puffs and the flash's puff come from the program's generator: seeded, the bolt stands
  // at the same puff however many draws the program made before.
  platform::os::seed_random(3);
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
