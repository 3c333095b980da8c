// Meshes drawn on the real device: a textured quad shows its texture's halves, a mesh of two
// materials shows each subset in its own colour, and the opaque and translucent passes each
// draw only their subsets.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <span>

#include "app/device_fixture.h"
#include "app/scrambled_model.h"
#include "mesh_model_test.h"
#include "platform/math/math.h"
#include "platform/model/vertex_mesh.h"
#include "scene/scene_proxie.h"
#include "scene_graph/mesh.h"

namespace {

using namespace mesh_test;
namespace gfx = platform::gfx;
namespace math = platform::math;

class mesh_draw : public app_test::app_device {
 protected:
  void SetUp() override {
    app_device::SetUp();
    if (HasFatalFailure()) return;
    app.no_cull = 1;
    gfx::device& d = *app.device;
    d.set_transform(gfx::transform::view,
                    math::matrix_look_at_lh({0, 0, -2}, {0, 0, 0}, {0, 1, 0}));
    d.set_transform(gfx::transform::projection,
                    math::matrix_perspective_fov_lh(1.5707964f, 4.0f / 3.0f, 0.5f, 10.0f));
    d.set_render_state(gfx::rs::cull_mode, gfx::value::cull_none);
    d.set_render_state(gfx::rs::lighting, 1);
    d.set_render_state(gfx::rs::ambient, 0xFFFFFFFF);  // colours show as their materials
  }
  void TearDown() override {
    app.no_cull = 0;
    proxie.transparent_pass = 0;
    shown_.reset();
    app_device::TearDown();
  }

  // Loads a model and draws it once over a black back buffer.
  void draw(const std::string& text) {
    folder_.write("model.x", text);
    shown_ = std::make_unique<mesh>();
    ASSERT_TRUE(shown_->load("model.x")) << app.log_text();
    redraw();
  }
  void redraw() {
    gfx::device& d = *app.device;
    ASSERT_EQ(d.clear(0, nullptr, gfx::clear_target | gfx::clear_zbuffer, 0xFF000000, 1.0f, 0),
              platform::os::s_ok);
    d.begin_scene();
    shown_->render();
    d.end_scene();
  }
  gfx::argb pixel(int x, int y) {
    gfx::surface* bb = nullptr;
    app.device->get_back_buffer(&bb);
    std::vector<gfx::argb> px;
    EXPECT_EQ(app.device->read_pixels(bb, {x, y, x + 1, y + 1}, px), platform::os::s_ok);
    bb->release();
    return px.empty() ? 0 : px[0] & 0x00FFFFFF;
  }
  // Points a quarter of the way in from the left and right of the quad, which spans the middle
  // of the view (the camera 2 units away, a 90-degree field of view).
  static constexpr int left_x = app_test::back_width / 2 - 18;
  static constexpr int right_x = app_test::back_width / 2 + 18;
  static constexpr int mid_y = app_test::back_height / 2;

  std::unique_ptr<mesh> shown_;
};

bool near_color(gfx::argb got, gfx::argb want) {
  for (int shift = 0; shift < 24; shift += 8) {
    const int a = static_cast<int>(got >> shift & 0xFF), b = static_cast<int>(want >> shift & 0xFF);
    if (std::abs(a - b) > 24) return false;
  }
  return true;
}

TEST_F(mesh_draw, TexturedMeshShowsItsTexture) {
  write_image("halves.dds", 16, 16,
              [](std::uint32_t x, std::uint32_t) { return x < 8 ? 0xFFFF0000u : 0xFF0000FFu; });
  draw(file(quad_mesh(false, one_material(material(1, 1, 1, 1, "halves.dds")))));
  ASSERT_NE(shown_->textures[0], nullptr) << app.log_text();
  EXPECT_TRUE(near_color(pixel(left_x, mid_y), 0xFF0000)) << std::hex << pixel(left_x, mid_y);
  EXPECT_TRUE(near_color(pixel(right_x, mid_y), 0x0000FF)) << std::hex << pixel(right_x, mid_y);
  EXPECT_EQ(pixel(2, 2), 0u);  // outside the quad
}

TEST_F(mesh_draw, ScrambledModelLoadsWithTexturesFromItsFolder) {
  write_image("parts/halves.dds", 16, 16,
              [](std::uint32_t x, std::uint32_t) { return x < 8 ? 0xFFFF0000u : 0xFF0000FFu; });
  const std::string text = file(quad_mesh(false, one_material(material(1, 1, 1, 1, "halves.dds"))));
  const std::vector<std::uint8_t> scrambled =
      scramble_model(std::vector<std::uint8_t>(text.begin(), text.end()));
  folder_.write("parts/wall.xx", std::string(scrambled.begin(), scrambled.end()));
  shown_ = std::make_unique<mesh>();
  ASSERT_TRUE(shown_->load("Parts\\Wall.x")) << app.log_text();  // only the ".xx" form exists
  EXPECT_STREQ(shown_->name, "parts\\wall.x");
  EXPECT_NE(shown_->textures[0], nullptr);
  redraw();
  EXPECT_TRUE(near_color(pixel(left_x, mid_y), 0xFF0000)) << std::hex << pixel(left_x, mid_y);
}

TEST_F(mesh_draw, EachMaterialDrawsItsSubset) {
  write_image("white.dds", 4, 4, [](std::uint32_t, std::uint32_t) { return 0xFFFFFFFFu; });
  draw(two_material_wall(material(1, 0, 0, 1, ""), material(0, 1, 0, 0.6f, "white.dds")));
  EXPECT_TRUE(near_color(pixel(left_x, mid_y), 0xFF0000)) << std::hex << pixel(left_x, mid_y);
  // Blending is off, so the translucent half shows its colour whole.
  EXPECT_TRUE(near_color(pixel(right_x, mid_y), 0x00FF00)) << std::hex << pixel(right_x, mid_y);

  struct pass_case {
    int pass;
    bool left, right;
  };
  const pass_case passes[] = {{1, true, false}, {2, false, true}};
  for (const pass_case& c : passes) {
    proxie.transparent_pass = c.pass;
    redraw();
    EXPECT_EQ(pixel(left_x, mid_y) != 0u, c.left) << c.pass;
    EXPECT_EQ(pixel(right_x, mid_y) != 0u, c.right) << c.pass;
  }
}

// A morph moves the vertices in place every frame: the next draw shows them where they now are.
TEST_F(mesh_draw, VerticesMovedInPlaceDrawWhereTheyNowAre) {
  draw(two_material_wall(material(1, 0, 0, 1, ""), material(0, 1, 0, 1, "")));
  ASSERT_TRUE(near_color(pixel(left_x, mid_y), 0xFF0000)) << std::hex << pixel(left_x, mid_y);
  platform::model::vertex_mesh& geometry = *shown_->d3dx_mesh;
  const std::uint32_t stride = geometry.format().stride();
  const std::span<std::uint8_t> vertices = geometry.lock_vertices();
  for (std::size_t at = 0; at + stride <= vertices.size(); at += stride) {
    float x;
    std::memcpy(&x, vertices.data() + at, sizeof x);
    x = -x;  // the wall mirrored: its halves change sides
    std::memcpy(vertices.data() + at, &x, sizeof x);
  }
  geometry.unlock_vertices();
  redraw();
  EXPECT_TRUE(near_color(pixel(left_x, mid_y), 0x00FF00)) << std::hex << pixel(left_x, mid_y);
  EXPECT_TRUE(near_color(pixel(right_x, mid_y), 0xFF0000)) << std::hex << pixel(right_x, mid_y);
}

TEST_F(mesh_draw, UntexturedSeeThroughMaterialsDrawAsGlass) {
  struct glass_case {
    float alpha;
    bool glass;
  };
  const glass_case cases[] = {{0.9f, true}, {0.91f, false}};
  for (const glass_case& c : cases) {
    draw(file(quad_mesh(false, one_material(material(0, 1, 0, c.alpha, "")))));
    // Glass mixes the reflection into the material's colour; a plain green has no red.
    const gfx::argb p = pixel(left_x, mid_y);
    EXPECT_EQ((p >> 16 & 0xFF) > 0x40, c.glass) << c.alpha << " " << std::hex << p;
  }
  EXPECT_EQ(app.device->get_texture_stage_state(0, gfx::tss::color_op), gfx::value::top_modulate);
}

TEST_F(mesh_draw, FixedFunctionCausticsAddTheWavesLight) {
  write_image("waves.dds", 4, 4, [](std::uint32_t, std::uint32_t) { return 0xFF00FF00u; });
  gfx::texture* waves = nullptr;
  ASSERT_TRUE(app.load_texture("waves.dds", &waves, 0, true));
  proxie.wave_textures[0] = waves;
  proxie.wave_frame = 0;
  proxie.caustics_matrix = math::matrix_identity();
  proxie.material_plain = {};
  proxie.material_plain.ambient = {1.0f, 1.0f, 1.0f, 1.0f};
  app.caustics_on = 1;
  proxie.camera_above_water = 0;
  app.device->set_render_state(gfx::rs::alpha_blend_enable, 1);
  draw(file(quad_mesh(false, one_material(material(1, 0, 0, 1, "")))));
  app.caustics_on = 0;
  proxie.wave_textures[0] = nullptr;
  // Red lit by the material, the waves' green added on top.
  EXPECT_TRUE(near_color(pixel(left_x, mid_y), 0xFFFF00)) << std::hex << pixel(left_x, mid_y);
  gfx::device& d = *app.device;
  EXPECT_EQ(d.get_render_state(gfx::rs::src_blend), gfx::value::blend_src_alpha);
  EXPECT_EQ(d.get_render_state(gfx::rs::dest_blend), gfx::value::blend_inv_src_alpha);
  EXPECT_EQ(d.get_texture_stage_state(0, gfx::tss::texcoord_index), 0u);
  EXPECT_EQ(d.get_texture_stage_state(0, gfx::tss::texture_transform_flags),
            gfx::value::ttf_disable);
  app.release_texture(&waves);
}

TEST_F(mesh_draw, NightLitMeshIgnoresTheAmbientSetting) {
  app.device->set_render_state(gfx::rs::ambient, 0);
  draw(file(quad_mesh(false, one_material(material(1, 1, 0, 1, "")))));
  EXPECT_EQ(pixel(left_x, mid_y), 0u);  // lit by nothing
  shown_->set_emission(true, false);
  redraw();
  EXPECT_TRUE(near_color(pixel(left_x, mid_y), 0xFFFF00)) << std::hex << pixel(left_x, mid_y);
  EXPECT_EQ(app.device->get_render_state(gfx::rs::ambient), 0u);  // put back
}

TEST_F(mesh_draw, ASelectedMeshIsOutlinedInYellowWithALineDownToAltitudeZero) {
  draw(file(quad_mesh(false, one_material(material(0, 0, 0, 1, "")))));  // black on black
  shown_->set_position(0.0f, 0.5f, 0.0f);  // the wall spans y -0.5 .. 1.5
  shown_->update_world();
  shown_->selected = 1;
  app.no_cull = 0;
  proxie.origin_offset[1] = 1.0f;  // true altitude 0 lies at y = -1
  app.device->set_render_state(gfx::rs::zenable, 0);
  redraw();
  proxie.origin_offset[1] = 0.0f;
  // Pixels of world (x, y) on the wall's plane: the view is 2 units high above and below its
  // centre, and 4/3 as wide.
  auto yellow_near = [&](float x, float y) {
    const int px = static_cast<int>(app_test::back_width / 2 * (1.0f + x / (2.0f * 4.0f / 3.0f)));
    const int py = static_cast<int>(app_test::back_height / 2 * (1.0f - y / 2.0f));
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx)
        if (pixel(px + dx, py + dy) == 0xFFFF00u) return true;
    return false;
  };
  EXPECT_TRUE(yellow_near(-0.5f, -0.5f)) << "the box's bottom edge";
  EXPECT_TRUE(yellow_near(1.0f, 1.0f)) << "its right edge";
  EXPECT_TRUE(yellow_near(0.0f, -0.75f)) << "the line below the box";
  EXPECT_FALSE(yellow_near(0.0f, -1.5f)) << "the line ends at altitude 0";
  EXPECT_EQ(app.device->get_render_state(gfx::rs::lighting), 1u);
  app.device->set_render_state(gfx::rs::zenable, 1);
}

}  // namespace
