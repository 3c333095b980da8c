// Visuals on the real device: primitive counts by type, bounds that hold the origin and ignore
// the vertical scale, the point path, draping onto the ground, the ray test against a list's
// triangles, and a firing beam drawn while one at rest is not.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "app/device_fixture.h"
#include "platform/math/math.h"
#include "scene/scene_proxie.h"
#include "scene_graph/visual.h"

namespace {

namespace gfx = platform::gfx;
namespace math = platform::math;
using vector3 = platform::math::vector3;

class visuals : public app_test::app_device {
 protected:
  // A triangle list of two faces: a 2 x 2 patch at y = 0, facing up, lying at x = 1 .. 3.
  static std::vector<visual_vertex> patch() {
    return {{1, 0, -1}, {1, 0, 1}, {3, 0, 1}, {1, 0, -1}, {3, 0, 1}, {3, 0, -1}};
  }
};

TEST_F(visuals, PrimitiveCountsFollowTheType) {
  const std::vector<visual_vertex> seven(7);
  struct count_case {
    int type, primitives;
  };
  const count_case cases[] = {{4, 2}, {5, 5}, {6, 6}, {1, 0}};
  for (const count_case& c : cases) {
    visual v;
    ASSERT_TRUE(v.build_buffer(c.type, 7, seven.data()));
    EXPECT_EQ(v.primitive_count, c.primitives) << c.type;
    EXPECT_EQ(v.vertex_count, 7);
  }
}

TEST_F(visuals, BoundsHoldTheOriginAndIgnoreTheVerticalScale) {
  visual v;
  v.set_scale(2.0f, 5.0f, 3.0f);
  const std::vector<visual_vertex> unit = {{1, 0, 0}, {1, 0, 0.5f}, {0.5f, 0, 0}};
  ASSERT_TRUE(v.build_buffer(4, 3, unit.data()));
  EXPECT_FLOAT_EQ(v.own_box_min.x, 0.0f);  // the box starts at the origin
  EXPECT_FLOAT_EQ(v.own_box_max.x, 1.0f);
  EXPECT_FLOAT_EQ(v.own_radius, std::sqrt(1.25f));
  EXPECT_FLOAT_EQ(v.radius, 3.0f * std::sqrt(1.25f));
  v.make_laser_beam();
  v.compute_bounds(false);
  EXPECT_FLOAT_EQ(v.radius, 10.0f);
  EXPECT_FLOAT_EQ(v.box_min.y, -1.0f);
  EXPECT_STREQ(v.name, "laser_beam");
}

TEST_F(visuals, PointPathKeepsEveryStepthPoint) {
  visual v;
  const vector3 source[7] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0},
                             {4, 0, 0}, {5, 0, 0}, {6, 0, 0}};
  ASSERT_TRUE(v.set_points(7, 3, 1, source));
  ASSERT_EQ(v.point_count, 2);
  EXPECT_FLOAT_EQ(v.points[0].x, 1.0f);
  EXPECT_FLOAT_EQ(v.points[1].x, 4.0f);
  EXPECT_FALSE(v.set_points(7, 3, 3, source));  // start must lie below the step
}

TEST_F(visuals, DrapedVerticesLieOnTheGround) {
  visual v;
  v.set_position(0.0f, 4.0f, 0.0f);
  v.set_scale(1.0f, 2.0f, 1.0f);
  const auto vertices = patch();
  ASSERT_TRUE(v.build_buffer(4, 6, vertices.data()));
  v.drape_on_terrain();
  float ground = 0.0f;
  proxie.get_ground_height(1.0f, -1.0f, ground);
  void* p = nullptr;
  ASSERT_EQ(v.vertex_buffer->lock(0, 0, &p, gfx::lock_read_only), platform::os::s_ok);
  EXPECT_FLOAT_EQ(static_cast<visual_vertex*>(p)[0].y, (ground - 4.0f) / 2.0f);
  v.vertex_buffer->unlock();
  EXPECT_FLOAT_EQ(v.own_box_min.y, (ground - 4.0f) / 2.0f);
}

TEST_F(visuals, RayTests) {
  const auto vertices = patch();
  struct ray_case {
    int type;
    vector3 origin;
    bool hit;
  };
  const ray_case cases[] = {
      {4, {2.0f, 5.0f, 0.5f}, true},    // straight down onto the patch
      {4, {2.0f, -5.0f, 0.5f}, false},  // the underside: the ray goes up
      {4, {9.0f, 5.0f, 0.5f}, false},   // beyond the radius
      {5, {2.0f, 5.0f, 0.5f}, false},   // a strip answers only through its children
  };
  for (const ray_case& c : cases) {
    visual v;
    ASSERT_TRUE(v.build_buffer(c.type, 6, vertices.data()));
    const vector3 direction{0.0f, c.origin.y > 0.0f ? -1.0f : 1.0f, 0.0f};
    frame* hit = nullptr;
    float distance = 0.0f;
    EXPECT_EQ(v.hit_ray(direction, c.origin, hit, distance), c.hit) << c.origin.x;
    if (!c.hit) continue;
    EXPECT_EQ(hit, &v);
    EXPECT_FLOAT_EQ(distance, -5.0f);
    EXPECT_FLOAT_EQ(proxie.last_hit_normal[1], 1.0f);
  }
}

TEST_F(visuals, SameTextureNameKeepsTheTexture) {
  write_image("road.dds", 4, 4, [](std::uint32_t, std::uint32_t) { return 0xFF808080u; });
  visual v;
  v.set_texture("road.dds", 0);
  gfx::texture* first = v.texture;
  ASSERT_NE(first, nullptr);
  v.set_texture("road.dds", 0);
  EXPECT_EQ(v.texture, first);
  EXPECT_STREQ(v.name, "road.dds");
}

TEST_F(visuals, BeamDrawsOnlyWhileFiring) {
  app.no_cull = 1;
  gfx::device& d = *app.device;
  d.set_transform(gfx::transform::view, math::matrix_look_at_lh({0, 0, -2}, {0, 0, 0}, {0, 1, 0}));
  d.set_transform(gfx::transform::projection,
                  math::matrix_perspective_fov_lh(1.5707964f, 4.0f / 3.0f, 0.5f, 10.0f));
  // The ribbon turns its face to the camera's position.
  math::matrix eye = math::matrix_translation(0.0f, 0.0f, -2.0f);
  proxie.current_camera.world = &eye;
  visual v;
  v.make_laser_beam();
  v.beam_length = 4.0f;
  v.beam_width = 0.5f;
  v.set_direction(1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f);  // across the view
  v.set_position(-2.0f, 0.0f, 0.0f);
  d.set_render_state(gfx::rs::alpha_blend_enable, 0);
  auto centre = [&] {
    d.clear(0, nullptr, gfx::clear_target | gfx::clear_zbuffer, 0xFF000000, 1.0f, 0);
    d.begin_scene();
    v.render();
    d.end_scene();
    gfx::surface* bb = nullptr;
    d.get_back_buffer(&bb);
    std::vector<gfx::argb> px;
    d.read_pixels(bb,
                  {app_test::back_width / 2, app_test::back_height / 2,
                   app_test::back_width / 2 + 1, app_test::back_height / 2 + 1},
                  px);
    bb->release();
    return px.empty() ? 0u : px[0] & 0x00FFFFFFu;
  };
  EXPECT_EQ(centre(), 0u);
  v.firing = 1;
  EXPECT_EQ(centre(), 0xFF0000u);
  EXPECT_EQ(d.get_render_state(gfx::rs::lighting), 1u);
  proxie.current_camera.world = nullptr;
  app.no_cull = 0;
}

}  // namespace
