// The sea drawn by the running program on the default world, read back from a 320 x 240
// window: the Fresnel blend of its reflection and refraction (filled here with known colours),
// the glint, the foam mask, the fog, the flat cover's depth shade, the view from under water
// with the light shafts, the wakes, and whole frames of the main view.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

#include "environment/wake.h"
#include "sky_fixture.h"

namespace {

namespace gfx = platform::gfx;
namespace math = platform::math;
namespace value = gfx::value;
using sky_test::brightness;

constexpr gfx::argb red = 0xFFFF0000u, green = 0xFF00FF00u, white = 0xFFFFFFFFu,
                    black = 0xFF000000u;

int channel(gfx::argb c, int shift) {
  return static_cast<int>(c >> shift & 0xFF);
}

class sea_pixels : public sky_test::sky_program {
 protected:
  void SetUp() override {
    sky_program::SetUp();
    if (HasFatalFailure()) return;
    app.use_waves = 1;
    app.use_refmap = app.use_refrac = 0;
    app.use_caustics = 1;
    place(0.0f, 12.0f, 20.0f);
  }
  void TearDown() override {
    app.use_waves = app.use_refmap = app.use_refrac = app.use_tiles = 0;
    world.sea.set_wave_height(0.5f);
    world.sea.set_k_bump(1.0f);
    proxie.fog_air = 25000.0f;
  }

  // A flat but active sea: no waves to bend the view.
  void flatten() {
    world.sea.set_wave_height(0.0f);
    world.sea.reset_waves();
  }

  // Fills the texture (or a rectangle of it) as the scene's passes render into it: through
  // the render-to-surface object of its size.
  void fill(gfx::texture* t, gfx::argb colour, const platform::os::rect* r = nullptr) {
    ASSERT_NE(t, nullptr);
    gfx::render_to_surface* target =
        t == proxie.wake_texture ? proxie.render_surface_512 : proxie.half_render_surface;
    ASSERT_NE(target, nullptr);
    gfx::surface* level = nullptr;
    ASSERT_EQ(t->get_surface_level(0, &level), platform::os::s_ok);
    ASSERT_EQ(target->begin_scene(level, nullptr), platform::os::s_ok);
    app.device->clear(r ? 1 : 0, r, gfx::clear_target, colour, 1.0f, 0);
    target->end_scene();
    level->release();
  }

  // Looks along the pitch (radians, negative down) and yaw, lets the sea take its state for
  // the new view (its update has the scene draw its maps), fills the maps with the test's
  // colours in their place, and draws the sea alone over a black view.
  std::vector<gfx::argb> draw_sea(float pitch, float yaw = 0.0f) {
    turn(pitch, yaw);
    world.sea.update();
    if (fill_maps) fill_maps();
    gfx::device& d = *app.device;
    d.begin_scene();
    proxie.set_fog_and_light_colors(proxie.camera_above_water, 0);
    d.clear(0, nullptr, gfx::clear_target | gfx::clear_zbuffer, black, 1.0f, 0);
    app.set_render_defaults(true);
    world.camera.apply_view(0);
    world.sea.render(0);
    if (app.caustics_on && with_shafts) world.sea.render_light_shafts();
    d.end_scene();
    return pixels();
  }

  void turn(float pitch, float yaw) {
    world.mouse.pitch = world.camera.view_pitch = pitch;
    world.mouse.yaw = world.camera.view_yaw = yaw;
    proxie.set_position(0.0f, proxie.camera_north, proxie.camera_alt);
  }

  bool with_shafts = false;
  std::function<void()> fill_maps;  // what the maps hold for draw_sea
};

TEST_F(sea_pixels, TheFresnelBlendTurnsFromRefractionBelowToReflectionAtTheHorizon) {
  app.use_refmap = app.use_refrac = 1;
  flatten();
  world.sea.set_k_bump(0.01f);  // a mirror: no bump and no distance lift
  fill_maps = [&] {
    fill(proxie.reflection_texture, red);
    fill(proxie.refraction_texture, green);
    fill(proxie.wake_texture, black);
  };
  // Just below the horizon the water mirrors; looking steeply down one sees into it.
  auto px = draw_sea(-0.02f);
  const gfx::argb grazing = at(px, width / 2, height / 2 + 20);
  EXPECT_GT(channel(grazing, 16), channel(grazing, 8) + 60) << std::hex << grazing;
  // Bumped water far away is seen more steeply, so less of it mirrors.
  world.sea.set_k_bump(1.0f);
  px = draw_sea(-0.02f);
  const gfx::argb bumped = at(px, width / 2, height / 2 + 20);
  EXPECT_GT(channel(bumped, 8), channel(grazing, 8) + 60) << std::hex << bumped;
  EXPECT_LT(channel(bumped, 16), channel(grazing, 16) - 60) << std::hex << bumped;
  px = draw_sea(-1.2f);
  const gfx::argb down = at(px, width / 2, height / 4);
  EXPECT_GT(channel(down, 8), channel(down, 16) + 60) << std::hex << down;

  // Without reflection and refraction the water colour and the fog colour take their places.
  app.use_refmap = app.use_refrac = 0;
  const std::vector<gfx::argb> fixed = draw_sea(-1.2f);
  const gfx::argb water = at(fixed, width / 2, height / 4);
  const auto distance = [&](const std::int32_t(&c)[3]) {
    return std::abs(channel(water, 16) - c[0]) + std::abs(channel(water, 8) - c[1]) +
           std::abs(channel(water, 0) - c[2]);
  };
  EXPECT_LT(distance(proxie.sky_color_dark), distance(proxie.sky_color_bytes) / 2)
      << std::hex << water;
}

TEST_F(sea_pixels, TheSunGlintsAtItsMirrorDirection) {
  flatten();
  world.sea.set_k_bump(0.01f);  // a mirror: no bump and no distance lift
  place_sun_at(0.0f, 0.5f);
  const math::vector3 s = sun();
  const float yaw = -std::atan2(s.x, s.z);
  const math::vector3 mirror{s.x, -s.y, s.z};
  auto px = draw_sea(-0.5f, yaw);
  float x = 0.0f, y = 0.0f;
  ASSERT_TRUE(project(mirror, x, y));
  const int glint = brightness(at(px, static_cast<int>(x), static_cast<int>(y)));
  // The same pixel with the view turned away from the sun.
  px = draw_sea(-0.5f, yaw + 1.0f);
  const int aside = brightness(at(px, static_cast<int>(x), static_cast<int>(y)));
  EXPECT_GT(glint, aside + 150);
}

TEST_F(sea_pixels, TheFoamMaskShowsAsFoamWhereTheSceneDrewIt) {
  flatten();
  // The mask's middle quarter, which the view's middle quarter samples.
  const platform::os::rect mask{192, 192, 320, 320};
  fill_maps = [&] {
    fill(proxie.wake_texture, black);
    fill(proxie.wake_texture, white, &mask);
  };
  const std::vector<gfx::argb> px = draw_sea(-1.0f);
  const auto mean = [&](int x0, int y0, int x1, int y1) {
    double sum = 0.0;
    for (int y = y0; y < y1; ++y) {
      for (int x = x0; x < x1; ++x) sum += brightness(at(px, x, y));
    }
    return sum / ((x1 - x0) * (y1 - y0));
  };
  const int w4 = width / 4, h4 = height / 4;
  const double inside =
      mean(width / 2 - w4 / 2, height / 2 - h4 / 2, width / 2 + w4 / 2, height / 2 + h4 / 2);
  const double outside = mean(0, height / 2 - h4 / 2, w4, height / 2 + h4 / 2);
  EXPECT_GT(inside, outside + 60.0);
}

TEST_F(sea_pixels, TheFogLeavesATenthAtTheFogVisibility) {
  flatten();
  // The view's middle meets the water 100 m ahead along the view.
  const float pitch = -std::asin(20.0f / 100.0f);
  // At the fixture's 25 km the fog takes under 1 % at 100 m.
  auto px = draw_sea(pitch);
  const gfx::argb clear = at(px, width / 2, height / 2);
  // Under the fog layer the weather's low visibility is the sea's fog visibility.
  proxie.fog_air = 100.0f;
  px = draw_sea(pitch);
  ASSERT_FLOAT_EQ(proxie.sky_far2, 100.0f);
  const gfx::argb fogged = at(px, width / 2, height / 2);
  const gfx::argb fog = app.fog_color;
  for (int shift : {16, 8, 0}) {
    const float expected = 0.1f * channel(clear, shift) + 0.9f * channel(fog, shift);
    EXPECT_NEAR(channel(fogged, shift), expected, 12.0f) << shift;
  }
}

TEST_F(sea_pixels, TheFlatCoverShadesTheTerrainByItsDepth) {
  app.use_waves = 0;  // the flat sea: its programs shade what the terrain draws under it
  turn(-1.2f, 0.0f);
  world.sea.update();
  ASSERT_FALSE(world.sea.shader_waves);
  gfx::device& d = *app.device;
  d.begin_scene();
  proxie.set_fog_and_light_colors(true, 0);
  d.clear(0, nullptr, gfx::clear_target | gfx::clear_zbuffer, black, 1.0f, 0);
  world.camera.apply_view(0);
  world.sea.begin_draw();
  world.sea.set_shader_constants();
  // Two strips of ground under the camera: 1 m and 15 m deep, left and right.
  const math::vector3 eye = world.camera.world_position();
  const auto strip = [&](float x0, float x1, float depth) {
    sea_vertex v[6];
    const float xs[6] = {x0, x1, x0, x1, x1, x0};
    const float zs[6] = {0.0f, 0.0f, 30.0f, 0.0f, 30.0f, 30.0f};
    for (int i = 0; i < 6; ++i) {
      v[i].x = eye.x + xs[i] - world.sea.world.m[3][0];
      v[i].y = proxie.tide_alt - depth;  // absolute, as the terrain's are
      v[i].z = eye.z + zs[i] - 10.0f - world.sea.world.m[3][2];
    }
    d.set_render_state(gfx::rs::cull_mode, value::cull_none);
    d.draw_primitive_up(gfx::primitive::triangle_list, 2, v, sizeof(sea_vertex));
  };
  strip(-15.0f, -1.0f, 1.0f);
  strip(1.0f, 15.0f, 15.0f);
  world.sea.end_draw();
  d.end_scene();
  const auto px = pixels();
  const gfx::argb shallow = at(px, width / 2 - 40, height / 2);
  const gfx::argb deep = at(px, width / 2 + 40, height / 2);
  EXPECT_NE(shallow, 0u);
  EXPECT_GT(brightness(shallow), brightness(deep) + 30) << std::hex << shallow << " " << deep;
}

TEST_F(sea_pixels, FromUnderWaterTheSurfaceShowsAndTheShaftsAddLight) {
  place(0.0f, 12.0f, -5.0f);
  ASSERT_FALSE(proxie.camera_above_water);
  auto px = draw_sea(0.8f);
  int surface = 0;
  for (gfx::argb c : px) surface += c != 0;
  EXPECT_GT(surface, static_cast<int>(px.size()) / 4) << "the surface from below";

  ASSERT_TRUE(app.caustics_on);
  with_shafts = true;
  draw_sea(-0.3f);  // the shafts gather around the view
  with_shafts = false;
  // Paused, the waves and the shafts hold still between the two pictures.
  app.paused = 1;
  const std::vector<gfx::argb> still = draw_sea(-0.3f);
  with_shafts = true;
  const std::vector<gfx::argb> with = draw_sea(-0.3f);
  with_shafts = false;
  app.paused = 0;
  int brighter = 0;
  for (std::size_t i = 0; i < with.size(); ++i) {
    const int gain = brightness(with[i]) - brightness(still[i]);
    EXPECT_GE(gain, 0) << i;
    brighter += gain > 0;
  }
  EXPECT_GT(brighter, 100);
}

TEST_F(sea_pixels, AWakeDrawsItselfOnlyOnTheFlatSeaOutsideTheSpecialPasses) {
  frame* boat = nullptr;
  ASSERT_TRUE(create_frame(nullptr, &boat, "boat"));
  wake* w = nullptr;
  ASSERT_EQ(create_wake(boat, &w), platform::os::s_ok);
  ASSERT_TRUE(w->build(true));
  w->row_spacing = 2.0f;
  w->half_width = 3.0f;
  const math::vector3 eye = world.camera.world_position();
  boat->set_position(eye.x, eye.y - 20.0f, eye.z + 5.0f);
  boat->set_velocity(0.0f, 0.0f, 8.0f);
  boat->moving = 1;
  for (int i = 0; i < 40; ++i) boat->update();
  ASSERT_GE(w->row_count, 3);
  turn(-1.3f, 0.0f);
  struct pass_case {
    const char* name;
    std::int32_t fog_mode, transparent_pass, render_pass;
    std::uint8_t waves;
    bool drawn;
  };
  const pass_case cases[] = {
      {"the main view on the flat sea", 0, 0, 0, 0, true},
      {"the wave sea", 0, 0, 0, 1, false},
      {"the reflection pass", 1, 0, 0, 0, false},
      {"the opaque-only pass", 0, 1, 0, 0, false},
      {"the shadow pass", 0, 0, 1, 0, false},
      {"the translucent pass", 0, 2, 0, 0, true},
  };
  gfx::device& d = *app.device;
  for (const pass_case& c : cases) {
    SCOPED_TRACE(c.name);
    d.begin_scene();
    d.clear(0, nullptr, gfx::clear_target | gfx::clear_zbuffer, black, 1.0f, 0);
    app.set_render_defaults(true);
    world.camera.apply_view(0);
    app.fog_mode = c.fog_mode;
    proxie.transparent_pass = c.transparent_pass;
    proxie.render_pass = c.render_pass;
    app.waves_active = c.waves;
    boat->render();
    app.fog_mode = proxie.transparent_pass = proxie.render_pass = 0;
    app.waves_active = 0;
    d.end_scene();
    int lit = 0;
    for (gfx::argb p : pixels()) lit += p != 0;
    if (c.drawn) {
      EXPECT_GT(lit, 50);
    } else {
      EXPECT_EQ(lit, 0);
    }
  }
  release_frame(&boat);
}

// Whole frames of the program: update and render as the main loop runs them.
class sea_frames : public sea_pixels {
 protected:
  std::vector<gfx::argb> next_frame() {
    world.frame_move();
    return render();
  }
};

TEST_F(sea_frames, TheSeaMovesFromFrameToFrame) {
  for (bool mirrors : {false, true}) {
    SCOPED_TRACE(mirrors);
    app.use_refmap = app.use_refrac = mirrors;
    fill(proxie.reflection_texture, red);
    fill(proxie.refraction_texture, green);
    turn(-0.4f, 0.0f);
    const std::vector<gfx::argb> first = next_frame();
    std::vector<gfx::argb> later;
    for (int i = 0; i < 5; ++i) later = next_frame();
    ASSERT_TRUE(world.sea.shader_waves);
    EXPECT_EQ(world.sea.shader_reflect, mirrors);
    int lit = 0, changed = 0;
    for (int y = height * 3 / 4; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        lit += at(later, x, y) != 0;
        changed += at(later, x, y) != at(first, x, y);
      }
    }
    const int count = width * (height / 4);
    EXPECT_GT(lit, count * 9 / 10);
    EXPECT_GT(changed, count / 10);
  }
}

TEST_F(sea_frames, MaximalWavesDrawsTilesAndHighAboveOnlyTheFarWaterRemains) {
  world.sea.set_use_tiles(true);
  turn(-0.4f, 0.0f);
  next_frame();
  next_frame();
  EXPECT_GT(world.sea.indices_drawn, 0u);
  EXPECT_GT(world.sea.patch_vertex_count, 0);
  world.sea.set_use_tiles(false);

  // Up at 1500 cells only the terrain's far water is drawn, which binds no texture past the
  // first stage; the sea's own drawing binds and then clears the later stages.
  gfx::device& d = *app.device;
  ASSERT_TRUE(proxie.white_texture);
  for (float altitude : {7490.0f, 7500.0f}) {
    place(0.0f, 12.0f, altitude);
    world.frame_move();
    const float cells = world.sea.cell_size * 1500.0f;
    d.set_texture(1, proxie.white_texture);
    world.sea.render(0);
    const bool far_only = proxie.camera_alt - proxie.tide_alt >= cells;
    EXPECT_EQ(far_only, altitude >= 7500.0f) << proxie.camera_alt << " " << cells;
    EXPECT_EQ(d.get_texture(1) == proxie.white_texture, far_only);
    d.set_texture(1, nullptr);
  }
}

}  // namespace
