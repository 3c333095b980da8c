// Billboards on the real device at 320 x 240 over the flat ground outside any grid: quads turn
// to face the camera, a light grows with its distance, point lights appear, a faded array at
// twice its radius is gone, the additive lights leave the blend and fog states as found, and a
// shaded billboard darkens under a caster in the shadow map the land's frame draws.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "app/d3d_app.h"
#include "platform/gfx/device.h"
#include "platform/gfx/resources.h"
#include "platform/os/messages.h"
#include "scene/scene.h"
#include "scene/scene_proxie.h"
#include "scene_graph/mesh.h"
#include "scene_graph/render_device.h"
#include "scenery/array.h"
#include "scenery/decal.h"
#include "scenery_fixture.h"
#include "support/headless_device.h"

namespace {

using namespace scenery_test;
using platform::math::vector3;
namespace gfx = platform::gfx;

constexpr int width = 320, height = 240;

class billboard_pixels : public land_test {
 protected:
  void SetUp() override {
    land_test::SetUp();
    ASSERT_NE(test_support::open_headless_device(width, height, "billboard pixels"), nullptr);
    app.read_caps();
    install_scene_device(&application_device());
    proxie.frame_time = 0.1f;
    world.camera.fov = 1.0f;
  }
  void TearDown() override {
    kept_.restore();
    app.dynamic_shadows = 0;
    install_scene_device(nullptr);
    land_test::TearDown();
    app.release_all_textures();
    app.device.reset();
    platform::os::shutdown_windows();
  }
  void look(const vector3& eye, const vector3& direction) {
    camera& c = world.camera;
    c.set_position(eye.x, eye.y, eye.z);
    c.set_direction(direction.x, direction.y, direction.z, 0.0f, 1.0f, 0.0f);
    c.derive_rotations();
    c.apply_view(0);
    c.publish();
  }
  // Clears to black, sets the scene's defaults and draws.
  template <class Draw>
  void frame_of(Draw draw) {
    gfx::device& d = *app.device;
    d.begin_scene();
    d.clear(0, nullptr, gfx::clear_target | gfx::clear_zbuffer, 0xFF000000u, 1.0f, 0);
    app.set_render_defaults(true);
    world.camera.apply_view(0);
    draw();
    d.end_scene();
    gfx::surface* bb = nullptr;
    d.get_back_buffer(&bb);
    d.read_pixels(bb, {0, 0, width, height}, pixels_);
    bb->release();
  }
  int lit(int x, int y) const {
    const gfx::argb p = pixels_[static_cast<std::size_t>(y) * width + x];
    return ((p >> 16 & 0xFF) + (p >> 8 & 0xFF) + (p & 0xFF)) > 120;
  }
  int lit_in_row(int y) const {
    int n = 0;
    for (int x = 0; x < width; ++x) n += lit(x, y);
    return n;
  }
  int lit_in_column(int x) const {
    int n = 0;
    for (int y = 0; y < height; ++y) n += lit(x, y);
    return n;
  }
  int lit_total() const {
    int n = 0;
    for (int y = 0; y < height; ++y) n += lit_in_row(y);
    return n;
  }
  // An array of one instance standing on the ground at (x, z).
  static void one_instance(array& a, float x, float z, float w, float h) {
    proxie.design_mode = 1;
    a.quad_width = w;
    a.quad_height = h;
    a.set_quad_size();
    a.line = 1;
    a.set_position(x, -100.0f, z);
    world.land.lay_line(a, 0.0f, 10.0f, 0.0f, 20.0f, 0.0f);
    proxie.design_mode = 0;
  }
  float focal() const { return (height / 2.0f) / std::tan(0.5f); }

  std::vector<gfx::argb> pixels_;
  camera_and_sun kept_;
};

TEST_F(billboard_pixels, BillboardsTurnToFaceTheCamera) {
  array a;
  one_instance(a, 0.0f, 0.0f, 10.0f, 10.0f);
  ASSERT_EQ(a.count, 1);
  const float d = 60.0f;
  const struct {
    vector3 eye, direction;
  } views[] = {{{0.0f, -95.0f, -d}, {0, 0, 1}}, {{d, -95.0f, 0.0f}, {-1, 0, 0}}};
  for (const auto& v : views) {
    look(v.eye, v.direction);
    frame_of([&] { a.render(); });
    // As wide as 10 m at 60 m, whichever side it is seen from.
    EXPECT_NEAR(lit_in_row(height / 2), 10.0f * focal() / d, 3.0f) << v.eye.x;
  }
}

TEST_F(billboard_pixels, ALightAtFiveKilometresIsDrawnTenTimesItsSize) {
  decal light;
  light.light = 1;
  light.wind_sway = 0;
  light.quad_width = light.quad_height = 50.0f;
  light.load("missing.dds");
  light.set_position(0.0f, 500.0f, 5000.0f);
  look({0.0f, 500.0f, 0.0f}, {0, 0, 1});
  frame_of([&] { light.render(); });
  const float grown = 10.0f * 50.0f * focal() / 5000.0f;
  EXPECT_NEAR(lit_in_column(width / 2), grown, 3.0f);
  EXPECT_TRUE(lit(width / 2, height / 2)) << "centred on the light";
  gfx::device& d = *app.device;
  EXPECT_EQ(d.get_render_state(gfx::rs::dest_blend), gfx::value::blend_inv_src_alpha);
  EXPECT_EQ(d.get_render_state(gfx::rs::fog_color), app.fog_color);
  EXPECT_EQ(d.get_render_state(gfx::rs::ambient), 0u);
  EXPECT_EQ(d.get_render_state(gfx::rs::cull_mode), static_cast<std::uint32_t>(app.cull_mode));
}

TEST_F(billboard_pixels, PointLightsAppearAndTheStatesComeBack) {
  array a;
  one_instance(a, 0.0f, 0.0f, 1.0f, 1.0f);
  a.lights = 1;
  look({0.0f, -95.0f, -40.0f}, {0.0f, -0.1f, 1.0f});
  frame_of([&] { a.render(); });
  EXPECT_GT(lit_total(), 0);
  gfx::device& d = *app.device;
  EXPECT_EQ(d.get_render_state(gfx::rs::point_sprite_enable), 0u);
  EXPECT_EQ(d.get_render_state(gfx::rs::dest_blend), gfx::value::blend_inv_src_alpha);
  EXPECT_EQ(d.get_render_state(gfx::rs::fog_color), app.fog_color);
}

TEST_F(billboard_pixels, AFadedArrayIsGoneAtTwiceItsRadius) {
  const struct {
    float distance;
    bool seen;
  } cases[] = {{20.0f, true}, {100.0f, false}};
  for (const auto& c : cases) {
    array a;
    a.array_radius = 50.0f;
    one_instance(a, 0.0f, 0.0f, 10.0f, 10.0f);
    proxie.objects_complexity = 1.0f;
    look({0.0f, -100.0f, -c.distance}, {0, 0, 1});
    frame_of([&] { a.draw_faded(); });
    EXPECT_EQ(lit_total() > 0, c.seen) << c.distance;
  }
}

// The land's frame draws the shadow map from the sun; a roof high over the billboard casts into
// it, and the vegetation shaders darken the billboard under it.
TEST_F(billboard_pixels, TheVegetationShadersDarkenABillboardUnderACastersShadow) {
  world.land.init();
  world.sky.init();
  proxie.load_shaders();
  proxie.hour = 12.0f;
  look({0.0f, -95.0f, -30.0f}, {0, 0, 1});
  world.sky.update_lighting();  // the sun over the camera's place at the hour
  proxie.set_fog_and_light_colors(true, 0);
  ASSERT_TRUE(app.terrain_pass_flags[2]) << "object shadows in this pass";
  array a;
  a.array_radius = 50.0f;
  a.wind_sway = 0;
  one_instance(a, 0.0f, 0.0f, 10.0f, 10.0f);
  proxie.objects_complexity = 1.0f;
  look({0.0f, -95.0f, -30.0f}, {0, 0, 1});
  const auto brightness = [&] {
    frame_of([&] { a.draw_shaded(); });
    const gfx::argb p = pixels_[static_cast<std::size_t>(height / 2) * width + width / 2];
    return static_cast<float>(p >> 8 & 0xFF);
  };
  const float open = brightness();
  ASSERT_GT(open, 100.0f) << "lit by the sun's diffuse green";
  proxie.create_render_targets();
  ASSERT_NE(proxie.land_shadow_texture, nullptr);
  app.dynamic_shadows = 1;  // the map drawn again every frame, whatever its eye
  world.land.update();
  EXPECT_NEAR(brightness() / open, 1.0f, 0.03f) << "nothing casts yet";

  update_with_roof(folder, 0.0f, 0.0f, 400.0f, -60.0f);
  EXPECT_NEAR(brightness() / open, 0.35f, 0.03f);
  proxie.release();
  world.sky.release();
}

}  // namespace
