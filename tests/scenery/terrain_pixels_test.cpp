// The terrain's passes on the real device at 320 x 240 over small sceneries of two land classes,
// a red and a blue texture (each with its own dense detail texture): from above each class keeps
// its slice's colour, the ground outside the grid at a low tide included; the fog at known
// distances; the detail texture near the camera and the class texture far off; the ground under
// a caster of the land's shadow map; the caustics under water; and the refraction fading into
// the water.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/d3d_app.h"
#include "platform/gfx/device.h"
#include "platform/gfx/resources.h"
#include "platform/math/math.h"
#include "platform/os/messages.h"
#include "scene/scene.h"
#include "scene/scene_proxie.h"
#include "scene_graph/mesh.h"
#include "scene_graph/render_device.h"
#include "scenery/texture_map.h"
#include "scenery_fixture.h"
#include "support/headless_device.h"

namespace {

using namespace scenery_test;
using platform::math::vector3;
namespace gfx = platform::gfx;

constexpr int width = 320, height = 240;
constexpr int grid_size = 32;
constexpr float spacing = 30.0f;

int brightness(gfx::argb c) {
  return red(c) + green(c) + blue(c);
}

class terrain_pixels : public land_test {
 protected:
  void SetUp() override {
    land_test::SetUp();
    ASSERT_NE(test_support::open_headless_device(width, height, "terrain pixels"), nullptr);
    app.read_caps();
    app.max_volume_size = 64;  // small terrain textures keep the test quick
    install_scene_device(&application_device());
    world.land.init();
    world.sky.init();
    proxie.load_shaders();
    proxie.hour = 12.0f;
    proxie.fog_air = proxie.fog_max = 1e7f;  // clear air unless a test says otherwise
    proxie.fog_alt = 0.0f;
    world.camera.fov = 1.0f;
  }
  void TearDown() override {
    kept_.restore();
    proxie.fog_air = 25000.0f, proxie.fog_max = 150000.0f, proxie.fog_alt = 1000.0f;
    proxie.fog_sea = 100.0f;
    app.use_caustics = app.use_obj_shadow = 1;
    app.dynamic_shadows = 0;
    proxie.release();
    world.sky.release();
    install_scene_device(nullptr);
    land_test::TearDown();
    app.release_all_textures();
    app.device.reset();
    platform::os::shutdown_windows();
  }

  // A grid of 32 x 32 samples 30 m apart at the equator, heights and classes from the sample's
  // row and column; class 0 is red, class 1 a mid blue, their detail textures
  // mid green and white.
  void load(const std::function<int(int, int)>& height_at,
            const std::function<std::uint8_t(int, int)>& class_at) {
    grid_spec g;
    g.rows = g.cols = grid_size;
    g.west = 10.0, g.south = 0.0;
    g.north = grid_size * spacing / 111120.0;
    g.east = g.west + grid_size * spacing / 111120.0;
    g.elev_min = -500.0;
    std::vector<std::int16_t> samples;
    std::vector<std::uint8_t> classes;
    for (int r = 0; r < grid_size; ++r) {
      for (int c = 0; c < grid_size; ++c) {
        samples.push_back(static_cast<std::int16_t>(height_at(r, c)));
        classes.push_back(class_at(r, c));
      }
    }
    write_grid(folder, "field", g, samples);
    folder.write("scenery/field/scenery.txt",
                 rules_text(300.0f, {"-10000\t10000\t0\t1000\t1\tred.dds",
                                     "-10000\t10000\t0\t1000\t1\tblue.dds"}));
    const auto solid = [&](const char* name, std::uint32_t colour) {
      write_image(folder, std::string("scenery/field/") + name, 64, 64,
                  [colour](int, int) { return colour; });
    };
    solid("red.dds", 0xFFFF0000u);
    solid("blue.dds", 0xFF000080u);
    solid("dense_red.dds", 0xFF008000u);
    solid("dense_blue.dds", 0xFFFFFFFFu);
    const std::vector<std::uint8_t> bmp = encode_texture_map(classes.data(), g.rows, g.cols);
    folder.write("scenery/field/txt.bmp", std::string(bmp.begin(), bmp.end()));
    world.land.load("field");
    ASSERT_EQ(proxie.scenery_loaded, 1) << app.log_text();
    ASSERT_FLOAT_EQ(world.land.spacing, spacing);
  }
  // The free camera at `eye` turned to the view angles (pitch up from level, yaw from north),
  // through its own update, which also measures its heights; the terrain follows it.
  void look(const vector3& eye, float pitch, float yaw = 0.0f) {
    camera& c = world.camera;
    c.set_position(eye.x, eye.y, eye.z);
    c.view_pitch = pitch, c.view_yaw = yaw;
    c.publish();
    c.update(pitch, yaw);
    c.apply_view(0);
    c.publish();
    world.land.terrain.follow_camera();
    world.land.terrain.update();
    world.sky.update_lighting();  // the sun over the camera's place at the hour
  }
  void look_down(float x, float y, float z) { look({x, y, z}, -1.5707963f); }
  // One frame of a pass as the scene's passes begin theirs: the pass's fog and light, the
  // scene's defaults, the camera's view for it and the sky's background; then what `draw` adds,
  // read back.
  std::vector<gfx::argb> frame(bool above_water, int pass, const std::function<void()>& draw) {
    gfx::device& d = *app.device;
    d.begin_scene();
    proxie.set_fog_and_light_colors(above_water, pass);
    d.clear(0, nullptr, gfx::clear_target | gfx::clear_zbuffer, 0xFF000000u, 1.0f, 0);
    app.set_render_defaults(true);
    d.set_material(proxie.material_plain);
    world.camera.apply_view(pass);
    world.sky.render_background();  // the sun's light, and above water the sky behind
    draw();
    d.end_scene();
    gfx::surface* bb = nullptr;
    d.get_back_buffer(&bb);
    std::vector<gfx::argb> px;
    EXPECT_EQ(d.read_pixels(bb, {0, 0, width, height}, px), platform::os::s_ok);
    bb->release();
    return px;
  }
  // The main view's terrain, as the land's terrain hook draws it.
  std::vector<gfx::argb> view() {
    return frame(proxie.camera_above_water != 0, 0, [] { world.land.draw_terrain(); });
  }
  static gfx::argb at(const std::vector<gfx::argb>& px, int x, int y) {
    return px[static_cast<std::size_t>(y) * width + static_cast<std::size_t>(x)];
  }

  camera_and_sun kept_;
};

// West of column 6 red, east of it blue, 50 m up; with the sea drawn down below the ground outside
// the grid, that ground shows too, its texture coordinate at the bottom of the first slice.
TEST_F(terrain_pixels, TwoClassesFromAboveKeepTheirSliceColours) {
  proxie.tide_alt = -200.0f;  // a low tide, as a situation may set it
  load([](int, int) { return 50; }, [](int, int c) { return c < 6 ? 0 : 1; });
  // 330 m over the grid's western edge: the view spans 240 m each way east and west.
  look_down(0.0f, 380.0f, 16 * spacing);
  const std::vector<gfx::argb> px = view();
  const auto column = [](float x) {
    return static_cast<int>(width / 2 + x * (width / 2) / 240.0f);
  };
  const struct {
    const char* where;
    float x;
    int r, g, b;
  } places[] = {
      {"outside the grid", -150.0f, 255, 0, 0},
      {"the first class", 100.0f, 255, 0, 0},
      {"the second class", 220.0f, 0, 0, 128},
  };
  for (const auto& p : places) {
    for (const int y : {40, height / 2, height - 40}) {
      const gfx::argb c = at(px, column(p.x), y);
      EXPECT_NEAR(red(c), p.r, 8) << p.where;
      EXPECT_NEAR(green(c), p.g, 8) << p.where;
      EXPECT_NEAR(blue(c), p.b, 8) << p.where;
    }
  }
  int others = 0;  // no slice but the two classes' shows anywhere, mixed or not
  for (const gfx::argb c : px) others += green(c) > 8;
  EXPECT_EQ(others, 0);
}

// Straight down from 450 m over the flat red ground, the fog takes all but a tenth of the land's
// colour when the distance is the visibility: of the layer below its top, or the high one.
TEST_F(terrain_pixels, TheFogLeavesATenthAtTheVisibility) {
  load([](int, int) { return 50; }, [](int, int) { return 0; });
  look_down(16 * spacing, 500.0f, 16 * spacing);
  const gfx::argb land = at(view(), width / 2, height / 2);
  ASSERT_TRUE(app.terrain_pass_flags[0]) << "the layered fog pass";
  const struct {
    const char* name;
    float fog_alt, fog_air, fog_max;
  } cases[] = {
      {"under the layer's top", 1000.0f, 450.0f, 1e7f},
      {"over the layer, at the high visibility", 0.0f, 1e7f, 450.0f},
  };
  for (const auto& c : cases) {
    proxie.fog_alt = c.fog_alt, proxie.fog_air = c.fog_air, proxie.fog_max = c.fog_max;
    const gfx::argb seen = at(view(), width / 2, height / 2);
    const gfx::argb fog = app.fog_color;
    const auto mixed = [](int l, int f) { return 0.1f * l + 0.9f * f; };
    EXPECT_NEAR(red(seen), mixed(red(land), red(fog)), 4.0f) << c.name;
    EXPECT_NEAR(green(seen), mixed(green(land), green(fog)), 4.0f) << c.name;
    EXPECT_NEAR(blue(seen), mixed(blue(land), blue(fog)), 4.0f) << c.name;
  }
}

// 10 m over the red ground, looking ahead and down: the ground at the bottom of the view is the
// green detail texture, the ground far ahead the red class texture.
TEST_F(terrain_pixels, NearTheCameraTheDetailTextureFarOffTheClassTexture) {
  load([](int, int) { return 50; }, [](int, int) { return 0; });
  for (const std::uint8_t object_shadows : {1, 0}) {  // the shadow stage, then the detail stage
    app.use_obj_shadow = object_shadows;
    look({16 * spacing, 60.0f, 4 * spacing}, -0.1f);
    const std::vector<gfx::argb> px = view();
    ASSERT_TRUE(app.terrain_pass_flags[1]) << "the detail pass";
    ASSERT_EQ(app.terrain_pass_flags[2], object_shadows);
    const auto row_is = [&](int y, int (*channel)(gfx::argb), int (*other)(gfx::argb)) {
      int n = 0;
      for (int x = 0; x < width; ++x) n += channel(at(px, x, y)) > 2 * other(at(px, x, y)) + 20;
      return n;
    };
    EXPECT_GT(row_is(height - 5, green, red), width * 9 / 10) << "near: detail";
    // The row of the ground 300 m ahead, 10 m below the camera pitched down by 0.1.
    const float focal = (height / 2) / std::tan(0.5f);
    const int far_row =
        height / 2 + static_cast<int>(focal * std::tan(std::atan(10.0f / 300.0f) - 0.1f));
    EXPECT_GT(row_is(far_row, red, green), width * 9 / 10) << "far: class";
  }
}

// A roof 2 m over the ground west of the camera casts into the shadow map the land's frame draws:
// the ground under it is darkened to 0.35 of its light, the ground east of it keeps its light.
TEST_F(terrain_pixels, TheGroundUnderACasterIsDarkenedToAThird) {
  load([](int, int) { return 50; }, [](int, int) { return 0; });
  const float x = 16 * spacing, z = 16 * spacing;
  look_down(x, 60.0f, z);
  world.land.update();  // the land's frame before there is a shadow map to draw
  const std::vector<gfx::argb> open = view();
  ASSERT_TRUE(app.terrain_pass_flags[2]) << "object shadows in this pass";
  proxie.create_render_targets();
  ASSERT_NE(proxie.land_shadow_texture, nullptr);
  app.dynamic_shadows = 1;  // the map drawn again every frame, whatever its eye
  world.land.update();
  const std::vector<gfx::argb> uncast = view();

  update_with_roof(folder, x - 100.0f, z, 100.0f, 52.0f);
  const std::vector<gfx::argb> cast = view();

  const int west = width / 4, east = 3 * width / 4, y = height / 2;
  const auto ratio = [&](const std::vector<gfx::argb>& px, const std::vector<gfx::argb>& to,
                         int column) {
    return static_cast<float>(brightness(at(px, column, y))) /
           std::max(1, brightness(at(to, column, y)));
  };
  ASSERT_NEAR(green(at(open, west, y)), 128, 4) << "the detail texel in the saturated sunlight";
  EXPECT_NEAR(ratio(uncast, open, west), 1.0f, 0.05f) << "nothing casts yet";
  EXPECT_NEAR(ratio(cast, uncast, west), 0.35f, 0.03f) << "under the roof";
  EXPECT_NEAR(ratio(cast, uncast, east), 1.0f, 0.03f) << "beside it";
  proxie.release_render_targets();
}

// 15 m under the sea over ground 20 m deep: the caustics only add light.
TEST_F(terrain_pixels, TheCausticsAddLightUnderWater) {
  load([](int, int) { return -20; }, [](int, int) { return 0; });
  look_down(16 * spacing, -5.0f, 16 * spacing);
  ASSERT_EQ(proxie.camera_above_water, 0);
  app.use_caustics = 0;
  const std::vector<gfx::argb> plain = view();
  app.use_caustics = 1;
  const std::vector<gfx::argb> lit = view();
  ASSERT_TRUE(app.caustics_on);
  // The water's light is dim and the caustics add its square: a little, but everywhere.
  int darker = 0, brighter = 0;
  for (std::size_t i = 0; i < plain.size(); ++i) {
    for (int (*channel)(gfx::argb) : {red, green, blue})
      darker += channel(lit[i]) < channel(plain[i]);
    brighter += green(lit[i]) >= green(plain[i]) + 2;
  }
  EXPECT_EQ(darker, 0);
  EXPECT_GT(brighter, width * height * 9 / 10);
}

// From 30 m over the sea, the sea floor 300 m down seen through the surface as the refraction
// pass draws it: lost in the water's fog colour, through the vertex fog while the underwater
// visibility is more than the spacing, and in the water colour times the light through the
// underwater pixel stage when it is not.
TEST_F(terrain_pixels, TheRefractionFadesIntoTheWater) {
  load([](int, int) { return -300; }, [](int, int) { return 0; });
  look_down(16 * spacing, 30.0f, 16 * spacing);
  ASSERT_EQ(proxie.camera_above_water, 1);
  app.use_caustics = 0;
  for (const float fog_sea : {40.0f, 20.0f}) {
    proxie.fog_sea = fog_sea;
    const gfx::argb seen =
        at(frame(false, 2, [] { world.land.draw_terrain_special(); }), width / 2, height / 2);
    const gfx::argb water = app.fog_color;
    float light[3] = {1.0f, 1.0f, 1.0f};
    if (fog_sea <= spacing) {
      // The pixel stage's light, a saturated colour: the sun on flat ground and the ambient,
      // (0.2 L, L, L) each.
      const float l = proxie.sun_color[1];
      const float sun = std::max(0.0f, -proxie.sun_light->direction.y);
      light[0] = std::min(1.0f, (1.0f + sun) * 0.2f * l);
      light[1] = light[2] = std::min(1.0f, (1.0f + sun) * l);
    }
    const auto lit = [&](int channel, int k) { return channel * light[k]; };
    EXPECT_NEAR(red(seen), lit(red(water), 0), 3.0f) << fog_sea;
    EXPECT_NEAR(green(seen), lit(green(water), 1), 3.0f) << fog_sea;
    EXPECT_NEAR(blue(seen), lit(blue(water), 2), 3.0f) << fog_sea;
  }
}

}  // namespace
