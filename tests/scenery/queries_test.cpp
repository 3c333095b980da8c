// The land's answers about the ground on a loaded scenery: heights on and off the grid and its
// textures, the footprint mask, normals, geographic conversions through the moving origin, the
// proximity tests around the camera, and the answers without a scenery.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/math/math.h"
#include "scene/scene.h"
#include "scene/scene_proxie.h"
#include "scenery_fixture.h"

namespace {

using namespace scenery_test;
using platform::math::vector3;

// An 8 x 8 grid at the equator (rows of 138.9 m, no stretch): the plane 100 + 3 c + 2 r with the
// sample (3, 4) 30 m higher. Columns 0 and 7 hold the default depth. Texture index (r + c) % 3.
class Queries : public land_device_test {
 protected:
  void SetUp() override {
    land_device_test::SetUp();
    grid_spec g;
    g.title = "queries_has_depth";
    std::vector<std::int16_t> samples = plane(8, 8, 100, 3, 2);
    samples[3 * 8 + 4] += 30;
    std::vector<std::uint8_t> textures(64);
    for (int r = 0; r < 8; ++r)
      for (int c = 0; c < 8; ++c) textures[r * 8 + c] = static_cast<std::uint8_t>((r + c) % 3);
    write_scenery("q", g, samples, textures);
    world.land.load("q");
    ASSERT_EQ(proxie.scenery_loaded, 1);
    s = world.land.spacing;
  }
  float height(float u, float v) {
    float h = 0.0f;
    world.land.height_at(u * s, v * s, h);
    return h;
  }
  float height_on(float u, float v, std::uint32_t mask) {
    float h = 0.0f;
    world.land.height_on_textures(u * s, v * s, mask, h);
    return h;
  }
  static void expect_near(const vector3& a, const vector3& b, const char* what) {
    EXPECT_NEAR(a.x, b.x, 1e-5f) << what;
    EXPECT_NEAR(a.y, b.y, 1e-5f) << what;
    EXPECT_NEAR(a.z, b.z, 1e-5f) << what;
  }
  float s = 0.0f;
};

TEST_F(Queries, HeightsComeFromTheCellsTrianglesLessTheVerticalOffset) {
  ASSERT_EQ(3.5f * s / s, 3.5f);
  EXPECT_FLOAT_EQ(height(3.5f, 2.5f), 113.0f + (148.0f - 113.0f) * 0.5f);  // the diagonal
  EXPECT_FLOAT_EQ(height(2.25f, 5.5f), 100.0f + 3 * 2.25f + 2 * 5.5f);
  proxie.origin_offset[1] = 1000.0f;
  EXPECT_FLOAT_EQ(height(2.25f, 5.5f), 100.0f + 3 * 2.25f + 2 * 5.5f - 1000.0f);
  proxie.origin_offset[1] = 0.0f;

  // The west edge lies inside for the plain height, outside for the textured one; the
  // column before the last is inside for both.
  const float d = static_cast<float>(static_cast<int>(proxie.outside_height));
  EXPECT_FLOAT_EQ(height(0.0f, 4.5f), d);
  EXPECT_FLOAT_EQ(height_on(0.0f, 4.5f, 0xFFFF), -1e6f);
  EXPECT_FLOAT_EQ(height(6.0f, 4.25f), 100.0f + 3 * 6 + 2 * 4.25f);
  EXPECT_FLOAT_EQ(height_on(6.0f, 4.25f, 0xFFFF), 100.0f + 3 * 6 + 2 * 4.25f);
  EXPECT_FLOAT_EQ(height(-0.1f, 4.5f), proxie.outside_height);
  EXPECT_FLOAT_EQ(height(6.1f, 6.1f), proxie.outside_height);
}

TEST_F(Queries, TexturedHeightsNeedTheCellsBitAndAClearFootprint) {
  // Cell (5, 2) has index 1.
  EXPECT_FLOAT_EQ(height_on(2.5f, 5.5f, 1u << 1), 100.0f + 3 * 2.5f + 2 * 5.5f);
  EXPECT_FLOAT_EQ(height_on(2.5f, 5.5f, ~(1u << 1)), -1e6f);

  // A locked footprint of 2 m cells around the point, row 0 north: the point's own cell set.
  std::vector<std::uint32_t> footprint(512 * 512, 0);
  world.land.footprint_bits = reinterpret_cast<const std::uint8_t*>(footprint.data());
  world.land.footprint_pitch = 512 * 4;
  world.land.footprint_centre_x = 2.5f * s + 10.0f;  // the point 10 m west, 4 m north
  world.land.footprint_centre_z = 5.5f * s - 4.0f;
  const int column = static_cast<int>((512.5f - 10.0f) / 2.0f);
  const int row = static_cast<int>((512.5f - 4.0f) / 2.0f);
  EXPECT_FLOAT_EQ(height_on(2.5f, 5.5f, 2u), 100.0f + 3 * 2.5f + 2 * 5.5f);
  footprint[row * 512 + column] = 0xFF000000u;
  EXPECT_FLOAT_EQ(height_on(2.5f, 5.5f, 2u), -1e6f);
  world.land.footprint_centre_x += 2000.0f;  // the point outside the map
  EXPECT_FLOAT_EQ(height_on(2.5f, 5.5f, 2u), -1e6f);
  world.land.footprint_bits = nullptr;
}

TEST_F(Queries, NormalsFollowTheSlopeAndTheDiagonalTakesTheSecondTriangle) {
  const vector3 plane_normal = platform::math::vec3_normalize({-3.0f, s, -2.0f});
  vector3 n;
  world.land.normal_at(2.3f * s, 4.6f * s, n);
  expect_near(n, plane_normal, "face");
  float h = 0.0f;
  world.land.height_normal_at(2.3f * s, 4.6f * s, h, n);
  expect_near(n, plane_normal, "smooth");
  EXPECT_FLOAT_EQ(h, 100.0f + 3 * 2.3f + 2 * 4.6f);

  // On the diagonal of cell (2, 3): the triangle of (2, 4), whose far corner is the raised one.
  world.land.normal_at(3.5f * s, 2.5f * s, n);
  expect_near(n, platform::math::vec3_normalize({-3.0f, s, -32.0f}), "diagonal");

  // Bounds: the smooth normal needs a sample before and two after.
  world.land.height_normal_at(0.5f * s, 3.0f * s, h, n);
  expect_near(n, {0.0f, 1.0f, 0.0f}, "smooth outside");
  EXPECT_FLOAT_EQ(h, proxie.outside_height);
  world.land.normal_at(0.5f * s, 3.0f * s, n);
  expect_near(n, {0.0f, 1.0f, 0.0f}, "face outside");
}

TEST_F(Queries, GeographicPositionsRoundTripThroughOriginShifts) {
  const float points[][2] = {{0.0f, 0.0f}, {123.4f, -56.7f}, {-900.5f, 700.25f}};
  double lon0 = 0.0, lat0 = 0.0;
  world.land.local_to_geo(points[1][0], points[1][1], lon0, lat0);
  EXPECT_NEAR(lat0, 0.01 * -56.7 / (8 * s), 1e-9);
  for (int shift = 0; shift <= 5; ++shift) {
    for (const auto& p : points) {
      double lon = 0.0, lat = 0.0;
      world.land.local_to_geo(p[0], p[1], lon, lat);
      float x = 0.0f, z = 0.0f;
      world.land.geo_to_local(lon, lat, x, z);
      EXPECT_NEAR(x, p[0], 1e-4f) << shift;
      EXPECT_NEAR(z, p[1], 1e-4f) << shift;
    }
    // The place stays where it was while the world moves under it.
    double lon = 0.0, lat = 0.0;
    world.land.local_to_geo(points[1][0] - 1000.0f * shift, points[1][1] + 2000.0f * shift, lon,
                            lat);
    EXPECT_NEAR(lon, lon0, 1e-8) << shift;  // a millimetre
    EXPECT_NEAR(lat, lat0, 1e-8) << shift;
    proxie.shift_world_origin(1000.0f, 0.0f, -2000.0f);
  }
}

TEST_F(Queries, WaterAndTexturesNearTheCamera) {
  world.camera.publish();
  const auto at = [&](float u, float v) { world.camera.set_position(u * s, 500.0f, v * s); };
  at(3.5f, 3.5f);
  EXPECT_FALSE(world.land.water_near(10.0f));  // every sample of the window above sea level
  EXPECT_TRUE(world.land.texture_near(1u << 2, 10.0f));
  EXPECT_FALSE(world.land.texture_near(1u << 5, 10.0f));
  std::string tile;
  world.land.current_tile_list(tile);
  EXPECT_EQ(tile, "ground.txt");  // cell (3, 3): index 0, the one rule's texture
  proxie.tide_alt = 111.0f;       // the window's lowest sample, (2, 2), lies at 110 m
  EXPECT_TRUE(world.land.water_near(10.0f));
  proxie.tide_alt = 0.0f;

  at(1.5f, 3.5f);  // within one cell of the west edge
  EXPECT_TRUE(world.land.water_near(10.0f));
  EXPECT_FALSE(world.land.texture_near(0xFFFF, 10.0f));
  world.land.current_tile_list(tile);
  EXPECT_TRUE(tile.empty());  // cell (3, 1): index 1, beyond the one rule
}

TEST_F(Queries, WithoutAScenerySeaFloorEverywhere) {
  world.land.reset();
  proxie.origin_offset[1] = 500.0f;
  float h = 0.0f;
  vector3 n{1.0f, 0.0f, 0.0f};
  world.land.height_at(100.0f, 100.0f, h);
  EXPECT_EQ(h, proxie.outside_height - 500.0f);
  world.land.height_normal_at(100.0f, 100.0f, h, n);
  EXPECT_EQ(h, proxie.outside_height - 500.0f);
  expect_near(n, {0.0f, 1.0f, 0.0f}, "smooth");
  world.land.normal_at(100.0f, 100.0f, n);
  expect_near(n, {0.0f, 1.0f, 0.0f}, "face");
  world.land.height_on_textures(100.0f, 100.0f, 0xFFFF, h);
  EXPECT_EQ(h, -1e6f);
  EXPECT_TRUE(world.land.water_near(50.0f));
  EXPECT_FALSE(world.land.texture_near(0xFFFF, 50.0f));
  std::string tile = "x";
  world.land.current_tile_list(tile);
  EXPECT_TRUE(tile.empty());
}

}  // namespace
