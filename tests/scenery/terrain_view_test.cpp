// The terrain in the running program over the default world: the near view shows the coast's
// land from above its airfield, the drawing passes leave the device as they found it, and the
// far ring and the under-water passes draw what they are for.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "app/d3d_app.h"
#include "platform/gfx/device.h"
#include "platform/gfx/resources.h"
#include "platform/math/math.h"
#include "scene/scene.h"
#include "scene/scene_proxie.h"
#include "support/program_harness.h"

namespace {

namespace gfx = platform::gfx;
using gfx::rs;
using gfx::sampler_state;
using gfx::tss;

// Runs the whole program over the default world and judges the terrain by the device's state and
// the pixels in its back buffer. The fixture starts the program, puts the camera over the airfield
// and lets the scene settle. A test then either renders a complete frame or opens one with
// begin_view, makes its terrain pass and closes it with end_scene. The passes are steered through
// the shared objects app, proxie and world, so switches and view angles have to be set before the
// draw.
constexpr double airfield_longitude = 147.5892, airfield_latitude = 12.1196;

// Colours are packed as 0xAARRGGBB: 0xFF80A6E0 gives red 128, green 166 and blue 224. The three
// helpers return int so that a difference from an expected channel can go negative before
// std::abs.
int red(gfx::argb c) {
  return static_cast<int>(c >> 16 & 0xFF);
}
int green(gfx::argb c) {
  return static_cast<int>(c >> 8 & 0xFF);
}
int blue(gfx::argb c) {
  return static_cast<int>(c & 0xFF);
}

// What a pass could leave behind on the device.
struct device_snapshot {
  // Ten render states come first, then four sampler states for each of stages 0 to 2, then two
  // texture stage states: 24 values. A mismatch can be traced by its index: 15 is 10 + 4 x 1 + 1,
  // address_v of stage 1.
  std::vector<std::uint32_t> values;
  gfx::material material;
  // Compared by address, so a pass has to put back the same texture object and not just an equal
  // one.
  gfx::base_texture* stage1 = nullptr;
  gfx::base_texture* stage2 = nullptr;
  platform::math::matrix texture0;

  static device_snapshot of(gfx::device& d) {
    device_snapshot s;
    for (rs state : {rs::cull_mode, rs::fog_enable, rs::fog_table_mode, rs::fog_vertex_mode,
                     rs::fog_density, rs::fog_color, rs::src_blend, rs::dest_blend,
                     rs::normalize_normals, rs::specular_enable}) {
      s.values.push_back(d.get_render_state(state));
    }
    for (std::uint32_t i = 0; i < 3; ++i) {
      for (sampler_state state : {sampler_state::address_u, sampler_state::address_v,
                                  sampler_state::address_w, sampler_state::border_color}) {
        s.values.push_back(d.get_sampler_state(i, state));
      }
    }
    s.values.push_back(d.get_texture_stage_state(0, tss::texture_transform_flags));
    s.values.push_back(d.get_texture_stage_state(0, tss::texcoord_index));
    s.material = d.get_material();
    s.stage1 = d.get_texture(1);
    s.stage2 = d.get_texture(2);
    s.texture0 = d.get_transform(gfx::texture_transform(0));
    return s;
  }
  // The checks are non-fatal, so one pass can report several kinds of leftover state and the loop
  // still reaches the next pass.
  void expect_equal(const device_snapshot& o, const char* pass) const {
    EXPECT_EQ(values, o.values) << pass;
    // A byte comparison asks for exact restoration: a value that differs in its last bit, or -0 in
    // place of 0, fails.
    EXPECT_EQ(std::memcmp(&material, &o.material, sizeof material), 0) << pass;
    EXPECT_EQ(stage1, o.stage1) << pass;
    EXPECT_EQ(stage2, o.stage2) << pass;
    EXPECT_EQ(std::memcmp(&texture0, &o.texture0, sizeof texture0), 0) << pass;
  }
};

class TerrainView : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running, so no test draws with a program
    // that did not start.
    ASSERT_TRUE(program_.started());
    test_support::enter_running_scene();
    app.max_volume_size = 64;  // small terrain textures keep the test quick
    proxie.hour = 12.0f;
    world.mouse.pitch = world.camera.view_pitch = -0.5f;  // looking down ahead
    proxie.set_position(airfield_longitude, airfield_latitude, 314.0f);
    ASSERT_STREQ(proxie.scenery_name, "coast");
    // Comes after the volume size, hour, view and position are set, so that the scene settles on
    // these and not on the values it started with.
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(program_.settle());
  }
  // Copies the back buffer row by row, so pixel (x, y) is at y * width + x, and hands the size
  // back through the two references.
  std::vector<gfx::argb> pixels(int& width, int& height) const {
    gfx::surface* bb = nullptr;
    app.device->get_back_buffer(&bb);
    gfx::surface_desc desc;
    bb->get_desc(desc);
    width = static_cast<int>(desc.width), height = static_cast<int>(desc.height);
    std::vector<gfx::argb> px;
    // ASSERT needs a function returning void, so a failed read is only recorded here and the
    // caller still gets px.
    EXPECT_EQ(app.device->read_pixels(bb, {0, 0, width, height}, px), platform::os::s_ok);
    bb->release();
    return px;
  }
  // Begins a frame of the main view as the render path does, before the world draws.
  void begin_view() {
    gfx::device& d = *app.device;
    d.begin_scene();
    proxie.set_fog_and_light_colors(proxie.camera_above_water, 0);
    // Opaque black: a pixel with anything in its low 24 bits afterwards was drawn by the pass
    // under test.
    d.clear(0, nullptr, gfx::clear_target | gfx::clear_zbuffer, 0xFF000000u, 1.0f, 0);
    app.set_render_defaults(true);
    d.set_material(proxie.material_plain);
    world.camera.apply_view(0);
  }
  test_support::program_harness program_{test_support::default_world{}};
};

TEST_F(TerrainView, FromAboveTheAirfieldTheLowerHalfShowsLand) {
  const std::int32_t triangles = world.land.terrain.count_triangles();
  // Step-1 tiles under the camera (2048 triangles each) and a coarse remainder.
  EXPECT_GT(triangles, 20000);
  // In step-1 tiles the bounds are just under 10 and about 195.
  EXPECT_LT(triangles, 400000);
  world.render_frame();
  int width = 0, height = 0;
  const std::vector<gfx::argb> px = pixels(width, height);
  int land = 0, count = 0;
  // With a height of 600 these are rows 310 to 599. The pixels are counted in the same loop, so
  // the three-quarters bound follows the buffer's size.
  for (int y = height / 2 + 10; y < height; ++y) {
    for (int x = 0; x < width; ++x, ++count) {
      const gfx::argb c = px[static_cast<std::size_t>(y) * width + x];
      // Lit ground textures: not the black clear colour, and not sea or sky blue.
      if (red(c) + green(c) > 60 && blue(c) < red(c) + green(c)) ++land;
    }
  }
  EXPECT_GT(land, count * 3 / 4);
}

TEST_F(TerrainView, EveryPassLeavesTheDeviceAsItFoundIt) {
  gfx::device& d = *app.device;
  ::terrain& t = world.land.terrain;
  const struct {
    const char* name;
    std::uint8_t layered, detail, shadows, caustics, dense;
    // The lambdas in the table capture nothing, which lets them convert to this plain function
    // pointer.
    void (*draw)(::terrain&);
  } passes[] = {
      {"render(1)", 0, 0, 0, 0, 0, [](::terrain& x) { x.render(1); }},
      {"render(1) layered", 1, 0, 0, 0, 0, [](::terrain& x) { x.render(1); }},
      {"render(1) detail", 1, 1, 0, 0, 0, [](::terrain& x) { x.render(1); }},
      {"render(1) shadows", 1, 1, 1, 0, 0, [](::terrain& x) { x.render(1); }},
      {"render(0)", 0, 0, 0, 0, 0, [](::terrain& x) { x.render(0); }},
      {"underwater", 0, 0, 0, 1, 1, [](::terrain& x) { x.render_underwater(); }},
      {"underwater plain", 0, 0, 0, 0, 0, [](::terrain& x) { x.render_underwater(); }},
      {"refraction", 0, 0, 0, 1, 0, [](::terrain& x) { x.render_refraction(); }},
      {"far ring", 0, 0, 0, 0, 0, [](::terrain& x) { x.render_far_ring(); }},
      {"far water above", 0, 0, 0, 0, 0, [](::terrain& x) { x.render_far_water(true); }},
      {"far water below", 0, 0, 0, 0, 0, [](::terrain& x) { x.render_far_water(false); }},
      {"water cover", 0, 0, 0, 0, 0, [](::terrain& x) { x.render_water_cover(false); }},
  };
  for (const float fog_sea : {50.0f, 5.0f}) {  // above and below the spacing
    proxie.fog_sea = fog_sea;
    for (const auto& p : passes) {
      begin_view();
      app.terrain_pass_flags[0] = p.layered;
      app.terrain_pass_flags[1] = p.detail;
      app.terrain_pass_flags[2] = p.shadows;
      app.caustics_on = p.caustics;
      app.use_dense_txt = p.dense;
      // Taken after begin_view and the switches, so that what the frame itself sets up is not held
      // against the pass.
      const device_snapshot before = device_snapshot::of(d);
      p.draw(t);
      device_snapshot::of(d).expect_equal(before, p.name);
      d.end_scene();
    }
  }
  proxie.fog_sea = 100.0f;
}

TEST_F(TerrainView, TheFarRingIsWaterBlueAndLeavesTheMaterialWhite) {
  // Looking west over the shore, just below the horizon.
  world.mouse.pitch = world.camera.view_pitch = -0.05f;
  world.mouse.yaw = world.camera.view_yaw = 1.5707963f;
  proxie.set_position(airfield_longitude, airfield_latitude, 314.0f);
  begin_view();
  // No light but a white ambient: the material's ambient colour shows as it is.
  gfx::device& d = *app.device;
  // The overrides follow begin_view, whose defaults and light colours could otherwise replace
  // them.
  d.set_render_state(rs::fog_enable, 0);
  d.set_render_state(rs::ambient, 0xFFFFFFFFu);
  for (std::uint32_t i = 0; i < 8; ++i) d.light_enable(i, false);
  world.land.terrain.render_far_ring();
  app.device->end_scene();
  int width = 0, height = 0;
  const std::vector<gfx::argb> px = pixels(width, height);
  // Wherever a below-sea triangle lies flat.
  int ring = 0;
  for (const gfx::argb c : px) {
    // The ring is expected at (128, 166, 224) with 3 steps of leeway: a red of 131 counts, 132
    // does not.
    ring += std::abs(red(c) - 128) <= 3 && std::abs(green(c) - 166) <= 3 &&
            std::abs(blue(c) - 224) <= 3;
  }
  EXPECT_GT(ring, 0);
  const gfx::color_value& m = world.land.terrain.material.diffuse;
  // With no channel above 1, a sum of 3 means that all three are 1: the blue used for drawing is
  // gone again.
  EXPECT_EQ(m.r + m.g + m.b, 3.0f);
}

TEST_F(TerrainView, TheShadowMapPassDrawsOnlyTheFinestTilesNearTheCamera) {
  // Looking east over the island toward the horizon: near ground fine, far ground coarse.
  world.mouse.pitch = world.camera.view_pitch = -0.05f;
  world.mouse.yaw = world.camera.view_yaw = -1.5707963f;
  proxie.set_position(airfield_longitude, airfield_latitude, 314.0f);
  // Each call clears and draws a frame of its own from the same view, so entry i of both masks is
  // the same pixel.
  const auto drawn = [&](int flag) {
    begin_view();
    world.land.terrain.render(flag);
    app.device->end_scene();
    int width = 0, height = 0;
    std::vector<bool> out;
    // Alpha is masked off because the clear colour 0xFF000000 is not zero as a whole.
    for (const gfx::argb c : pixels(width, height)) out.push_back((c & 0xFFFFFFu) != 0);
    return out;
  };
  const std::vector<bool> finest = drawn(0), all = drawn(1);
  int only_finest = 0, in_finest = 0, in_all = 0;
  for (std::size_t i = 0; i < all.size(); ++i) {
    in_finest += finest[i], in_all += all[i];
    only_finest += finest[i] && !all[i];
  }
  EXPECT_GT(in_finest, 0);
  // The margin is a tenth: 1000 pixels from the finest tiles call for more than 1100 from the full
  // pass.
  EXPECT_GT(in_all, in_finest + in_finest / 10) << "the coarse tiles add ground";
  EXPECT_EQ(only_finest, 0);
}

}  // namespace
