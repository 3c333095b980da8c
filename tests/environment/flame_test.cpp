// The exhaust flame and the trail: the flame's colour ramp and its dome and skirt, its additive
// drawing (none in the opaque-only pass), and the trail's cross-sections: one every 250 ms of
// feeds, a collapse after a pause, and no width once the flame runs too hot.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "app/d3d_app.h"
#include "environment/flame.h"
#include "platform/gfx/device.h"
#include "platform/math/math.h"
#include "scene/scene_proxie.h"
#include "support/headless_device.h"

namespace {

namespace gfx = platform::gfx;
namespace math = platform::math;

int red(std::uint32_t c) { return static_cast<int>(c >> 16 & 0xFF); }
int green(std::uint32_t c) { return static_cast<int>(c >> 8 & 0xFF); }
int blue(std::uint32_t c) { return static_cast<int>(c & 0xFF); }
int alpha(std::uint32_t c) { return static_cast<int>(c >> 24); }

TEST(Flame, TheColourRampRunsFromABlueCoreToBlackAndFadesAlongTheSkirt) {
  flame f;
  ASSERT_TRUE(f.build());
  ASSERT_EQ(f.vertex_count, flame::built_vertices);
  f.intensity = 0.4f;
  f.update_colors();
  const std::uint32_t pole = f.vertices[0].color;
  EXPECT_EQ(red(pole), 0);
  EXPECT_EQ(green(pole), 97);
  EXPECT_EQ(blue(pole), 220);
  EXPECT_EQ(alpha(pole), 255);
  // The skirt's first two vertices: at the rim, then at the far end.
  const effect_vertex& rim = f.vertices[flame::dome_vertices];
  const effect_vertex& far = f.vertices[flame::dome_vertices + 1];
  EXPECT_EQ(alpha(rim.color), 127);
  EXPECT_EQ(alpha(far.color), 0);
  EXPECT_EQ(far.color & 0xFFFFFFu, rim.color & 0xFFFFFFu);

  f.intensity = 1.0f;
  f.update_colors();
  for (int i = 0; i < f.vertex_count; ++i) {
    ASSERT_EQ(f.vertices[i].color & 0xFFFFFFu, 0u) << "vertex " << i;
  }
}

TEST(Flame, TheDomeRisesToItsPoleAndTheSkirtFlaresBehindTheRim) {
  flame f;
  f.build();
  EXPECT_NEAR(f.vertices[0].z, 1.0f, 1e-6f);  // the pole
  EXPECT_NEAR(f.vertices[0].v, 0.25f, 1e-6f);
  for (int i = flame::dome_vertices; i < f.vertex_count; ++i) {
    const effect_vertex& v = f.vertices[i];
    const bool far = v.z < -1.0f;
    EXPECT_NEAR(std::hypot(v.x, v.y), far ? 1.25f : 1.0f, 1e-5f) << i;
    EXPECT_FLOAT_EQ(v.z, far ? -3.0f : 0.0f) << i;
    EXPECT_FLOAT_EQ(v.v, far ? -0.75f : 0.0f) << i;
  }
}

class FlameDrawing : public ::testing::Test {
 protected:
  static constexpr int size = 32;
  void SetUp() override {
    window_ = test_support::open_headless_device(size, size, "flame");
    ASSERT_NE(window_, nullptr);
  }
  void TearDown() override {
    proxie.transparent_pass = 0;
    app.release_all_textures();
    app.device.reset();
    platform::os::shutdown_windows();
  }
  // The centre pixel of a frame in which the flame, 30 m ahead and pointing at the eye, is
  // drawn over black.
  std::uint32_t centre_after_drawing(flame& f) {
    gfx::device& d = *app.device;
    d.begin_scene();
    d.clear(0, nullptr, gfx::clear_target | gfx::clear_zbuffer, 0xFF000000u, 1.0f, 0);
    app.set_render_defaults(true);
    d.set_render_state(gfx::rs::fog_enable, 0);
    d.set_transform(gfx::transform::view, math::matrix_identity());
    d.set_transform(gfx::transform::projection,
                    math::matrix_perspective_fov_lh(0.8f, 1.0f, 1.0f, 1000.0f));
    f.render();
    d.end_scene();
    gfx::surface* bb = nullptr;
    d.get_back_buffer(&bb);
    std::vector<gfx::argb> px;
    EXPECT_EQ(d.read_pixels(bb, {size / 2, size / 2, size / 2 + 1, size / 2 + 1}, px),
              platform::os::s_ok);
    bb->release();
    return px.empty() ? 0 : px[0];
  }
  platform::os::window* window_ = nullptr;
};

TEST_F(FlameDrawing, ItAddsItsColourOverWhatLiesBehindOutsideTheOpaquePass) {
  const struct {
    const char* name;
    float intensity;
    int pass;
    bool lit;
  } cases[] = {{"a blue core", 0.45f, 0, true},
               {"the opaque-only pass", 0.45f, 1, false},
               {"black at full heat", 1.0f, 2, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    flame f;
    f.build();
    f.set_rotation(3.14159265f, 0.0f, 0.0f);  // its axis towards the eye
    f.set_position(0.0f, 0.0f, 30.0f);
    f.intensity = c.intensity;
    f.update_colors();
    proxie.transparent_pass = c.pass;
    const std::uint32_t p = centre_after_drawing(f);
    EXPECT_EQ(red(p) + green(p) + blue(p) > 30, c.lit) << std::hex << p;
  }
}

TEST(Trail, AFeedAfterAQuarterSecondLaysANewSectionAndAPauseCollapsesTheRibbon) {
  const struct {
    const char* name;
    std::uint32_t feed_ms;  // between feeds
    int feeds;
    int shifts;  // new sections laid, not counting the first feed's collapse
  } cases[] = {{"every 300 ms", 300, 6, 6}, {"every 100 ms", 100, 9, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    trail t;
    t.build();
    proxie.frame_time = 0.1f;
    proxie.clock_ms = 100000;
    t.extend(1.0f);  // the first feed: the ribbon starts collapsed at its head
    EXPECT_EQ(t.last_shift_ms, 100000u);
    int shifts = 0;
    for (int i = 0; i < c.feeds; ++i) {
      const std::uint32_t before = t.last_shift_ms;
      proxie.clock_ms += c.feed_ms;
      t.extend(1.0f);
      if (t.last_shift_ms != before) ++shifts;
    }
    EXPECT_EQ(shifts, c.shifts);
  }

  // After 1.5 s without a feed every vertex is back at the head, 2 x width behind the trail.
  trail t;
  t.build();
  t.set_position(5.0f, 0.0f, 0.0f);
  proxie.clock_ms = 200000;
  t.extend(1.0f);
  t.set_position(50.0f, 0.0f, 0.0f);
  proxie.clock_ms += 300;
  t.extend(1.0f);
  proxie.clock_ms += 1500;
  t.extend(1.0f);
  for (int k = 0; k < t.vertex_count; ++k) {
    EXPECT_FLOAT_EQ(t.vertices[k].x, 50.0f) << k;
    EXPECT_FLOAT_EQ(t.vertices[k].z, -2.0f) << k;
  }
}

TEST(Trail, AFlameTooHotFeedsItsTrailSectionsWithoutWidthOrLife) {
  const struct {
    float intensity;
    bool wide;
  } cases[] = {{0.5f, true}, {1.0001f, false}};
  // The camera above the flame: the ribbon lies flat across its line of sight.
  math::matrix eye = math::matrix_translation(0.0f, 10.0f, 0.0f);
  math::matrix* const kept = proxie.current_camera.world;
  proxie.current_camera.world = &eye;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.intensity);
    flame f;
    f.has_trail = 1;
    f.build();
    ASSERT_NE(f.trail, nullptr);
    EXPECT_EQ(f.trail->vertex_count, 2 * trail::sections);
    f.set_position(0.0f, 0.0f, 10.0f);
    f.intensity = c.intensity;
    proxie.frame_time = 0.1f;
    proxie.clock_ms = 300000;
    f.update_trail();  // the first feed collapses the ribbon at its head
    proxie.clock_ms += 100;
    f.update_trail();
    const effect_vertex& a = f.trail->vertices[0];
    const effect_vertex& b = f.trail->vertices[1];
    EXPECT_EQ(std::hypot(a.x - b.x, a.y - b.y, a.z - b.z) > 1.0f, c.wide);
    EXPECT_EQ(f.trail->pair_life[0] > 0.0f, c.wide);
  }
  proxie.current_camera.world = kept;
}

}  // namespace
