// The builders that lay things on the ground, over the flat ground outside any grid (100 m below
// the sea): lights along lines and runways, strips, roads and tracks, and what they keep for the
// list writers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "app/d3d_app.h"
#include "platform/gfx/resources.h"
#include "platform/math/math.h"
#include "scene/scene.h"
#include "scene/scene_proxie.h"
#include "scene_graph/visual.h"
#include "scenery/array.h"
#include "scenery_fixture.h"

namespace {

using namespace scenery_test;
using platform::math::vector3;

// Fixture for builders that lay their results on ground at y = -100. Design mode is set on the
// shared proxie for each test and cleared again afterwards, so that it does not leak into other
// fixtures; a test of the other mode clears it itself.
class draped : public land_device_test {
 protected:
  void SetUp() override {
    land_device_test::SetUp();
    proxie.design_mode = 1;  // the instances stay where they are laid
  }
  void TearDown() override {
    proxie.design_mode = 0;
    land_device_test::TearDown();
  }
  // Copies the visual's vertex buffer out for inspection. The result has vertex_count elements
  // even when there is no buffer or the lock fails, so its size alone does not show that vertices
  // were copied.
  static std::vector<visual_vertex> vertices(visual& v) {
    std::vector<visual_vertex> out(static_cast<std::size_t>(v.vertex_count));
    void* p = nullptr;
    if (v.vertex_buffer && v.vertex_buffer->lock(0, 0, &p, 0) == platform::os::s_ok) {
      std::memcpy(out.data(), p, out.size() * sizeof(visual_vertex));
      v.vertex_buffer->unlock();
    }
    return out;
  }
};

TEST_F(draped, LinesOfLightsTakeHalfTheLengthOverTheSpacing) {
  // The count is length / (2 * spacing) cut to a whole number, and the lights then spread over the
  // full length: 100 / 20 = 5 lights, 100 / 4 = 25 m apart. For 15 m the quotient is 0.75 and
  // nothing is laid; a zero or NaN spacing also has to give no lights.
  const struct {
    float length, spacing;
    int count;
    float step;
  } cases[] = {{100.0f, 10.0f, 5, 25.0f},
               {20.0f, 10.0f, 1, 0.0f},
               {15.0f, 10.0f, 0, 0.0f},
               {100.0f, 0.0f, 0, 0.0f},
               {100.0f, std::nanf(""), 0, 0.0f}};
  for (const auto& c : cases) {
    array a;
    a.set_position(0.0f, 0.0f, 0.0f);
    world.land.lay_line(a, 0.0f, c.spacing, 2.0f, c.length, 0.0f);
    ASSERT_EQ(a.count, c.count) << c.length << " " << c.spacing;
    for (int i = 0; i < a.count; ++i) {
      EXPECT_NEAR(a.offset(i).x, c.step * static_cast<float>(i), 1e-3f);  // heading 0: +x
      EXPECT_NEAR(a.offset(i).z, 0.0f, 1e-3f);
      EXPECT_NEAR(a.offset(i).y, -100.0f + 2.0f, 1e-3f);  // the ground plus the base
    }
  }
}

TEST_F(draped, OutsideTheDesignerALineIsCentredOnItsFrame) {
  proxie.design_mode = 0;
  array a;
  // With design mode off the frame itself moves to the middle of the 100 m line, at z = 50, and
  // the offsets become relative to it, so the first light is at -50.
  world.land.lay_line(a, 1.5707964f, 10.0f, 0.0f, 100.0f, 0.0f);
  ASSERT_EQ(a.count, 5);
  EXPECT_NEAR(a.world_position().z, 50.0f, 1e-3f);  // heading pi/2: along +z
  EXPECT_NEAR(a.offset(0).z, -50.0f, 1e-3f);
  EXPECT_EQ(a.line_params[1], 10.0f);
}

TEST_F(draped, RunwayLightsComeTwoARowUpToASpacingOf20AndThreeBeyond) {
  const struct {
    float spacing;
    // Here the length is divided by the spacing without halving: 100 / 20 = 5 rows of 2, and 100 /
    // 30 cut to 3 rows of 3.
    int rows, per_row;
  } cases[] = {{20.0f, 5, 2}, {30.0f, 3, 3}};
  for (const auto& c : cases) {
    array a;
    world.land.lay_runway_lights(a, 0.0f, c.spacing, 0.0f, 100.0f, 0.0f);
    ASSERT_EQ(a.count, c.rows * c.per_row) << c.spacing;
    // Across the line (heading 0 runs along +x): -s/2, (0,) +s/2 on z.
    EXPECT_NEAR(a.offset(0).z, -c.spacing / 2.0f, 1e-3f);
    // Instances are stored row by row, so per_row - 1 is the far end of the first row and per_row
    // starts the second.
    EXPECT_NEAR(a.offset(c.per_row - 1).z, c.spacing / 2.0f, 1e-3f);
    EXPECT_NEAR(a.offset(c.per_row).x, 100.0f / (c.rows - 1), 1e-3f);
  }
}

TEST_F(draped, RoadsHaveThreeColumnsAndARowEveryTenMetresAtLeastThree) {
  // 25 / 10 gives only 2 rows, so the minimum of 3 applies; 100 / 10 gives 10.
  const struct {
    float length;
    int rows;
  } cases[] = {{25.0f, 3}, {100.0f, 10}};
  for (const auto& c : cases) {
    visual v;
    world.land.lay_strip(v, "road.jpg", 0.0f, 8.0f, c.length, 0.0f);
    EXPECT_EQ(v.laid, 2);
    // Three columns make two quads between neighbouring rows, each with six unshared vertices: 3
    // rows give 24 and 10 rows give 108.
    EXPECT_EQ(v.vertex_count, 6 * (c.rows - 1) * 2) << c.length;
    ASSERT_EQ(v.point_count, c.rows);  // the centre line
    EXPECT_NEAR(v.points[c.rows - 1].x, c.length, 1e-3f);
    EXPECT_NEAR(v.points[0].z, 0.0f, 1e-4f);
    EXPECT_FLOAT_EQ(v.builder_params[2], c.length);
  }
}

TEST_F(draped, APatchAtHeadingZeroRunsAlongXWithOneRepeat) {
  visual v;
  world.land.lay_strip(v, "patch.jpg", 0.0f, 10.0f, 100.0f, 0.0f);
  EXPECT_EQ(v.laid, 1);
  const std::vector<visual_vertex> vs = vertices(v);
  ASSERT_FALSE(vs.empty());
  float max_x = 0.0f, max_u = 0.0f, max_z = 0.0f;
  for (const visual_vertex& p : vs) {
    // The maxima start at 0 and the strip runs from the origin towards +x; z is taken by magnitude
    // because the 10 m width lies 5 m to each side.
    max_x = std::max(max_x, p.x);
    max_u = std::max(max_u, p.u);
    max_z = std::max(max_z, std::fabs(p.z));
    EXPECT_FLOAT_EQ(p.ny, 1.0f);
  }
  EXPECT_NEAR(max_x, 100.0f, 1e-3f);
  EXPECT_NEAR(max_z, 5.0f, 1e-3f);
  EXPECT_NEAR(max_u, 1.0f, 1e-5f);
  // The first triangle faces up.
  const vector3 a{vs[0].x, vs[0].y, vs[0].z}, b{vs[1].x, vs[1].y, vs[1].z},
      c{vs[2].x, vs[2].y, vs[2].z};
  EXPECT_GT(platform::math::cross(b - a, c - a).y, 0.0f);
}

TEST_F(draped, ATracksBedStandsAboveTheCentreGroundAndItsEdgesDoNot) {
  visual v;
  world.land.lay_track(v, "track.jpg", 0.0f, 4.0f, 30.0f, 0.0f, 0.5f);
  EXPECT_EQ(v.laid, 3);
  EXPECT_FLOAT_EQ(v.builder_params[4], 0.5f);
  ASSERT_EQ(v.point_count, 3);  // rows of max(3, 30 / 10)
  const std::vector<visual_vertex> vs = vertices(v);
  // Three rows leave two gaps, each filled by four quads across of six vertices, 48 in all.
  ASSERT_EQ(vs.size(), 2u * 4u * 6u);
  for (const visual_vertex& p : vs) {
    // The 4 m bed has its edges at z = -2 and +2. Those vertices stay on the ground at -100, and
    // the ones between are raised by 0.5 to -99.5.
    const bool edge = std::fabs(std::fabs(p.z) - 2.0f) < 1e-3f;
    EXPECT_NEAR(p.y, edge ? -100.0f : -99.5f, 1e-3f) << p.z;
  }
}

}  // namespace
