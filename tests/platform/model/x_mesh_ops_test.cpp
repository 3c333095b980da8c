// Normals and bounds computed on a built mesh.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/model/x_mesh.h"
#include "x_samples.h"

namespace platform::model {
namespace {

// A unit square in the y = 0 plane (two triangles) and a tall thin triangle above it.
x_mesh square_and_spike() {
  x_mesh m;
  for (const math::vector3 p : {math::vector3{0, 0, 0},
                                {0, 0, 1},
                                {1, 0, 1},
                                {1, 0, 0},
                                math::vector3{0, 1, 0},
                                {0, 5, 0},
                                {0, 1, 0.1f}}) {
    x_vertex v;
    v.position = p;
    v.normal = {9.0f, 9.0f, 9.0f};
    m.vertices.push_back(v);
  }
  m.indices = {0, 1, 2, 0, 2, 3, 4, 5, 6};
  m.attributes = {0, 0, 0};
  return m;
}

TEST(XMeshOps, NormalsFollowTheFacesWeightedByArea) {
  x_mesh m = square_and_spike();
  compute_normals(m);
  EXPECT_TRUE(m.has_normals);
  // (B - A) x (C - A) of the clockwise square faces +y.
  for (int i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(m.vertices[i].normal.y, 1.0f) << i;
  }
  const math::vector3 n = m.vertices[5].normal;
  EXPECT_NEAR(std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z), 1.0f, 1e-6f);
  EXPECT_NEAR(std::abs(n.x), 1.0f, 1e-6f);  // the spike lies in the x = 0 plane
}

TEST(XMeshOps, NormalsOfUnusedAndDegenerateVerticesStayZero) {
  x_mesh m = square_and_spike();
  m.indices = {0, 1, 1};  // a degenerate face
  m.attributes = {0};
  compute_normals(m);
  EXPECT_EQ(m.vertices[0].normal.x, 0.0f);
  EXPECT_EQ(m.vertices[0].normal.y, 0.0f);
  EXPECT_EQ(m.vertices[6].normal.z, 0.0f);
}

TEST(XMeshOps, BoxAndSphereHoldEveryVertex) {
  const x_mesh m = square_and_spike();
  math::vector3 lo, hi, center;
  float radius = 0.0f;
  ASSERT_TRUE(compute_bounding_box(m, lo, hi));
  EXPECT_EQ(lo.x, 0.0f);
  EXPECT_EQ(lo.y, 0.0f);
  EXPECT_EQ(hi.y, 5.0f);
  EXPECT_EQ(hi.z, 1.0f);
  ASSERT_TRUE(compute_bounding_sphere(m, center, radius));
  EXPECT_NEAR(center.y, 1.0f, 1e-6f);  // the mean of the positions
  for (const x_vertex& v : m.vertices) {
    const float dx = v.position.x - center.x, dy = v.position.y - center.y,
                dz = v.position.z - center.z;
    EXPECT_LE(std::sqrt(dx * dx + dy * dy + dz * dz), radius + 1e-6f);
  }
  // The spike's tip is the farthest: 4 above the centre at (2/7, 1, 0.3).
  EXPECT_NEAR(radius, std::sqrt(4.0f / 49.0f + 16.0f + 0.09f), 1e-5f);

  x_mesh empty;
  EXPECT_FALSE(compute_bounding_box(empty, lo, hi));
  EXPECT_FALSE(compute_bounding_sphere(empty, center, radius));
  EXPECT_EQ(radius, 0.0f);
}

}  // namespace
}  // namespace platform::model
