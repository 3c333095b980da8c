// Animated and skinned models drawn on the real device: a key-frame pose moves the drawn
// square, a skinned strip bends with its arm bone, and a translucent-only pass draws no skinned
// mesh.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/device_fixture.h"
#include "platform/math/math.h"
#include "platform/model/x_hierarchy.h"
#include "scene/scene_proxie.h"
#include "scene_graph/shierarchy.h"
#include "scene_graph/skinned_fixture.h"
#include "scene_graph/skinned_mesh.h"

namespace {

namespace gfx = platform::gfx;
namespace math = platform::math;
namespace os = platform::os;
using app_test::back_height;
using app_test::back_width;

// A square of side 0.6 moved by position keys from x = -1 (tick 0) to x = 1 (tick 20 on).
const char* sliding_square =
    "xof 0303txt 0032\n"
    "Frame door { Mesh { 4; -0.3;-0.3;0.0;, -0.3;0.3;0.0;, 0.3;0.3;0.0;, 0.3;-0.3;0.0;;"
    " 2; 3;0,1,2;, 3;0,2,3;; } }\n"
    "AnimationSet open { Animation { {door} AnimationKey { 2; 3; 0;3;-1.0,0.0,0.0;;, "
    "20;3;1.0,0.0,0.0;;, 40;3;1.0,0.0,0.0;;; } } }\n";

// Draws a model with a fixed camera and reads the back buffer, so tests can ask whether a world
// point came out lit. The same view_ and projection_ go to the device and into lit(); if they
// differed, the probes would look at the wrong pixels.
class animated_pixels : public app_test::app_device {
 protected:
  void SetUp() override {
    app_device::SetUp();
    // A fatal failure in the base SetUp returns only from that function, so without this check the
    // code below would go on to use a device that may not exist.
    if (HasFatalFailure()) return;
    // The proxie outlives the test, and its camera pointer is about to aim at a member of this
    // fixture. The old pointer is kept so that TearDown can put it back.
    saved_camera_ = proxie.current_camera.world;
    camera_world_ = math::matrix_translation(eye_.x, eye_.y, eye_.z);
    proxie.current_camera.world = &camera_world_;
    gfx::device& d = *app.device;
    // The target shares the eye's x and y, so the view runs straight along +z, with world x to the
    // right and y up on the screen.
    view_ = math::matrix_look_at_lh(eye_, {eye_.x, eye_.y, 0.0f}, {0.0f, 1.0f, 0.0f});
    // From 6 units away, a vertical angle of 0.7 shows about 6 * tan(0.35) = 2.2 units above and
    // below the axis, which leaves room for the probes.
    projection_ = math::matrix_perspective_fov_lh(
        0.7f, static_cast<float>(back_width) / static_cast<float>(back_height), 0.5f, 100.0f);
    d.set_transform(gfx::transform::view, view_);
    d.set_transform(gfx::transform::projection, projection_);
    d.set_render_state(gfx::rs::cull_mode, gfx::value::cull_none);
    d.set_render_state(gfx::rs::lighting, 0);
    d.set_render_state(gfx::rs::fog_enable, 0);
  }
  void TearDown() override {
    proxie.current_camera.world = saved_camera_;
    app_device::TearDown();
  }

  // Runs one complete frame around the given callable and returns its pixels row by row. The
  // surface from get_back_buffer is released once the copy is made.
  template <class F>
  std::vector<gfx::argb> draw(F&& render) {
    gfx::device& d = *app.device;
    // Black and the farthest depth wipe out the previous frame; lit() relies on undrawn pixels
    // being black.
    d.clear(0, nullptr, gfx::clear_target | gfx::clear_zbuffer, 0xFF000000, 1.0f, 0);
    d.begin_scene();
    render();
    d.end_scene();
    gfx::surface* bb = nullptr;
    d.get_back_buffer(&bb);
    std::vector<gfx::argb> px;
    d.read_pixels(bb, {0, 0, back_width, back_height}, px);
    bb->release();
    return px;
  }

  // Whether the pixel where the world point lands is lit (the models draw white).
  bool lit(const std::vector<gfx::argb>& px, const math::vector3& p) const {
    const math::vector3 s =
        math::vec3_transform_coord(p, math::matrix_multiply(view_, projection_));
    // The projected point runs from -1 to 1, so 0 lands in the middle column. The y axis is
    // flipped because rows count downwards from the top.
    const int x = static_cast<int>((s.x + 1.0f) * 0.5f * back_width);
    const int y = static_cast<int>((1.0f - s.y) * 0.5f * back_height);
    // A point off the screen counts as unlit, so an EXPECT_FALSE says something only for a probe
    // that is in view.
    if (x < 0 || y < 0 || x >= back_width || y >= back_height) return false;
    // Alpha is masked off and the rest compared as one number, so red weighs most; this suffices
    // to tell white from black.
    return (px[static_cast<std::size_t>(y) * back_width + x] & 0x00FFFFFF) > 0x00808080;
  }

  math::vector3 eye_{0.0f, 0.0f, -6.0f};
  math::matrix camera_world_;
  math::matrix view_;
  math::matrix projection_;
  math::matrix* saved_camera_ = nullptr;
};

// Counting time in ticks, 0.5 puts the square's centre near -1 + 2 * 0.5 / 20 = -0.95, so it spans
// about -1.25 to -0.65 and covers the probe at -1. At tick 20 it spans 0.7 to 1.3 and has left
// that probe.
TEST_F(animated_pixels, KeyFramePoseMovesTheDrawnSquare) {
  folder_.write("door.x", sliding_square);
  SHierarchy h;
  ASSERT_EQ(h.load("door.x"), os::s_ok) << app.log_text();
  h.night_lit = true;  // drawn unlit: white
  h.set_time(0.5f);
  const std::vector<gfx::argb> closed = draw([&] { h.render(); });
  EXPECT_TRUE(lit(closed, {-1.0f, 0.0f, 0.0f}));
  EXPECT_FALSE(lit(closed, {1.0f, 0.0f, 0.0f}));
  h.set_time(20.0f);
  const std::vector<gfx::argb> open = draw([&] { h.render(); });
  EXPECT_FALSE(lit(open, {-1.0f, 0.0f, 0.0f}));
  EXPECT_TRUE(lit(open, {1.0f, 0.0f, 0.0f}));
}

// The strip's joint faces need two blend matrices: with one, they are blended on the CPU.
class skinned_pixels : public animated_pixels, public ::testing::WithParamInterface<int> {};

TEST_P(skinned_pixels, SkinnedStripBendsWithItsArm) {
  folder_.write("strip.x", skinned_test::skinned_strip());
  CSkinnedMesh s;
  // Set before load, because the split into device and CPU groups is already checked right after
  // it.
  s.blend_matrix_cap = GetParam();
  ASSERT_EQ(s.load("strip.x"), os::s_ok) << app.log_text();
  const auto& strip =
      *static_cast<const SkinMeshContainer*>(platform::model::find_frame(s.root, "body")->mesh);
  // Proves that each parameter takes its own path: a cap of 1 must leave at least one group to the
  // CPU, and -1 must leave none.
  EXPECT_EQ(strip.first_software_group < strip.blended.groups.size(), GetParam() == 1);
  s.set_position(-1.0f, 0.0f, 0.0f);  // the joint on the view axis
  s.update_world();
  s.select_animation(0);
  s.set_time(0.0);
  const std::vector<gfx::argb> straight = draw([&] { s.render(); });
  EXPECT_TRUE(lit(straight, {-0.5f, 0.0f, 0.0f}));  // the body
  EXPECT_TRUE(lit(straight, {0.8f, 0.0f, 0.0f}));   // the arm, along x
  s.select_animation(1);
  s.set_time(0.0);
  const std::vector<gfx::argb> bent = draw([&] { s.render(); });
  EXPECT_TRUE(lit(bent, {-0.5f, 0.0f, 0.0f}));
  EXPECT_FALSE(lit(bent, {0.8f, 0.0f, 0.0f}));
  // Either direction passes: the test asks that the arm left the x axis, not which way the joint
  // turns.
  EXPECT_TRUE(lit(bent, {0.0f, 0.8f, 0.0f}) || lit(bent, {0.0f, -0.8f, 0.0f}));

  // The pass number is global, so it goes back to 0 straight after the draw; otherwise later draws
  // would leave out skinned meshes too. The probe is the body point that was lit in both poses.
  proxie.transparent_pass = 2;
  const std::vector<gfx::argb> translucent_pass = draw([&] { s.render(); });
  proxie.transparent_pass = 0;
  EXPECT_FALSE(lit(translucent_pass, {-0.5f, 0.0f, 0.0f}));
}

INSTANTIATE_TEST_SUITE_P(device_and_cpu_blending, skinned_pixels, ::testing::Values(-1, 1));

}  // namespace
