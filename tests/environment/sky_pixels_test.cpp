// The sky as the main view draws it, read back from the device: the sun where it stands and the
// light it casts, the dome fading into the fog, the stars above the camera's plane, the moon's
// phase, the twilight glow and the sun's last moments below the horizon.
#include <algorithm>
#include <string>

#include "scene_graph/mesh.h"
#include "sky_fixture.h"

namespace {

using namespace sky_test;

// The rotation of a direction about the vertical by an angle (radians).
math::vector3 turned(const math::vector3& d, float angle) {
  return math::vec3_transform_normal(d, math::matrix_rotation_y(angle));
}

math::vector3 raised(float elevation, const math::vector3& d) {
  const float azimuth = std::atan2(-d.x, -d.z);
  return toward(elevation, azimuth);
}

constexpr float dip = -0.0017727f;  // the horizon's dip 10 m up

class SkyPixels : public sky_program {};

TEST_F(SkyPixels, TheSunShowsWhereItStandsAndLightsTheSideOfABoxThatFacesIt) {
  place(0.0f, 9.0f);
  const math::vector3 s = sun();
  aim(turned(s, 0.15f));
  const std::vector<gfx::argb> sky = render();
  float x = 0.0f, y = 0.0f;
  ASSERT_TRUE(project(s, x, y));
  ASSERT_TRUE(x > 20 && x < width - 20 && y > 30 && y < height - 20) << x << ", " << y;
  // The centre of the white disc: the pixels bright in every channel.
  double sx = 0.0, sy = 0.0;
  int n = 0;
  for (int j = 20; j < height; ++j) {
    for (int i = 0; i < width; ++i) {
      if (brightness(at(sky, i, j)) >= 3 * 250) sx += i + 0.5, sy += j + 0.5, ++n;
    }
  }
  ASSERT_GT(n, 0);
  EXPECT_NEAR(sx / n, x, 2.0);
  EXPECT_NEAR(sy / n, y, 2.0);
  EXPECT_LT(n, 1000) << "a disc, not the whole sky";

  // A box ahead, turned so that two of its sides show, one toward the sun.
  const math::vector3 ahead = raised(0.0f, turned(sun(), 3.14159265f / 2.0f));
  aim(raised(-0.2f, ahead));
  mesh* box = nullptr;
  ASSERT_EQ(create_mesh(nullptr, &box), platform::os::s_ok);
  ASSERT_TRUE(box->load("common\\box.x"));
  const math::vector3 eye = world.camera.world_position();
  box->set_rotation(std::atan2(ahead.x, ahead.z) + 0.785f, 0.0f, 0.0f);
  box->set_position(eye.x + ahead.x * 4.0f, eye.y - 1.5f, eye.z + ahead.z * 4.0f);

  gfx::device& d = *app.device;
  d.begin_scene();
  proxie.set_fog_and_light_colors(true, 0);
  d.clear(0, nullptr, gfx::clear_target | gfx::clear_zbuffer, app.clear_color, 1.0f, 0);
  app.set_render_defaults(true);
  world.camera.apply_view(0);
  world.sky.render_background();
  box->render();
  d.end_scene();
  const std::vector<gfx::argb> px = pixels();
  release_mesh(&box);

  // Left and right of the box's near edge (the screen's centre column), per pixel.
  const bool sun_right = math::dot(sun(), matrix_right(world.camera.world)) > 0.0f;
  int left = 0, right = 0, count = 0;
  for (int j = 125; j < 165; ++j) {
    for (int i = 0; i < 20; ++i, ++count) {
      left += brightness(at(px, width / 2 - 30 + i, j));
      right += brightness(at(px, width / 2 + 10 + i, j));
    }
  }
  const int sun_side = (sun_right ? right : left) / count;
  const int far_side = (sun_right ? left : right) / count;
  EXPECT_GT(sun_side, far_side + 100) << "sun side " << sun_side << ", far side " << far_side;
}

TEST_F(SkyPixels, TheDomeFadesIntoTheFogTowardTheHorizon) {
  app.use_layered = 0;  // the fog of the visibility at the camera's height, fragment by fragment
  app.use_glow = 0;     // the weather pass's day glow would lie over the dome
  place(0.0f, 9.0f);
  const math::vector3 s = sun();
  const float elevation = proxie.sky_state[0] - 0.5236f;  // 30 degrees below the sun
  aim(raised(elevation, s));
  const std::vector<gfx::argb> px = render();

  // Along the view the ray meets the cone 6000 m up over a rim 15000 m away.
  const float t = 6000.0f / (std::sin(elevation) + 0.4f * std::cos(elevation));
  const float clear = std::exp(-2.3f * t / proxie.sky_far);
  const gfx::argb centre = at(px, width / 2, height / 2);
  for (int c = 0; c < 3; ++c) {
    const float dome = world.sky.sky_color[c] * 255.0f;
    const float fog = static_cast<float>(proxie.sky_color_bytes[c]);
    const float got = static_cast<float>(centre >> (16 - 8 * c) & 0xFF);
    EXPECT_NEAR(got, std::min(255.0f, clear * dome + (1.0f - clear) * fog), 4.0f) << c;
  }
  // Just above the horizon the colour lies nearer the fog's.
  float x = 0.0f, y = 0.0f;
  ASSERT_TRUE(project(raised(0.02f, s), x, y));
  const gfx::argb horizon = at(px, width / 2, static_cast<int>(y));
  const auto off_fog = [](gfx::argb c) {
    return std::abs(static_cast<int>(c >> 16 & 0xFF) - proxie.sky_color_bytes[0]) +
           std::abs(static_cast<int>(c >> 8 & 0xFF) - proxie.sky_color_bytes[1]);
  };
  EXPECT_LT(off_fog(horizon), off_fog(centre));
}

TEST_F(SkyPixels, InsideTheFogLayerTheDomeIsFoggedByThePathsShareOfTheLayer) {
  proxie.fog_air = 5000.0f;  // thick air below 1000 m, clear air above it
  const auto off_fog = [](gfx::argb c) {
    return std::abs(static_cast<int>(c >> 16 & 0xFF) - proxie.sky_color_bytes[0]) +
           std::abs(static_cast<int>(c >> 8 & 0xFF) - proxie.sky_color_bytes[1]) +
           std::abs(static_cast<int>(c & 0xFF) - proxie.sky_color_bytes[2]);
  };
  // Without the layers the fog goes by the visibility at the camera's height alone: nearly
  // clear air just under the layer's top, thick air on the ground.
  int horizon[2] = {}, zenith[2] = {};
  for (int layered = 0; layered < 2; ++layered) {
    app.use_layered = static_cast<std::uint8_t>(layered);
    place(0.0f, 9.0f, 900.0f);
    aim(raised(0.035f, turned(sun(), 3.14159265f)));
    horizon[layered] = off_fog(at(render(), width / 2, height / 2));
    place(0.0f, 9.0f, 10.0f);
    aim({0.0f, 1.0f, 0.001f});
    zenith[layered] = off_fog(at(render(), width / 2, height / 2));
  }
  EXPECT_LT(horizon[1] + 50, horizon[0]) << "the way to the horizon lies all in the layer";
  EXPECT_GT(zenith[1], zenith[0] + 30) << "the way up lies mostly above it";
}

class NightStars : public sky_program {
 protected:
  // Two rings of big stars at 5 degrees above and below the sphere's equator; at the pole the
  // sphere is not tilted, so they stand 5 degrees above and below the horizon.
  void SetUp() override {
    sky_program::SetUp();
    std::string map = "72\n";
    for (int a = 0; a < 360; a += 10) {
      map += "150 " + std::to_string(a) + " 5\n150 " + std::to_string(a) + " -5\n";
    }
    program_.folder().write("graphics/star_map.txt", map);
    ASSERT_TRUE(world.sky.stars.load());
    proxie.fog_max = proxie.fog_air;  // stars at full strength
  }

  // Star pixels above and below the horizontal row of the view, looking level away from the
  // moon.
  void count(int& above, int& below) {
    aim(raised(0.0f, turned(toward(world.sky.moon_elevation, world.sky.moon_azimuth), 3.14f)));
    const std::vector<gfx::argb> px = render();
    above = below = 0;
    for (int j = 24; j < height; ++j) {
      for (int i = 0; i < width; ++i) {
        if ((at(px, i, j) >> 16 & 0xFF) < 100) continue;
        (j < height / 2 ? above : below) += 1;
      }
    }
  }
};

TEST_F(NightStars, TheNearViewShowsTheStarsAboveTheCamerasPlaneTheGlobeViewAllOfThem) {
  place(90.0f, 0.0f);
  ASSERT_EQ(proxie.night, 1);
  ASSERT_EQ(proxie.near_view, 1);
  int above = 0, below = 0;
  count(above, below);
  EXPECT_GE(above, 6) << "a few stars of the upper ring";
  EXPECT_EQ(below, 0);

  place(90.0f, 0.0f, 30000.0f);
  ASSERT_EQ(proxie.near_view, 0);
  count(above, below);
  EXPECT_GE(above, 6);
  EXPECT_GE(below, 6);
}

TEST_F(SkyPixels, AQuarterMoonIsBrighterOnTheSunsSide) {
  // A night with the moon high and at a right angle to the sun.
  bool found = false;
  for (float day = 0.0f; day < 24.0f && !found; day += 0.05f) {
    proxie.day = day;
    for (float hour = 0.0f; hour < 24.0f && !found; hour += 0.5f) {
      proxie.hour = hour;
      world.sky.update_lighting();
      const float phase = math::dot(world.sky.sun_vector, world.sky.moon_vector);
      found = std::fabs(phase) < 0.05f && world.sky.moon_elevation > 0.7f &&
              proxie.sky_state[0] < -0.3f;
    }
  }
  ASSERT_TRUE(found);
  place(0.0f, proxie.hour);
  const math::vector3 moon = toward(world.sky.moon_elevation, world.sky.moon_azimuth);
  aim(moon);
  world.camera.fov = 0.06f;  // the disc fills half the view
  const std::vector<gfx::argb> px = render();
  world.camera.fov = world.camera.normal_fov;

  // The sun's side on the screen: along the camera's right axis or against it.
  const math::vector3 right = matrix_right(world.camera.world);
  const bool sun_right = math::dot(sun(), right) > 0.0f;
  long sun_side = 0, far_side = 0;
  for (int j = 60; j < 180; ++j) {
    for (int i = 0; i < 120; ++i) {
      const int r = brightness(at(px, width / 2 + 10 + i, j));
      const int l = brightness(at(px, width / 2 - 10 - i, j));
      sun_side += sun_right ? r : l;
      far_side += sun_right ? l : r;
    }
  }
  EXPECT_GT(sun_side, 2 * far_side) << sun_side << " against " << far_side;
}

TEST_F(SkyPixels, InTwilightTheGlowNeedsItsOptionAndTheSunShowsTill005RadianBelowTheHorizon) {
  place_sun_at(0.0f, dip - 0.15f);  // the glow's time; the sun itself not drawn
  aim(raised(0.05f, sun()));
  const int with_glow = brightness(at(render(), width / 2, height / 2));
  app.use_glow = 0;
  const int without = brightness(at(render(), width / 2, height / 2));
  EXPECT_GT(with_glow, without + 30);

  // The sun is drawn until it is 0.05 rad below the horizon's dip. The sky alone: in the frame
  // the sea covers what lies below the horizon.
  const auto sky_alone = [&] {
    gfx::device& d = *app.device;
    d.begin_scene();
    proxie.set_fog_and_light_colors(true, 0);
    d.clear(0, nullptr, gfx::clear_target | gfx::clear_zbuffer, app.clear_color, 1.0f, 0);
    app.set_render_defaults(true);
    world.camera.apply_view(0);
    world.sky.render_background();
    d.end_scene();
    return brightness(at(pixels(), width / 2, height / 2));
  };
  place_sun_at(0.0f, dip - 0.04f);
  aim(sun());
  const int just_below = sky_alone();
  place_sun_at(0.0f, dip - 0.06f);
  aim(sun());
  const int gone = sky_alone();
  EXPECT_GT(just_below, gone + 200);
}

}  // namespace
