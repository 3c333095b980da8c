// The sprays and the heat plume drawn, seen from 40 m on the software device: a fiery spray adds
// light to what is behind it, a falling spray and a hull spray draw lit particles, a heat plume
// shows the scene's second view through its puffs (and asks for it), and each leaves the
// device's states as it found them. The gun's spray: its shots' rhythm and its list of 63, its
// geometry, and its tracers and impacts drawn.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "app/d3d_app.h"
#include "environment/smoke.h"
#include "environment/sprinkle.h"
#include "platform/gfx/device.h"
#include "platform/image/image.h"
#include "platform/os/random.h"
#include "scene/scene.h"
#include "scene/scene_proxie.h"
#include "scene_graph/render_device.h"
#include "support/headless_device.h"
#include "support/temp_folder.h"

namespace {

namespace gfx = platform::gfx;
namespace img = platform::image;
using rs = gfx::rs;

constexpr int width = 160, height = 120;
// A mid-dark grey leaves room on both sides: added light raises a channel above 0x40, while
// covering can also lower it.
constexpr gfx::argb background = 0xFF404040u;

struct rgb {
  int r, g, b;
};
rgb split(gfx::argb p) {
  return {static_cast<int>(p >> 16 & 0xFF), static_cast<int>(p >> 8 & 0xFF),
          static_cast<int>(p & 0xFF)};
}

class effects_pixels : public ::testing::Test {
 protected:
  // The texture file must exist before an effect's init asks for it, and the device must be open
  // before its capabilities are read and before it is installed for the scene.
  void SetUp() override {
    write_white_texture();
    ASSERT_NE(test_support::open_headless_device(width, height, "effects"), nullptr);
    app.read_caps();
    install_scene_device(&application_device());
    // A fixed seed gives the particles the same scatter on each run, so the pixel counts can be
    // compared with fixed limits.
    platform::os::seed_random(11);
    proxie.wind_x = proxie.wind_z = 0.0f;
    proxie.frame_time = proxie.sim_frame_time = 0.01f;
    ASSERT_TRUE(create_frame(nullptr, &site, "site"));
    look_north();
  }
  // The site goes first and the device last, so that the effects, the render targets and the
  // textures are let go while their device still exists. The globals the tests change are put back
  // in between.
  void TearDown() override {
    release_frame(&site);
    app.see_heat_plume = 0;
    app.heat_plume_request = 0;
    app.offscreen_pass = 0;
    proxie.wind_z = -1.0f;
    proxie.frame_time = proxie.sim_frame_time = 0.1f;
    proxie.release();
    install_scene_device(nullptr);
    app.release_all_textures();
    app.device.reset();
    platform::os::shutdown_windows();
  }

  // graphics\smoke.dds: an opaque white square, so that the vertex colours alone are seen.
  void write_white_texture(const char* file = "graphics/smoke.dds") {
    img::image im;
    std::string error;
    // A failed ASSERT leaves only this helper, so the caller carries on with the test marked as
    // failed.
    ASSERT_TRUE(img::create_image(im, img::format::a8r8g8b8, img::image_type::texture, 8, 8, 1,
                                  1, error));
    img::surface& s = im.at(0, 0);
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 8; ++x) {
        const std::uint32_t v = 0xFFFFFFFFu;
        // Rows start row_pitch bytes apart, which may be more than the 32 bytes of eight pixels.
        std::memcpy(s.bytes.data() + y * s.row_pitch + x * 4, &v, 4);
      }
    }
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(img::write_dds(im, bytes, error));
    folder.write(file, std::string(bytes.begin(), bytes.end()));
  }
  // The scene's camera at (0, 5, -40) looking north, made current.
  static void look_north() {
    camera& c = world.camera;
    c.fov = 1.0f;
    c.set_position(0.0f, 5.0f, -40.0f);
    c.set_direction(0.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f);
    c.derive_rotations();
    c.apply_view(0);
    c.publish();
  }
  // One frame of `draw` over the background, read back.
  std::vector<gfx::argb> frame_of(const std::function<void()>& draw) {
    gfx::device& d = *app.device;
    d.begin_scene();
    d.clear(0, nullptr, gfx::clear_target | gfx::clear_zbuffer, background, 1.0f, 0);
    app.set_render_defaults(true);
    world.camera.apply_view(0);
    // draw runs after the defaults are set, so a caller that wants the states an effect finds must
    // read them inside it.
    draw();
    d.end_scene();
    gfx::surface* bb = nullptr;
    d.get_back_buffer(&bb);
    std::vector<gfx::argb> pixels;
    d.read_pixels(bb, {0, 0, width, height}, pixels);
    // get_back_buffer hands out a reference, which is given back once the pixels are copied.
    bb->release();
    return pixels;
  }
  // The render states the effects change, as they are now.
  static std::vector<std::uint32_t> states() {
    // The order is fixed so that two lists can be compared directly. A state missing from this
    // list could change unnoticed.
    std::vector<std::uint32_t> v;
    for (rs s : {rs::zwrite_enable, rs::dest_blend, rs::src_blend, rs::fog_color, rs::lighting,
                 rs::ambient, rs::ambient_material_source, rs::cull_mode, rs::point_sprite_enable,
                 rs::point_scale_enable, rs::point_size, rs::point_scale_c}) {
      v.push_back(app.device->get_render_state(s));
    }
    return v;
  }
  // The amounts are set before init, which takes only the texture and the kind. The spray hangs
  // under site, so its reference must not be used once site is released.
  sprinkle& spray(std::int32_t kind, std::int32_t count, float power, float size) {
    sprinkle* s = nullptr;
    EXPECT_EQ(create_sprinkle(site, &s), platform::os::s_ok);
    s->count = count;
    s->power = power;
    s->size = size;
    EXPECT_TRUE(s->init("graphics\\smoke.dds", kind));
    return *s;
  }

  test_support::temp_folder folder;
  frame* site = nullptr;
};

TEST_F(effects_pixels, AFierySprayAddsLightAndAFallingOneIsLit) {
  for (const std::int32_t kind : {sprinkle::fire_spray, sprinkle::water_spray}) {
    SCOPED_TRACE(kind);
    sprinkle& s = spray(kind, 255, 1.0f, 1.0f);
    s.start_burst();
    site->update();
    std::vector<std::uint32_t> before;
    const std::vector<gfx::argb> pixels = frame_of([&] {
      // Read here rather than before frame_of, which sets the defaults itself and would make the
      // comparison meaningless.
      before = states();
      site->render();
      EXPECT_EQ(states(), before) << "the states as found";
    });
    int lit = 0, darker = 0;
    for (gfx::argb p : pixels) {
      const rgb c = split(p);
      // A pixel counts as lit when all three channels are at least 17 above the background, and as
      // darker when any one falls below it.
      lit += c.r > 0x50 && c.g > 0x50 && c.b > 0x50;
      darker += c.r < 0x40 || c.g < 0x40 || c.b < 0x40;
    }
    EXPECT_GT(lit, 30);
    // Additive drawing cannot lower a channel, so not one pixel may be darker. No such rule holds
    // for the falling spray's lit particles, so they are not checked for it.
    if (kind == sprinkle::fire_spray) {
      EXPECT_EQ(darker, 0) << "added to what is behind";
    }
    // A fresh site keeps the first spray out of the second kind's picture.
    release_frame(&site);
    ASSERT_TRUE(create_frame(nullptr, &site, "site"));
  }
}

TEST_F(effects_pixels, AHullSprayDrawsItsDropsWhileItEmits) {
  proxie.frame_time = proxie.sim_frame_time = 0.02f;
  sprinkle& s = spray(sprinkle::bow_spray, 0, 1.0f, 2.0f);
  s.emitting = 1;
  // The spray moves 0.4 m in each update of 0.02 s, which is 20 m/s. Its count starts at 0, so
  // every drop drawn below was emitted on the way.
  for (int frame = 0; frame < 10; ++frame) {
    s.set_position(0.0f, 0.0f, 0.4f * static_cast<float>(frame));
    site->update();
  }
  ASSERT_GT(s.count, 0);
  std::vector<std::uint32_t> before;
  const std::vector<gfx::argb> pixels = frame_of([&] {
    before = states();
    site->render();
    EXPECT_EQ(states(), before);
  });
  int changed = 0;
  // The alpha byte is masked out, since only a change of colour counts as a drop.
  for (gfx::argb p : pixels) changed += (p & 0xFFFFFFu) != (background & 0xFFFFFFu);
  EXPECT_GT(changed, 10);
}

// A heat plume over a red scene whose second view is green: the puffs show green.
TEST_F(effects_pixels, AHeatPlumeShowsTheSecondViewThroughItsPuffs) {
  proxie.create_render_targets();
  proxie.load_shaders();
  ASSERT_NE(proxie.second_view_texture, nullptr);
  ASSERT_NE(proxie.shader(smoke::plume_shader), nullptr);
  {
    // Fills the second view with pure green, a colour found neither in the background nor in the
    // puffs, so green on the screen can only have come through this texture.
    gfx::surface* level = nullptr;
    ASSERT_EQ(proxie.second_view_texture->get_surface_level(0, &level), platform::os::s_ok);
    ASSERT_EQ(proxie.half_render_surface->begin_scene(level, nullptr), platform::os::s_ok);
    app.device->clear(0, nullptr, gfx::clear_target, 0xFF00FF00u, 1.0f, 0);
    proxie.half_render_surface->end_scene();
    level->release();
  }
  smoke* s = nullptr;
  ASSERT_EQ(create_smoke(site, &s), platform::os::s_ok);
  s->heat_plume = 1;
  s->start_size = 3.0f;
  s->growth = 1.0f;
  s->rise = 5.0f;
  // Magenta has no green in it, so the picture tells whether a puff shows its own colour or the
  // second view.
  s->set_color(255.0f, 0.0f, 255.0f);
  s->alpha_max = 255;
  s->init("graphics\\smoke.dds");
  // 100 updates of 0.01 s let the plume build up for one second before it is drawn.
  for (int frame = 0; frame < 100; ++frame) site->update();
  const auto greens = [](const std::vector<gfx::argb>& pixels) {
    int n = 0;
    for (gfx::argb p : pixels) {
      const rgb c = split(p);
      // The grey background passes neither this test nor the magenta one, because its channels are
      // all 0x40.
      n += c.g > 0x80 && c.r < 0x40;
    }
    return n;
  };
  const auto magentas = [](const std::vector<gfx::argb>& pixels) {
    int n = 0;
    for (gfx::argb p : pixels) {
      const rgb c = split(p);
      n += c.r > 0x80 && c.b > 0x80 && c.g < 0x50;
    }
    return n;
  };

  // The request is separate from the drawing: inside the second view the plume draws nothing but
  // still asks for the view, and with the setting off it draws itself and asks for nothing.
  struct step {
    const char* what;
    std::uint8_t see, offscreen;
    bool green, magenta, request;
  } steps[] = {
      {"seen: the second view through it", 1, 0, true, false, true},
      {"in the second view itself: not drawn", 1, 1, false, false, true},
      {"the setting off: drawn as smoke", 0, 0, false, true, false},
  };
  for (const step& c : steps) {
    SCOPED_TRACE(c.what);
    app.see_heat_plume = c.see;
    app.offscreen_pass = c.offscreen;
    // Cleared for each step, so the flag afterwards tells of this frame alone.
    app.heat_plume_request = 0;
    std::vector<std::uint32_t> before;
    const std::vector<gfx::argb> pixels = frame_of([&] {
      before = states();
      site->render();
      EXPECT_EQ(states(), before);
    });
    // Compared both ways: where a colour is not expected, at most 50 pixels may show it.
    EXPECT_EQ(greens(pixels) > 50, c.green);
    EXPECT_EQ(magentas(pixels) > 50, c.magenta);
    EXPECT_EQ(app.heat_plume_request != 0, c.request);
  }
}

TEST_F(effects_pixels, APuffsColourOnEachPath) {
  smoke* s = nullptr;
  ASSERT_EQ(create_smoke(site, &s), platform::os::s_ok);
  s->set_color(300.0f, -5.0f, 128.0f);
  EXPECT_EQ(s->red, 255) << "cut to a byte";
  EXPECT_EQ(s->green, 0);
  s->alpha_max = 200;
  s->init(nullptr);
  // A copy, so that age and life can be set freely without touching the puffs of the smoke itself.
  smoke_puff young = s->puffs[0];
  young.age = 0.0f;
  young.life_period = 1.0f;
  using path = smoke::puff_path;
  // Alpha 200 is C8, red 255 is FF, green is 00 and blue 128 is 80.
  EXPECT_EQ(s->puff_color(young, path::plain), 0xC8FF0080u);
  // The plume's alpha is full for a young puff, whatever alpha_max says; here that is only 200.
  EXPECT_EQ(s->puff_color(young, path::plume) >> 24, 255u);
  EXPECT_EQ(s->puff_color(young, path::fire), 0xFFFFFFFFu) << "white when young";
  smoke_puff old = young;
  old.age = 1e9f;
  // Far past its life of 1 a puff's colour is zero in all four bytes, on each path.
  for (path p : {path::plain, path::plume, path::fire}) EXPECT_EQ(s->puff_color(old, p), 0u);
}

// A gun's spray of 0.5 m bullets under the site, one every 100 ms once it emits.
sprinkle& gun(frame* site) {
  sprinkle* s = nullptr;
  EXPECT_EQ(create_sprinkle(site, &s), platform::os::s_ok);
  // Size comes before init because the vertex buffer made there is built to it.
  s->size = 0.5f;
  s->interval_ms = 100;
  s->speed = 300.0f;
  EXPECT_TRUE(s->init(nullptr, sprinkle::gunfire));
  return *s;
}

TEST_F(effects_pixels, AGunShootsOnceAnIntervalHasPassedAndKeepsItsNewest63) {
  sprinkle& s = gun(site);
  s.emitting = 1;
  std::vector<std::uint32_t> shots;
  // The clock advances one millisecond per update, so the exact moment of each shot is seen. With
  // a shot at 1, the clock at 101 is only 100 ms later and not enough; the next comes at 102.
  for (std::uint32_t clock = 1; shots.size() < 63; ++clock) {
    proxie.clock_ms = clock;
    site->update();
    if (s.fired) shots.push_back(clock);
    // The update raises fired but does not lower it, so it is cleared here or each later update
    // would count as a shot.
    s.fired = 0;
  }
  EXPECT_EQ(shots.front(), 1u);
  for (std::size_t i = 1; i < shots.size(); ++i) EXPECT_EQ(shots[i] - shots[i - 1], 101u);
  EXPECT_EQ(s.count, 63);
  // Index 0 is the newest shot, still close to its speed of 300, and index 62 is the oldest.
  EXPECT_GT(s.velocity[0].z, 299.0f) << "along the frame's forward axis";
  EXPECT_LT(s.velocity[62].y, 0.0f) << "falling";

  s.type[62] = sprinkle::blast;  // marks the oldest
  // 101 ms after the last shot the next one is due, and the list is already full.
  proxie.clock_ms = shots.back() + 101;
  site->update();
  EXPECT_EQ(s.count, 63);
  EXPECT_EQ(std::count(s.type, s.type + 63, sprinkle::blast), 0) << "the oldest dropped";

  // Out of view nothing moves and nothing leaves.
  s.visible = 0;
  const platform::math::vector3 was = s.position[0];
  // A second is ten intervals, so a gun in view would have fired here.
  proxie.clock_ms += 1000;
  site->update();
  EXPECT_EQ(s.fired, 1) << "the last shot's flag, not a new one";
  EXPECT_EQ(s.position[0].z, was.z);
  proxie.clock_ms = 0;
}

TEST_F(effects_pixels, TheGunsGeometryHoldsTheTracerAndBothAtlases) {
  sprinkle& s = gun(site);
  ASSERT_NE(s.vertex_buffer, nullptr);
  // 5120 bytes are room for 256 vertices of five 4-byte floats.
  ASSERT_EQ(s.vertex_buffer->size(), 5120u);
  void* data = nullptr;
  ASSERT_EQ(s.vertex_buffer->lock(0, 0, &data, gfx::lock_read_only), platform::os::s_ok);
  // The pointer is good only while the buffer is locked, so all the checks come before the unlock.
  const auto* v = static_cast<const float*>(data);  // x, y, z, u, v per vertex
  const auto at = [&](int i, int k) { return v[i * 5 + k]; };
  // The head: facing forward, the middle of the texture's top half.
  EXPECT_FLOAT_EQ(at(0, 0), -0.25f);
  EXPECT_FLOAT_EQ(at(0, 3), 0.25f);
  EXPECT_FLOAT_EQ(at(5, 3), 0.75f);
  // The horizontal streak from 0.5 m ahead to 1.5 m behind, u 1 at the front.
  EXPECT_FLOAT_EQ(at(6, 2), 0.5f);
  EXPECT_FLOAT_EQ(at(6, 3), 1.0f);
  EXPECT_FLOAT_EQ(at(8, 2), -1.5f);
  EXPECT_FLOAT_EQ(at(8, 3), 0.0f);
  EXPECT_FLOAT_EQ(at(12, 1), 0.25f);  // the vertical streak stands up
  // Frame 5 (row 1, column 1) of the small atlas, frame 15 of the large one.
  EXPECT_FLOAT_EQ(at(18 + 30, 0), -2.5f);
  EXPECT_FLOAT_EQ(at(18 + 30, 3), 0.25f);
  EXPECT_FLOAT_EQ(at(18 + 30, 4), 0.25f);
  // The large atlas starts after the 16 frames of the small one, at 18 + 16 * 6 = 114, and frame
  // 15 is 90 vertices further. Its fourth vertex is the far corner of the last cell, at 1 in both
  // directions.
  EXPECT_FLOAT_EQ(at(114 + 90, 1), 5.0f);
  EXPECT_FLOAT_EQ(at(114 + 90 + 3, 3), 1.0f);
  EXPECT_FLOAT_EQ(at(114 + 90 + 3, 4), 1.0f);
  s.vertex_buffer->unlock();
}

TEST_F(effects_pixels, TracersAddLightAndImpactsPlaySixteenFramesAtTwentyFourASecond) {
  // Written before the gun is made, so that the files are there when its init runs.
  for (const char* file : {"graphics/flame.dds", "graphics/splash.dds", "graphics/blast.dds"}) {
    write_white_texture(file);
  }
  sprinkle& s = gun(site);
  s.size = 2.0f;
  // Run again because gun() had already built the geometry for a size of 0.5.
  ASSERT_TRUE(s.init(nullptr, sprinkle::gunfire));
  // Without speed the one shot stays at the site, which is level with the camera and straight
  // ahead of it.
  s.speed = 0.0f;
  s.emitting = 1;
  site->set_position(0.0f, 5.0f, 0.0f);
  proxie.clock_ms = 1;
  site->update();
  ASSERT_EQ(s.count, 1);
  // Emission stops here, so the later updates only age this one shot.
  s.emitting = 0;
  // Returns how many pixels differ from the background, and sets darker anew to the number with a
  // channel below it.
  const auto changed = [](const std::vector<gfx::argb>& pixels, int& darker) {
    int n = 0;
    darker = 0;
    for (gfx::argb p : pixels) {
      const rgb c = split(p);
      n += (p & 0xFFFFFFu) != (background & 0xFFFFFFu);
      darker += c.r < 0x40 || c.g < 0x40 || c.b < 0x40;
    }
    return n;
  };
  app.set_render_defaults(true);
  // frame_of sets these same defaults before it draws, so after a frame the states must equal this
  // list again.
  const std::vector<std::uint32_t> defaults = states();
  int darker = 0;
  EXPECT_GT(changed(frame_of([&] { site->render(); }), darker), 10);
  EXPECT_EQ(darker, 0) << "the tracer adds light";
  EXPECT_EQ(states(), defaults) << "the scene's states put back";

  for (const std::int32_t kind : {sprinkle::water_splash, sprinkle::ground_splash,
                                  sprinkle::blast}) {
    SCOPED_TRACE(kind);
    // Turns the existing shot into an impact instead of waiting for one to hit something.
    s.type[0] = kind;
    s.velocity[0].y = 0.0f;
    // One update now lasts exactly one picture of the animation. The pictures run from 0 to 15, so
    // 15 updates reach the last one and the sixteenth ends the impact.
    proxie.frame_time = 1.0f / 24.0f;
    for (int f = 0; f < 15; ++f) site->update();
    EXPECT_GT(changed(frame_of([&] { site->render(); }), darker), 10) << "frame 15 shows";
    site->update();
    EXPECT_EQ(changed(frame_of([&] { site->render(); }), darker), 0) << "frame 16 is gone";
  }
  // The clock is shared with other tests, so it goes back to zero.
  proxie.clock_ms = 0;
}

}  // namespace
