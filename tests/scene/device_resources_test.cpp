// The service object's device resources: the shared textures and their release, the render
// targets and their sizes, the day and night reflection maps of the clock, and the shaders of
// the table drawn into the back buffer.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "app/device_fixture.h"
#include "scene/scene_proxie.h"

namespace app_test {
namespace {

// Checks the shared textures, render targets, clock-driven reflection maps and table shaders of
// the service object against the device fixture. The first fixture writes small grey images before
// each test and gives some of them different sizes, so a loaded map's width tells which file it
// came from. Each test then calls the loader it needs itself, because the set-up makes files but
// no resources. The shader fixture builds on the first: it draws one quad over the back buffer and
// reads a pixel from the middle. Pointers are read back from the proxie after each step to see
// what was made, kept or cleared.
std::uint32_t grey(std::uint32_t, std::uint32_t) {
  return 0xFF808080u;
}

class scene_resources : public app_device {
 protected:
  void SetUp() override {
    app_device::SetUp();
    // The clock leaves the reflection map alone while paused, so a pause flag left set would stop
    // the swaps tested below.
    app.paused = 0;
    write_image("graphics/bump.jpg", 4, 4, grey);
    write_image("graphics/dense.jpg", 4, 4, grey);
    write_image("graphics/earth_map.jpg", 8, 4, grey);
    // The day map is 4 wide and the night map 2, which is how the clock test tells them apart.
    write_image("graphics/refmap.dds", 4, 4, grey, img::image_type::cube_texture);
    write_image("graphics/refnight.dds", 2, 2, grey, img::image_type::cube_texture);
    // Two wave images are enough: the load test also needs missing ones, to see that they leave a
    // null slot and a log line.
    write_image("graphics/waves000.jpg", 2, 2, grey);
    write_image("graphics/waves001.jpg", 2, 2, grey);
  }
  void TearDown() override {
    // Releases the textures while the device fixture still stands. The load test has already
    // called release by then, so a second call on cleared fields has to be harmless.
    p.release();
    app_device::TearDown();
  }
  scene_proxie p;
};

TEST_F(scene_resources, load_textures_makes_the_shared_resources_and_release_frees_them) {
  p.load_textures();
  // 32 x 32 opaque texels: white has all channels full, yellow has red and green full and blue at
  // 0.
  EXPECT_EQ(texels(p.white_texture), std::vector<std::uint32_t>(32 * 32, 0xFFFFFFFFu));
  EXPECT_EQ(texels(p.yellow_texture), std::vector<std::uint32_t>(32 * 32, 0xFFFFFF00u));
  ASSERT_NE(p.normal_map, nullptr);
  EXPECT_EQ(p.normal_map->get_format(), gfx::format::a8r8g8b8);
  ASSERT_NE(p.bump_texture, nullptr);
  EXPECT_EQ(p.bump_texture->get_format(), gfx::format::r5g6b5);
  EXPECT_NE(p.dense_texture, nullptr);
  ASSERT_NE(p.earth_map, nullptr);
  // The earth map is the one image written 8 wide, so this width shows it was not taken from
  // another file.
  EXPECT_EQ(p.earth_map->width(0), 8u);
  ASSERT_NE(p.reflection_map, nullptr);
  EXPECT_EQ(p.reflection_map->width(0), 4u);
  for (gfx::texture* t : {p.hud_texture, p.camera_hud_texture, p.attitude_texture}) {
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->width(0), 640u);
    EXPECT_EQ(t->height(0), 480u);
    EXPECT_EQ(t->get_format(), gfx::format::r5g6b5);
  }
  EXPECT_NE(p.wave_textures[1], nullptr);
  EXPECT_EQ(p.wave_textures[2], nullptr);  // not in the folder: drawn without
  EXPECT_NE(app.log_text().find("Failed to load graphics\\waves031.jpg"), std::string::npos);
  EXPECT_NE(p.remote_camera_texture, nullptr);
  EXPECT_NE(p.shader(206), nullptr);
  EXPECT_EQ(p.shader(269), p.shader(270));  // one program for the scan map's two stages
  EXPECT_EQ(p.shader(188), nullptr);        // not supplied yet
  // Index 99, 99 is checked to show that the field is filled that far, not just at its start.
  EXPECT_NE(p.buffet_field[99][99][0], 0.0f);

  p.release();
  // The list copies the pointers after the release, so a null here means the proxie's own fields
  // were cleared as well as the textures given up.
  for (gfx::texture* t : {p.white_texture, p.normal_map, p.bump_texture, p.hud_texture,
                          p.wave_textures[0], p.radar_texture}) {
    EXPECT_EQ(t, nullptr);
  }
  EXPECT_EQ(p.reflection_map, nullptr);
  EXPECT_EQ(p.shader(269), nullptr);
  EXPECT_EQ(p.shader(270), nullptr);
  for (int i = 0; i < d3d_app::texture_slot_count; ++i) {
    EXPECT_EQ(app.texture_slot_textures[i], nullptr);  // the cached ones went back too
  }
}

TEST_F(scene_resources, render_targets_have_their_sizes_and_are_made_once) {
  p.create_render_targets();
  // The rows hold copies of the pointers, so the table has to be built after
  // create_render_targets. View targets follow the back buffer at half its size; the others have
  // fixed sizes.
  const struct {
    gfx::texture* t;
    std::uint32_t w, h;
    gfx::format f;
  } rows[] = {
      {p.reflection_texture, back_width / 2, back_height / 2, gfx::format::x8r8g8b8},
      {p.refraction_texture, back_width / 2, back_height / 2, gfx::format::x8r8g8b8},
      {p.second_view_texture, back_width / 2, back_height / 2, gfx::format::x8r8g8b8},
      {p.remote_camera_texture, back_width / 2, back_height / 2, gfx::format::x8r8g8b8},
      {p.land_shadow_texture, 1024, 1024, gfx::format::a8r8g8b8},
      {p.vehicle_shadow_texture, 1024, 1024, gfx::format::a8r8g8b8},
      {p.map_texture, 1024, 1024, gfx::format::a8r8g8b8},
      {p.radar_texture, 1024, 1024, gfx::format::a8r8g8b8},
      {p.wake_texture, 512, 512, gfx::format::a8r8g8b8},
  };
  for (const auto& r : rows) {
    ASSERT_NE(r.t, nullptr);
    EXPECT_EQ(r.t->width(0), r.w);
    EXPECT_EQ(r.t->height(0), r.h);
    EXPECT_EQ(r.t->get_format(), r.f);
    // A single level: the targets carry no smaller mip levels that would have to be refreshed
    // after each drawing.
    EXPECT_EQ(r.t->level_count(), 1u);
  }
  for (gfx::surface* s : {p.footprint_surface, p.scan_surface}) {
    ASSERT_NE(s, nullptr);
    gfx::surface_desc d;
    // The description is read just below, so the test stops here if the call fails and leaves it
    // unfilled.
    ASSERT_EQ(s->get_desc(d), os::s_ok);
    EXPECT_EQ(d.width, 512u);
    EXPECT_EQ(d.fmt, gfx::format::a8r8g8b8);
  }
  EXPECT_NE(p.half_render_surface, nullptr);
  EXPECT_NE(p.render_surface_1024, nullptr);
  EXPECT_NE(p.render_surface_512, nullptr);

  // Kept to compare after the second call, which must leave existing targets in place: a
  // replacement would strand the first ones and every pointer to them.
  gfx::texture* wake = p.wake_texture;
  gfx::render_to_surface* half = p.half_render_surface;
  p.create_render_targets();
  EXPECT_EQ(p.wake_texture, wake);
  EXPECT_EQ(p.half_render_surface, half);
  p.release_render_targets();
  EXPECT_EQ(p.wake_texture, nullptr);
  EXPECT_EQ(p.half_render_surface, nullptr);
  EXPECT_EQ(p.scan_surface, nullptr);
}

TEST_F(scene_resources, the_clock_swaps_the_reflection_map_once_when_night_changes) {
  p.load_textures();
  // Set after the load, so the 2-wide map seen below can only come from the clock's step.
  p.night = 1;
  p.step_clock_at(100);
  ASSERT_NE(p.reflection_map, nullptr);
  EXPECT_EQ(p.reflection_map->width(0), 2u);  // refnight
  gfx::cube_texture* night_map = p.reflection_map;
  p.step_clock_at(110);
  EXPECT_EQ(p.reflection_map, night_map);  // not reloaded every frame
  p.night = 0;
  // Night ends during the pause. The change is held back, not lost: the first step after the
  // pause, at 130, makes the swap.
  app.paused = 1;
  p.step_clock_at(120);
  EXPECT_EQ(p.reflection_map, night_map);  // paused: no swap
  app.paused = 0;
  p.step_clock_at(130);
  EXPECT_EQ(p.reflection_map->width(0), 4u);  // refmap again
}

// Draws a quad over the whole back buffer with a table shader and a one-colour texture.
class table_shaders : public scene_resources {
 protected:
  // Draws with one shader and returns the colour of the middle pixel, or 0 when the shader is
  // missing or nothing was read. The four floats of c4 go to the vertex shader's fifth register.
  gfx::argb draw(int id, gfx::argb texel_color, const float (&c4)[4]) {
    gfx::shader_program* program = p.shader(id);
    EXPECT_NE(program, nullptr);
    if (!program) return 0;
    gfx::texture* t = nullptr;
    app.create_filled_texture(&t, 2, 2, true, texel_color);
    // Registers 0 to 3 hold an identity matrix, so the quad's corners at -1 and 1 reach the edges
    // of the screen unchanged; register 4 holds the case's own values.
    const float registers[20] = {1, 0, 0, 0, 0, 1, 0,     0,     0,     0,
                                 1, 0, 0, 0, 0, 1, c4[0], c4[1], c4[2], c4[3]};
    gfx::device& d = *app.device;
    // Without culling, the winding of the strip's two triangles does not matter.
    d.set_render_state(gfx::rs::cull_mode, gfx::value::cull_none);
    d.set_vertex_shader_constant_f(0, registers, 5);
    d.set_texture(0, t);
    d.set_shader_program(program);
    // The clear colour is 64, 64, 64, which no row of the table expects, so a draw that leaves the
    // pixel untouched fails the test.
    d.clear(0, nullptr, gfx::clear_target | gfx::clear_zbuffer, 0xFF404040u, 1.0f, 0);
    struct vertex {
      float x, y, z, u, v;
    };
    const vertex quad[4] = {
        {-1, 1, 0.5f, 0, 0}, {1, 1, 0.5f, 1, 0}, {-1, -1, 0.5f, 0, 1}, {1, -1, 0.5f, 1, 1}};
    d.set_fvf(gfx::fvf::xyz | gfx::fvf::tex1);
    EXPECT_EQ(d.draw_primitive_up(gfx::primitive::triangle_strip, 2, quad, sizeof(vertex)),
              os::s_ok);
    gfx::surface* bb = nullptr;
    d.get_back_buffer(&bb);
    std::vector<gfx::argb> px;
    // The right and bottom edges are exclusive, so this rectangle covers exactly one pixel.
    d.read_pixels(bb, {back_width / 2, back_height / 2, back_width / 2 + 1, back_height / 2 + 1},
                  px);
    bb->release();
    // Unbinds the program and the texture before the texture is released, so the device is not
    // left set up with them for the next draw.
    d.set_shader_program(nullptr);
    d.set_texture(0, nullptr);
    gfx::release(t);
    return px.empty() ? 0 : px[0];
  }
};

TEST_F(table_shaders, give_the_colours_their_users_expect) {
  p.load_shaders();
  const struct {
    int id;
    gfx::argb texel;
    float c4[4];
    int r, g, b;
  } rows[] = {
      {206, 0xFF000000u, {}, 0, 255, 0},        // black: opaque green
      {206, 0xFFFFFFFFu, {}, 0, 0, 0},          // white: no colour (and no alpha)
      {276, 0xFF00FF00u, {}, 128, 255, 128},    // bright green
      {276, 0xFF000000u, {}, 26, 51, 26},       // dark
      {270, 0, {0, 0, 0, 300.5f}, 1, 44, 128},  // 300.5 x 256 in the 24 colour bits
      {269, 0, {0, 0, 0, 515.25f}, 2, 3, 64},   // x 256 = 2 x 65536 + 3 x 256 + 64
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.id);
    const gfx::argb c = draw(r.id, r.texel, r.c4);
    // Red is the high byte of the colour. For 300.5 the packed value is 300.5 x 256 = 76928 = 1 x
    // 65536 + 44 x 256 + 128, hence 1, 44, 128. The tolerance of 1 allows for rounding to 8 bits.
    EXPECT_NEAR(static_cast<int>((c >> 16) & 255), r.r, 1);
    EXPECT_NEAR(static_cast<int>((c >> 8) & 255), r.g, 1);
    EXPECT_NEAR(static_cast<int>(c & 255), r.b, 1);
  }
}

}  // namespace
}  // namespace app_test
