// The mesh and visual shaders on the real device: each of their pairs in the shader table builds,
// the bump path lights a mesh by the sun rather than by the fixed-function ambient, and the shadow
// depth path writes the light-space depth.
#include <gtest/gtest.h>

#include <memory>

#include "app/device_fixture.h"
#include "mesh_model_test.h"
#include "platform/math/math.h"
#include "platform/model/vertex_mesh.h"
#include "scene/scene_proxie.h"
#include "scene_graph/mesh.h"

namespace {

using namespace mesh_test;
namespace gfx = platform::gfx;
namespace math = platform::math;

class mesh_shaders : public app_test::app_device {
 protected:
  void SetUp() override {
    app_device::SetUp();
    if (HasFatalFailure()) return;
    proxie.load_shaders();
    app.no_cull = 1;
    view_ = math::matrix_look_at_lh({0, 0, -2}, {0, 0, 0}, {0, 1, 0});
    projection_ = math::matrix_perspective_fov_lh(1.5707964f, 4.0f / 3.0f, 0.5f, 10.0f);
    gfx::device& d = *app.device;
    d.set_transform(gfx::transform::view, view_);
    d.set_transform(gfx::transform::projection, projection_);
    d.set_render_state(gfx::rs::cull_mode, gfx::value::cull_none);
    d.set_render_state(gfx::rs::ambient, 0xFFFFFFFF);
  }
  void TearDown() override {
    shown_.reset();
    app.no_cull = 0;
    app.shader_pass = 0;
    proxie.render_pass = 0;
    proxie.release();
    app_device::TearDown();
  }
  void draw() {
    gfx::device& d = *app.device;
    d.clear(0, nullptr, gfx::clear_target | gfx::clear_zbuffer, 0xFF000000, 1.0f, 0);
    d.begin_scene();
    shown_->render();
    d.end_scene();
  }
  void load_red_wall() {
    folder_.write("wall.x", file(quad_mesh(false, one_material(material(1, 0, 0, 1, "")))));
    shown_ = std::make_unique<mesh>();
    ASSERT_TRUE(shown_->load("wall.x"));
  }
  gfx::argb centre() {
    gfx::surface* bb = nullptr;
    app.device->get_back_buffer(&bb);
    std::vector<gfx::argb> px;
    const int x = app_test::back_width / 2, y = app_test::back_height / 2;
    app.device->read_pixels(bb, {x, y, x + 1, y + 1}, px);
    bb->release();
    return px.empty() ? 0 : px[0] & 0x00FFFFFF;
  }

  math::matrix view_, projection_;
  std::unique_ptr<mesh> shown_;
};

TEST_F(mesh_shaders, EveryPairBuilds) {
  // The meshes' and visuals' pairs: bump, shadow depth, the two shadow receivers, caustics and
  // the shadowed surfaces.
  for (int id : {193, 192, 217, 218, 219, 220, 268, 267, 274, 275, 189, 190})
    EXPECT_NE(proxie.shader(id), nullptr) << id;
  for (int id : {192, 218, 220, 267, 275, 190}) {
    const std::string failure = "Failed to load shader " + std::to_string(id);
    EXPECT_EQ(app.log_text().find(failure), std::string::npos) << app.log_text();
  }
}

TEST_F(mesh_shaders, BumpPathLightsBySun) {
  gfx::light sun;
  sun.direction = {0.0f, 0.0f, 1.0f};  // straight onto the wall's front
  sun.diffuse = {0.5f, 0.5f, 0.5f, 1.0f};
  sun.ambient = {0.0f, 0.0f, 0.0f, 1.0f};
  // Plain vertices through their vertex format, tangent frames through a declaration.
  for (std::uint8_t tangents : {0, 1}) {
    app.tangent_meshes = tangents;
    load_red_wall();
    app.tangent_meshes = 0;
    EXPECT_EQ(shown_->d3dx_mesh->format().stride(),
              tangents ? mesh::tangent_stride : mesh::plain_stride);
    proxie.sun_light = &sun;
    shown_->set_bump_map(0.0f, 0.0f, nullptr);
    app.shader_pass = 1;
    draw();
    proxie.sun_light = nullptr;
    const gfx::argb p = centre();
    // Half the sun's light on red, where the fixed-function ambient would give full red.
    EXPECT_NEAR(static_cast<int>(p >> 16 & 0xFF), 0x80, 0x20) << std::hex << p;
    EXPECT_LT(p & 0xFFFF, 0x2020u) << std::hex << p;
    EXPECT_EQ(app.device->get_render_state(gfx::rs::specular_enable), 0u);
  }
}

TEST_F(mesh_shaders, CausticsFadeWithDepthUnderWater) {
  load_red_wall();
  ASSERT_TRUE(app.create_filled_texture(&proxie.white_texture, 1, 1, true, 0xFFFFFFFF));
  gfx::light sun;
  sun.direction = {0.0f, 0.0f, 1.0f};
  sun.diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
  proxie.sun_light = &sun;
  app.caustics_on = 1;
  proxie.camera_above_water = 1;
  struct depth_case {
    float water_level;
    int red_min, red_max;
  };
  // At the surface the sun lights the red wall fully; 100 m down little light is left.
  const depth_case cases[] = {{0.0f, 0xE0, 0xFF}, {100.0f, 0x00, 0x30}};
  for (const depth_case& c : cases) {
    proxie.tide_alt = c.water_level;
    // The pass under the water draws with its surface plane on; the shader gives it back.
    app.device->set_render_state(gfx::rs::clip_plane_enable, 1);
    draw();
    const int red = static_cast<int>(centre() >> 16 & 0xFF);
    EXPECT_GE(red, c.red_min) << c.water_level;
    EXPECT_LE(red, c.red_max) << c.water_level;
  }
  EXPECT_EQ(app.device->get_render_state(gfx::rs::fog_enable), 1u);
  EXPECT_EQ(app.device->get_render_state(gfx::rs::clip_plane_enable), 1u);
  app.caustics_on = 0;
  proxie.camera_above_water = 0;
  proxie.tide_alt = 0.0f;
  proxie.sun_light = nullptr;
}

TEST_F(mesh_shaders, ShadowDepthWritesLightSpaceDepth) {
  load_red_wall();
  // The light looks from where the camera is, so the depth is the camera's.
  proxie.shadow_matrices[1] = view_;
  proxie.shadow_matrices[0] = projection_;
  proxie.render_pass = 1;
  draw();
  const gfx::argb p = centre();
  const math::vector4 clip =
      math::vec3_transform({0.0f, 0.0f, 0.0f}, math::matrix_multiply(view_, projection_));
  const int expected = static_cast<int>(clip.z / clip.w * 255.0f);
  EXPECT_NEAR(static_cast<int>(p & 0xFF), expected, 3) << std::hex << p;
  EXPECT_EQ(p >> 16 & 0xFF, p & 0xFF);  // grey: no material colour

  shown_->casts_shadow = 0;  // a mesh that casts none is not drawn into the map
  draw();
  EXPECT_EQ(centre(), 0u);
}

}  // namespace
