// The sea's drawing state on the device: the Fresnel and glint lookups, the constants the
// programs read above and under water, and the programs of the eight states.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "app/d3d_app.h"
#include "environment/sea.h"
#include "platform/gfx/device.h"
#include "platform/math/math.h"
#include "scene/scene.h"
#include "scene/scene_proxie.h"
#include "scene_graph/render_device.h"
#include "support/headless_device.h"

namespace {

namespace gfx = platform::gfx;

// Takes an absolute altitude and removes the origin's vertical offset, since the camera is
// positioned in the shifted world. The update then settles which side of the water the camera is
// on, which the constants test asserts right after.
void place_camera(float x, float altitude, float z) {
  world.camera.set_position(x, altitude - proxie.origin_offset[1], z);
  world.camera.update(0.0f, 0.0f);
}

// Every test gets its own window, device and sea, while app, world and proxie are globals that
// outlive it.
class sea_drawing : public ::testing::Test {
 protected:
  void SetUp() override {
    window_ = test_support::open_headless_device(320, 240, "sea drawing");
    ASSERT_NE(window_, nullptr);
    install_scene_device(&application_device());  // as the scene's start-up does
    place_camera(0.0f, 20.0f, 0.0f);
    ASSERT_TRUE(s.init());
  }
  // The order matters: the sea lets go of its device objects first, then the shared textures, then
  // the device, and the window goes last. Resetting the device also meets the precondition of the
  // test at the end that runs without one.
  void TearDown() override {
    s.release();
    install_scene_device(nullptr);
    app.use_waves = app.use_refmap = app.use_refrac = app.waves_active = 0;
    app.release_all_textures();
    app.device.reset();
    platform::os::shutdown_windows();
  }

  // Reads one 32-bit texel of the top level. The index runs on from the first texel without regard
  // to the pitch, so it suits a texture of a single row. A missing texture or a failed lock gives
  // 0, which the green expectations below reject.
  std::uint32_t texel(gfx::texture* t, int i) {
    gfx::locked_rect r;
    if (!t || t->lock_rect(0, r, nullptr, gfx::lock_read_only) != platform::os::s_ok) return 0;
    const std::uint32_t value = static_cast<const std::uint32_t*>(r.bits)[i];
    t->unlock_rect(0);
    return value;
  }

  platform::os::window* window_ = nullptr;
  sea s;
};

int green(std::uint32_t c) {
  return static_cast<int>(c >> 8 & 0xFF);
}
int blue(std::uint32_t c) {
  return static_cast<int>(c & 0xFF);
}

// Red must hold the low byte of the texel's index (511 and 1023 both give 255, 0 gives 0) and the
// top byte must stay zero, whatever the Fresnel factor.
TEST_F(sea_drawing, TheLookupsHoldTheFresnelAndGlintCurves) {
  struct lookup_case {
    float k_fresn;
    bool below;
    int texel, green, blue;  // -1: not checked
  };
  const lookup_case cases[] = {
      {0.5f, false, 511, 50, -1},  {0.5f, false, 1023, 15, 255}, {0.1f, false, 1023, 63, 255},
      {0.5f, true, 0, 255, 0},     {0.5f, true, 511, 255, -1},   {0.5f, true, 1023, 15, 255},
      {0.25f, true, 1023, 63, 255},
  };
  for (const lookup_case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.k_fresn << (c.below ? " below " : " above ") << c.texel);
    s.k_fresn = c.k_fresn;
    // The factor goes into the texels when they are built, so each case has to build the textures
    // again before reading them.
    s.build_lookup_textures();
    const std::uint32_t t = texel(c.below ? s.lookup_below : s.lookup_above, c.texel);
    EXPECT_EQ(t >> 24, 0u);
    EXPECT_EQ(static_cast<int>(t >> 16 & 0xFF), c.texel % 256);
    EXPECT_EQ(green(t), c.green);
    if (c.blue >= 0) {
      EXPECT_EQ(blue(t), c.blue);
    }
  }
  // The glint is a narrow peak at the mirror direction.
  EXPECT_LT(blue(texel(s.lookup_above, 1000)), 128);
}

// Both sides run through the same checks, so what differs between them is confined to the
// visibility, the two swapped colours and the culling.
TEST_F(sea_drawing, TheConstantsFollowTheCameraAboveAndUnderWater) {
  proxie.sun_color[0] = 0.9f;
  proxie.sun_color[1] = 0.8f;
  proxie.sun_color[2] = 0.7f;
  const std::int32_t water[3] = {10, 60, 90}, fog[3] = {200, 210, 220};
  std::copy_n(water, 3, proxie.sky_color_dark);
  std::copy_n(fog, 3, proxie.sky_color_bytes);
  proxie.sky_far2 = 8000.0f;
  proxie.fog_sea = 40.0f;
  proxie.tide_alt = 3.0f;
  s.set_k_bump(2.0f);
  struct side {
    bool above;
    float visibility;
    // The colours expected in pixel constants 3 and 4: water then fog from above, fog then water
    // from below.
    const std::int32_t *p3, *p4;
  };
  for (const side& c : {side{true, 8000.0f, water, fog}, side{false, 40.0f, fog, water}}) {
    SCOPED_TRACE(c.above ? "above" : "below");
    place_camera(5.0f, c.above ? 20.0f : -10.0f, 7.0f);
    // The sea level is 3, so altitudes of 20 and -10 lie on either side of it. If the flag were
    // wrong, every expectation below would be compared with the wrong side.
    ASSERT_EQ(proxie.camera_above_water, c.above);
    world.camera.apply_view(0);
    s.begin_draw();
    s.set_shader_constants();
    const auto& vc = s.vertex_constants;
    const auto& pc = s.pixel_constants;
    const float patch = sea::grid_size * s.cell_size;
    EXPECT_FLOAT_EQ(vc[8][0], 2.0f / patch);
    EXPECT_FLOAT_EQ(vc[8][1], 1.0f / patch);
    EXPECT_FLOAT_EQ(vc[8][3], 0.8f);
    EXPECT_FLOAT_EQ(vc[10][0], c.visibility);
    // Exponential fog with this density leaves exp(-2.3), about a tenth, at the visibility
    // distance; under water that is 2.3 / 40 = 0.0575.
    EXPECT_FLOAT_EQ(vc[10][2], 2.3f / c.visibility);
    EXPECT_FLOAT_EQ(vc[11][3], 0.6f);
    EXPECT_FLOAT_EQ(vc[22][0], 5.0f / 40.0f);
    EXPECT_FLOAT_EQ(vc[22][2], 3.0f);  // the sea level, absolute
    EXPECT_FLOAT_EQ(vc[22][3], 1.0f);
    for (int k = 0; k < 3; ++k) {
      EXPECT_FLOAT_EQ(pc[3][k], c.p3[k] / 255.0f);
      EXPECT_FLOAT_EQ(pc[4][k], c.p4[k] / 255.0f);
      EXPECT_FLOAT_EQ(pc[20][k], s.light_vector[k]);
      EXPECT_FLOAT_EQ(vc[11][k], 0.8f * s.light_vector[k]);
    }
    // The mean of the water's green, 60 / 255, and the sun's green, 0.8: about 0.52 on both sides.
    EXPECT_FLOAT_EQ(pc[7][1], (60.0f / 255.0f + 0.8f) / 2.0f);
    EXPECT_FLOAT_EQ(pc[6][3], s.cell_size);
    // The camera relative to the sea's world, its height always positive.
    const float level = 3.0f - proxie.origin_offset[1];
    EXPECT_NEAR(pc[17][0], 5.0f - s.pattern_offset_x, 1e-3f);
    // Worked through, the origin's offset cancels out: 20 - 3 = 17 above the water, and -10 - 3 =
    // -13, so 13, below it.
    EXPECT_NEAR(pc[17][1], std::fabs(world.camera.world_position().y - level), 1e-3f);
    // c4..c7 take a point of the sea's world into the view: the camera sits at its origin.
    const platform::math::vector3 eye = world.camera.world_position();
    // The sea's world matrix is undone by subtracting its translation alone.
    const float local[4] = {eye.x - s.world.m[3][0], eye.y - s.world.m[3][1],
                            eye.z - s.world.m[3][2], 1.0f};
    // Each of these rows yields one view coordinate, and all three must come to zero for the
    // camera's own position. The fourth row is not checked.
    for (int row = 4; row < 7; ++row) {
      float v = 0.0f;
      for (int k = 0; k < 4; ++k) v += vc[row][k] * local[k];
      EXPECT_NEAR(v, 0.0f, 1e-2f) << row;
    }
    // From below, the surface shows its other face, so the winding that gets culled has to flip.
    EXPECT_EQ(app.device->get_render_state(gfx::rs::cull_mode),
              static_cast<std::uint32_t>(c.above ? app.cull_mode : app.mirror_cull_mode));
    // While the sea draws, fog is worked out per vertex and table fog is off; end_draw has to
    // bring table fog and the usual culling back for whatever is drawn next.
    EXPECT_EQ(app.device->get_render_state(gfx::rs::fog_table_mode), gfx::value::fog_none);
    EXPECT_EQ(app.device->get_render_state(gfx::rs::fog_vertex_mode), gfx::value::fog_exp);
    s.end_draw();
    EXPECT_EQ(app.device->get_render_state(gfx::rs::cull_mode),
              static_cast<std::uint32_t>(app.cull_mode));
    EXPECT_EQ(app.device->get_render_state(gfx::rs::fog_table_mode), gfx::value::fog_exp);
    EXPECT_EQ(app.device->get_render_state(gfx::rs::alpha_blend_enable), 1u);
  }
  // The proxie is shared, so a level of 3 left behind would move the water for later tests.
  proxie.tide_alt = 0.0f;
}

TEST_F(sea_drawing, EachStateLoadsItsTwoProgramsFromTheTable) {
  struct row {
    bool waves, reflect, refract;
    // The source is the id whose program text the vertex id stands for: 150 for all four wave
    // states, 164 for all four flat ones.
    int vertex, pixel, source;
  };
  const row rows[] = {
      {true, true, true, 151, 142, 150},    {true, true, false, 150, 141, 150},
      {true, false, true, 154, 145, 150},   {true, false, false, 156, 147, 150},
      {false, true, true, 168, 169, 164},   {false, true, false, 167, 166, 164},
      {false, false, true, 164, 165, 164},  {false, false, false, 162, 163, 164},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.waves << r.reflect << r.refract);
    const sea::program_ids ids = sea::programs_for(r.waves, r.reflect, r.refract);
    EXPECT_EQ(ids.vertex, r.vertex);
    EXPECT_EQ(ids.pixel, r.pixel);
    EXPECT_EQ(sea::vertex_source(ids.vertex), r.source);
    // The sea's update reaches the state from the settings with the camera low over the sea.
    app.use_waves = r.waves;
    app.use_refmap = r.reflect;
    app.use_refrac = r.refract;
    s.update();
    EXPECT_EQ(s.shader_waves, r.waves);
    EXPECT_NE(s.vertex_shader, nullptr) << app.log_text();
    EXPECT_NE(s.pixel_shader, nullptr) << app.log_text();
  }
  // The aliases share one compiled stage.
  app.use_waves = 1;
  app.use_refmap = app.use_refrac = 1;
  s.update();
  const gfx::vertex_shader* both = s.vertex_shader;
  // Refraction stays on, so the vertex id goes from 151 to 154. Both have source 150, hence the
  // pointer must not change.
  app.use_refmap = 0;
  s.update();
  EXPECT_EQ(s.vertex_shader, both);
}

// A plain test without the fixture, so no window or device exists. The waves must still run on the
// processor, while both drawing calls have to return without touching a device.
TEST(sea_without_device, InitFailsAndTheSeaNeitherDrawsNorRefreshes) {
  ASSERT_EQ(app.device, nullptr);
  sea s;
  EXPECT_FALSE(s.init());
  EXPECT_FALSE(s.ready());
  s.reset_waves();
  app.use_waves = 1;
  place_camera(0.0f, 20.0f, 0.0f);
  s.update();  // the wave model runs on
  EXPECT_TRUE(app.waves_active);
  s.render(0);
  s.render_light_shafts();
  EXPECT_EQ(s.far_vertex_count, 0);
  app.use_waves = app.waves_active = 0;
}

}  // namespace
