// Vector helpers: normalising, cross products, interpolation, the three point transforms and
// the bounding box of a vertex buffer, against hand-computed values.
#include <cstdint>
#include <cstring>
#include <vector>

#include "math_expect.h"

namespace math_test {
namespace {

TEST(vec3_normalize, gives_unit_vectors_and_keeps_zero) {
  struct row {
    vector3 in, expected;
    float length;
  };
  const row table[] = {
      {{3.0f, 0.0f, 4.0f}, {0.6f, 0.0f, 0.8f}, 5.0f},
      {{0.0f, -2.0f, 0.0f}, {0.0f, -1.0f, 0.0f}, 2.0f},
      {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, 0.0f},
      // the squared length underflows to 0: still the zero vector, not an infinity
      {{1e-30f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, 0.0f},
  };
  for (const row& r : table) {
    EXPECT_TRUE(near(vec3_normalize(r.in), r.expected)) << r.in;
    EXPECT_NEAR(length(r.in), r.length, tolerance) << r.in;
  }
}

TEST(cross, is_left_handed_and_anticommutative) {
  struct row {
    vector3 a, b, expected;
  };
  const row table[] = {
      {{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}},
      {{0.0f, 1.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, -1.0f}},
      {{1.0f, 2.0f, 3.0f}, {4.0f, 5.0f, 6.0f}, {-3.0f, 6.0f, -3.0f}},
      {{1.0f, 2.0f, 3.0f}, {2.0f, 4.0f, 6.0f}, {0.0f, 0.0f, 0.0f}},
  };
  for (const row& r : table) {
    EXPECT_TRUE(near(cross(r.a, r.b), r.expected)) << r.a << " x " << r.b;
    EXPECT_NEAR(dot(cross(r.a, r.b), r.a), 0.0f, tolerance);
  }
}

TEST(lerp, runs_from_a_to_b_and_beyond) {
  const vector3 a{1.0f, 2.0f, 3.0f};
  const vector3 b{5.0f, -2.0f, 3.0f};
  struct row {
    float s;
    vector3 expected;
  };
  const row table[] = {
      {0.0f, a},
      {1.0f, b},
      {0.25f, {2.0f, 1.0f, 3.0f}},
      {2.0f, {9.0f, -6.0f, 3.0f}},
  };
  for (const row& r : table) EXPECT_TRUE(near(lerp(a, b, r.s), r.expected)) << r.s;
}

TEST(vec3_transform, maps_points_directions_and_projected_points) {
  // Scale, then move: the direction ignores the move; the projection divides by w.
  const matrix scale_move =
      matrix_multiply(matrix_scaling(2.0f, 3.0f, 4.0f), matrix_translation(1.0f, 2.0f, 3.0f));
  const matrix projection = matrix_perspective_fov_lh(pi / 2.0f, 1.0f, 1.0f, 11.0f);
  struct row {
    const matrix* m;
    vector3 in;
    vector4 transformed;
    vector3 coord, normal;
  };
  const row table[] = {
      {&scale_move, {0.0f, 0.0f, 0.0f}, {1.0f, 2.0f, 3.0f, 1.0f}, {1.0f, 2.0f, 3.0f}, {}},
      {&scale_move,
       {1.0f, 1.0f, 1.0f},
       {3.0f, 5.0f, 7.0f, 1.0f},
       {3.0f, 5.0f, 7.0f},
       {2.0f, 3.0f, 4.0f}},
      {&projection,
       {0.0f, 0.0f, 1.0f},
       {0.0f, 0.0f, 0.0f, 1.0f},
       {0.0f, 0.0f, 0.0f},
       {0.0f, 0.0f, 1.1f}},
      {&projection,
       {1.0f, 1.0f, 11.0f},
       {1.0f, 1.0f, 11.0f, 11.0f},
       {1.0f / 11.0f, 1.0f / 11.0f, 1.0f},
       {1.0f, 1.0f, 12.1f}},
      // on the eye's plane w = 0: the projected point is defined as zero
      {&projection, {1.0f, 1.0f, 0.0f}, {1.0f, 1.0f, -1.1f, 0.0f}, {}, {1.0f, 1.0f, 0.0f}},
  };
  for (const row& r : table) {
    EXPECT_TRUE(near(vec3_transform(r.in, *r.m), r.transformed)) << r.in;
    EXPECT_TRUE(near(vec3_transform_coord(r.in, *r.m), r.coord)) << r.in;
    EXPECT_TRUE(near(vec3_transform_normal(r.in, *r.m), r.normal)) << r.in;
  }
}

TEST(compute_bounding_box, spans_the_positions_of_whole_vertices) {
  // 20-byte vertices (position, colour, one float) starting at an odd address.
  struct vertex {
    float x, y, z;
    std::uint32_t colour;
    float u;
  };
  const vertex vertices[] = {{1.0f, -2.0f, 3.0f, 0xffffffffu, 9.0f},
                             {-4.0f, 5.0f, 0.5f, 0u, -9.0f},
                             {2.0f, 0.0f, -6.0f, 0u, 99.0f}};
  std::vector<unsigned char> buffer(1 + sizeof vertices + 7);  // 7 trailing bytes: no vertex
  std::memcpy(buffer.data() + 1, vertices, sizeof vertices);
  vector3 lo{}, hi{};
  ASSERT_TRUE(compute_bounding_box(buffer.data() + 1, buffer.size() - 1, sizeof(vertex), lo, hi));
  EXPECT_TRUE(near(lo, {-4.0f, -2.0f, -6.0f}));
  EXPECT_TRUE(near(hi, {2.0f, 5.0f, 3.0f}));

  ASSERT_TRUE(compute_bounding_box(vertices, sizeof(vertex), sizeof(vertex), lo, hi));
  EXPECT_TRUE(near(lo, {1.0f, -2.0f, 3.0f}));
  EXPECT_TRUE(near(hi, lo));
}

TEST(compute_bounding_box, refuses_buffers_without_a_whole_vertex) {
  const float data[4] = {1.0f, 2.0f, 3.0f, 4.0f};
  struct row {
    const void* data;
    std::size_t size, stride;
  };
  const row table[] = {
      {nullptr, 16, 16},  // no buffer
      {data, 0, 12},      // empty
      {data, 12, 16},     // shorter than one vertex
      {data, 16, 8},      // a vertex too short for a position
      {data, 16, 0},
  };
  for (const row& r : table) {
    vector3 lo{7.0f, 7.0f, 7.0f}, hi{8.0f, 8.0f, 8.0f};
    EXPECT_FALSE(compute_bounding_box(r.data, r.size, r.stride, lo, hi))
        << r.size << " bytes, stride " << r.stride;
    EXPECT_TRUE(near(lo, {7.0f, 7.0f, 7.0f}));
    EXPECT_TRUE(near(hi, {8.0f, 8.0f, 8.0f}));
  }
}

}  // namespace
}  // namespace math_test
