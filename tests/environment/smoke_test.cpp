// Smokes: the puff period of a standing and of a moving emitter, puffs left in place in the world
// while the emitter moves, their life and fade, the drift with the wind or the water current,
// burning out, a zero-sized emitter, and the puffs drawn as fire or smoke facing the camera.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "app/d3d_app.h"
#include "environment/smoke.h"
#include "platform/gfx/device.h"
#include "platform/math/math.h"
#include "scene/scene.h"
#include "scene/scene_proxie.h"
#include "scene_graph/render_device.h"
#include "support/headless_device.h"

namespace {

namespace gfx = platform::gfx;
using platform::math::vector3;

constexpr int width = 160, height = 120;

class smoke_test : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(test_support::open_headless_device(width, height, "smoke"), nullptr);
    app.read_caps();
    install_scene_device(&application_device());
    proxie.wind_x = proxie.wind_z = 0.0f;
    proxie.tide_alt = 0.0f;
    step(0.01f);
  }
  void TearDown() override {
    release_smoke(&s);
    proxie.wind_x = 0.0f;
    proxie.wind_z = -1.0f;
    proxie.current_x = proxie.current_z = 0.0f;
    proxie.frame_time = proxie.sim_frame_time = 0.1f;
    install_scene_device(nullptr);
    app.release_all_textures();
    app.device.reset();
    platform::os::shutdown_windows();
  }
  static void step(float dt) { proxie.frame_time = proxie.sim_frame_time = dt; }
  // The emitter the object lists make of a column of size 2 at (x, y, z).
  smoke& make(float x, float y, float z, bool fire = false) {
    EXPECT_EQ(create_smoke(nullptr, &s), platform::os::s_ok);
    s->start_size = 2.0f;
    s->growth = 1.0f;
    s->rise = 10.0f;
    s->period = 0.2f;
    s->fire = fire;
    s->init("graphics\\smoke.dds");
    s->set_position(x, y, z);
    return *s;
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
  int born() const {
    int n = 0;
    for (int i = 0; i < s->count; ++i) n += s->puffs[i].y > -1e5f;
    return n;
  }
  vector3 puff_in_world(int i) const {
    const smoke_puff& p = s->puffs[i];
    return s->world_position() + vector3{p.x, p.y, p.z};
  }
  smoke* s = nullptr;
};

TEST_F(smoke_test, AStandingEmitterShedsAPuffEveryHalfSizeOfRise) {
  make(0.0f, 0.0f, 0.0f);
  EXPECT_STREQ(s->name, "[Smoke]");
  EXPECT_EQ(born(), 0) << "every puff parked out of sight";
  EXPECT_FLOAT_EQ(s->radius, 25.0f);
  for (int frame = 0; frame < 100; ++frame) s->update();  // one second
  EXPECT_FLOAT_EQ(s->period, 0.1f);
  EXPECT_NEAR(born(), 10, 1);
  // The newest puff is young and near the emitter, the oldest one second old and 10 m up.
  EXPECT_LT(s->puffs[0].age, 0.11f);
  EXPECT_NEAR(s->puffs[0].size, 2.0f, 0.11f);
  const smoke_puff& oldest = s->puffs[born() - 1];
  EXPECT_NEAR(oldest.y, 10.0f * oldest.age, 1.0f + 1e-3f);
  EXPECT_NEAR(oldest.size, 2.0f + oldest.age, 1e-3f) << "grown by growth x age";
  // A puff lives count x period = 2.5 s.
  EXPECT_NEAR(s->fade(oldest), 1.0f - oldest.age / 2.5f, 1e-5f);
  smoke_puff old = oldest;
  old.age = 2.5f;
  EXPECT_FLOAT_EQ(s->fade(old), 0.0f);
  old.life_period = 3.0f;
  old.age = 12.5f;
  EXPECT_FLOAT_EQ(s->fade(old), 0.5f) << "a slow column lives at most count seconds";
}

TEST_F(smoke_test, AMovingEmitterLeavesItsPuffsInPlace) {
  make(0.0f, 0.0f, 0.0f);
  s->rise = 0.0f;
  // 100 m/s east: a puff every metre of travel, two sub-steps a frame at 100 frames a second.
  for (int frame = 0; frame < 20; ++frame) {
    s->set_position(static_cast<float>(frame), 0.0f, 0.0f);
    s->update();
  }
  EXPECT_FLOAT_EQ(s->period, 0.01f);
  EXPECT_NEAR(s->fade(s->puffs[0]), 1.0f - s->puffs[0].age / 0.25f, 1e-5f) << "life 0.25 s";
  const vector3 before = puff_in_world(3);
  const float age = s->puffs[3].age;
  s->set_position(20.0f, 0.0f, 0.0f);
  s->update();
  int same = -1;
  for (int i = 0; i < s->count; ++i) {
    if (std::fabs(s->puffs[i].age - (age + 0.01f)) < 1e-4f) same = i;
  }
  ASSERT_GE(same, 3);
  const vector3 after = puff_in_world(same);
  EXPECT_NEAR(after.x, before.x, 1e-3f) << "the puff stays where it was";
  EXPECT_NEAR(after.z, before.z, 1e-3f);
}

TEST_F(smoke_test, PuffsDriftWithTheWindAboveTheSeaAndTheCurrentBelow) {
  proxie.wind_x = 6.0f;
  proxie.current_x = -2.0f;
  struct place {
    const char* where;
    float y, drift;
  } places[] = {{"above the sea", 5.0f, 6.0f}, {"below the sea", -5.0f, -2.0f}};
  for (const place& p : places) {
    SCOPED_TRACE(p.where);
    make(0.0f, p.y, 0.0f);
    for (int frame = 0; frame < 100; ++frame) s->update();
    const smoke_puff& oldest = s->puffs[born() - 1];
    EXPECT_NEAR(oldest.x, p.drift * oldest.age, 1.0f + 1e-3f);
    EXPECT_GT(oldest.x * p.drift, 0.0f);
    release_smoke(&s);
  }
}

TEST_F(smoke_test, ABurningEmitterDiesAfterItsColumnHasBurntOut) {
  frame* parent = nullptr;
  ASSERT_TRUE(create_frame(nullptr, &parent, "site"));
  ASSERT_EQ(create_smoke(parent, &s), platform::os::s_ok);
  s->set_color(191.0f, 127.0f, 127.0f);
  s->fire = 1;
  s->start_size = 2.0f;
  s->growth = 2.0f;
  s->burnout_rate = 0.02f;
  s->init("graphics\\smoke.dds");
  EXPECT_STREQ(s->name, "[Fire]");
  step(0.1f);
  float died = 0.0f;
  for (int frame = 1; frame <= 1400 && parent->child_count > 0; ++frame) {
    parent->update();
    died = 0.1f * static_cast<float>(frame);
  }
  EXPECT_EQ(parent->child_count, 0) << "its parent removed it";
  EXPECT_NEAR(died, 125.0f, 0.5f) << "burnout passes period x count = 2.5 s at 0.02 a second";
  s = nullptr;  // deleted with its removal
  release_frame(&parent);
}

TEST_F(smoke_test, AZeroSizedColumnStepsWithoutOverflow) {
  make(0.0f, 0.0f, 0.0f);
  s->start_size = 0.0f;
  s->rise = 0.0f;
  s->update();
  s->update();
  EXPECT_FLOAT_EQ(s->period, 0.0f);
  EXPECT_EQ(born(), s->count) << "the capped sub-steps filled the column";
  for (const smoke_puff& p : s->puffs) EXPECT_TRUE(std::isfinite(p.age) && std::isfinite(p.y));
}

TEST_F(smoke_test, ARayMeetsTheUprightPuffSquares) {
  look_north();
  make(0.0f, 0.0f, 0.0f);
  frame* hit = nullptr;
  float distance = 0.0f;
  const vector3 north{0.0f, 0.0f, 1.0f};
  EXPECT_FALSE(s->hit_ray(north, {0.0f, 0.0f, -40.0f}, hit, distance)) << "no puff born yet";
  for (int frame = 0; frame < 100; ++frame) s->update();
  const smoke_puff& p = s->puffs[0];
  // Through either half of the newest puff's square, below the older puffs.
  for (const float side : {-0.5f, 0.5f}) {
    hit = nullptr;
    ASSERT_TRUE(s->hit_ray(north, {p.x + side, p.y - 0.6f * side, -40.0f}, hit, distance));
    EXPECT_EQ(hit, s);
    EXPECT_NEAR(-distance, 40.0f + p.z, 1e-3f) << "at the newest puff's square";
    EXPECT_NEAR(std::fabs(proxie.last_hit_normal[2]), 1.0f, 1e-5f);
  }
  hit = nullptr;
  EXPECT_FALSE(s->hit_ray(north, {p.x + 40.0f, p.y, -40.0f}, hit, distance)) << "beside";
  EXPECT_FALSE(s->hit_ray({0.0f, 0.0f, -1.0f}, {p.x, p.y, -40.0f}, hit, distance)) << "behind";
  EXPECT_EQ(hit, nullptr);
}

// The drawn column, seen from 40 m: fire glows on black, an emitter kept under water draws
// nothing above it, and the states come back as found.
TEST_F(smoke_test, PuffsAreDrawnFacingTheCamera) {
  look_north();
  camera& c = world.camera;
  gfx::device& d = *app.device;
  const auto lit_pixels = [&] {
    d.begin_scene();
    d.clear(0, nullptr, gfx::clear_target | gfx::clear_zbuffer, 0xFF000000u, 1.0f, 0);
    app.set_render_defaults(true);
    c.apply_view(0);
    s->render();
    d.end_scene();
    gfx::surface* bb = nullptr;
    d.get_back_buffer(&bb);
    std::vector<gfx::argb> pixels;
    d.read_pixels(bb, {0, 0, width, height}, pixels);
    bb->release();
    int n = 0;
    for (gfx::argb p : pixels) n += ((p >> 16 & 0xFF) + (p >> 8 & 0xFF) + (p & 0xFF)) > 60;
    return n;
  };
  for (const bool fire : {true, false}) {
    SCOPED_TRACE(fire ? "fire" : "smoke");
    make(0.0f, 0.0f, 0.0f, fire);
    s->set_color(255.0f, 255.0f, 255.0f);
    s->alpha_max = 255;
    for (int frame = 0; frame < 100; ++frame) s->update();
    s->render();  // seen: the next updates run the puffs
    EXPECT_GT(lit_pixels(), 200);
    EXPECT_EQ(d.get_render_state(gfx::rs::cull_mode), static_cast<std::uint32_t>(app.cull_mode));
    EXPECT_EQ(d.get_render_state(gfx::rs::zwrite_enable), 1u);
    EXPECT_EQ(d.get_render_state(gfx::rs::lighting), 1u);
    EXPECT_EQ(d.get_render_state(gfx::rs::fog_color), app.fog_color);
    s->underwater_only = 1;
    s->set_position(0.0f, 1.0f, 0.0f);
    EXPECT_EQ(lit_pixels(), 0) << "kept under water: nothing above the sea";
    release_smoke(&s);
  }
}

}  // namespace
