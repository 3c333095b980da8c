// The sky in the running program on the default world: the fog colour each pass gives the
// device through the day, the globe view's sky high above, and the flood-light key at night.
#include <algorithm>
#include <cstdio>
#include <string>

#include "platform/os/keys.h"
#include "platform/os/messages.h"
#include "sky_fixture.h"

namespace {

using namespace sky_test;

class SkyProgram : public sky_program {
 protected:
  // The fog colour on the device after a frame of the program's own loop.
  gfx::argb device_fog() {
    EXPECT_TRUE(program_.settle());
    return app.device->get_render_state(gfx::rs::fog_color) & 0xFFFFFFu;
  }

  void press_control_l() {
    namespace os = platform::os;
    program_.post(os::wm_keydown, os::vk_control);
    program_.post(os::wm_keydown, 'L');
    program_.post(os::wm_keyup, 'L');
    program_.post(os::wm_keyup, os::vk_control);
  }
};

gfx::argb rgb(std::int32_t r, std::int32_t g, std::int32_t b) {
  return static_cast<gfx::argb>(r) << 16 | static_cast<gfx::argb>(g) << 8 |
         static_cast<gfx::argb>(b);
}

TEST_F(SkyProgram, TheFogFollowsTheColourTableThroughTheDay) {
  place(0.0f, 12.0f);
  EXPECT_EQ(device_fog(), 0xE1F0FFu) << "noon: 225 240 255";
  // At 18 h the sun stands just above the horizon (key 60): the horizon row, orange.
  place(0.0f, 18.0f);
  EXPECT_EQ(device_fog(), 0xFF7F00u);
  // At 6 h it is just below (key 59): nine tenths of the way to the horizon row from the night
  // row, darkened by the light's red (231 of 255).
  place(0.0f, 6.0f);
  const float moon = -math::dot(world.sky.sun_vector, world.sky.moon_vector);
  ASSERT_LT(moon, 231.0f / 255.0f) << "the moon would light the fog more than the sun";
  EXPECT_EQ(device_fog(), rgb(210, 108, 9));
  // At midnight the night row, dimmed by the light that the moon gives (at least a quarter),
  // and again by the moonlight itself.
  place(0.0f, 0.0f);
  const float moonlight = -math::dot(world.sky.sun_vector, world.sky.moon_vector);
  const float level = std::max(0.25f, moonlight);
  const float n = std::max(16.0f / 255.0f * level, moonlight);
  const auto night = [&](float c) {
    return static_cast<std::int32_t>(static_cast<float>(static_cast<std::int32_t>(c * level)) * n);
  };
  EXPECT_EQ(device_fog(), rgb(night(31.0f), night(63.0f), night(95.0f)));
}

TEST_F(SkyProgram, HighAboveTheGlobeViewShowsStarsAndTheSunWithoutADome) {
  place(0.0f, 12.0f, 30000.0f);
  ASSERT_EQ(proxie.near_view, 0);
  aim(sun());
  EXPECT_GE(brightness(at(render(), width / 2, height / 2)), 3 * 250) << "the sun";

  // Below the horizon, far from the sun and the moon, no dome: the black of the clear colour.
  aim(toward(-1.2f, proxie.sky_state[1] + 3.14159265f));
  const std::vector<gfx::argb> px = render();
  int black = 0;
  for (int j = 0; j < height; ++j) {
    for (int i = 0; i < width; ++i) black += at(px, i, j) == 0u;
  }
  EXPECT_GT(black, height * width * 9 / 10);

  // The catalogue's brightest star, through a narrow view.
  const std::string map = program_.folder().read("graphics/star_map.txt");
  float size = 0.0f, a = 0.0f, b = 0.0f;
  ASSERT_EQ(std::sscanf(map.c_str(), "%*d %f %f %f", &size, &a, &b), 3);
  const float deg = 0.017453292f;
  const math::vector3 on_sphere{-std::sin(a * deg) * std::cos(b * deg), std::sin(b * deg),
                                std::cos(a * deg) * std::cos(b * deg)};
  aim(math::vec3_transform_normal(on_sphere, world.sky.stars.star_matrix));
  world.camera.fov = 0.02f;
  const gfx::argb star = at(render(), width / 2, height / 2);
  world.camera.fov = world.camera.normal_fov;
  EXPECT_GT(brightness(star), 3 * 100) << "a star of size " << size;
}

TEST_F(SkyProgram, ANewDeviceGetsTheSkyAgain) {
  place(0.0f, 9.0f);
  aim({0.0f, 1.0f, 0.001f});
  const gfx::argb before = at(render(), width / 2, height / 2);
  ASSERT_NE(before, 0u) << "the dome overhead";
  ASSERT_TRUE(app.recreate_device());   // as a change of the video settings makes one
  test_support::enter_running_scene();  // the new device's GUI starts on the start screen
  EXPECT_NE(world.sky.dome.vertex_buffer, nullptr);
  EXPECT_NE(world.sky.stars.vertex_buffer, nullptr);
  EXPECT_EQ(proxie.sun_light, &world.sky.sun_light.d3d_light);
  world.sky.update_lighting();
  EXPECT_EQ(at(render(), width / 2, height / 2), before);
}

TEST_F(SkyProgram, TheFloodLightAtNightKeepsTheFogFromDarkening) {
  place(0.0f, 0.0f);
  ASSERT_EQ(proxie.night, 1);
  const gfx::argb dark = device_fog();
  press_control_l();
  const gfx::argb lit = device_fog();
  EXPECT_EQ(history_line(0), "Flood light ON") << "the message of the key, shown";
  ASSERT_NE(world.camera.flood_light, nullptr);
  EXPECT_EQ(proxie.sun_light, &world.camera.flood_light->d3d_light);
  EXPECT_EQ(lit, rgb(world.sky.fog_rgba[0], world.sky.fog_rgba[1], world.sky.fog_rgba[2]));
  EXPECT_GT(lit & 0xFF, dark & 0xFF);

  press_control_l();
  EXPECT_EQ(device_fog(), dark);
  EXPECT_EQ(history_line(0), "Flood light OFF");
  EXPECT_EQ(proxie.sun_light, &world.sky.sun_light.d3d_light);
}

}  // namespace
