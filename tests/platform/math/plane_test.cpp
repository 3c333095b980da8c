// Plane helpers against hand-computed planes and points, with the degenerate inputs: coincident
// or collinear points, a zero normal, lines parallel to the plane.
#include "math_expect.h"

namespace math_test {
namespace {

TEST(plane_from_points, faces_the_side_the_winding_gives) {
  struct row {
    const char* name;
    vector3 a, b, c;
    plane expected;
  };
  const row table[] = {
      {"ground", {0, 0, 0}, {0, 0, 1}, {1, 0, 0}, {0, 1, 0, 0}},
      {"ground reversed", {0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {0, -1, 0, 0}},
      {"raised floor", {0, 3, 0}, {0, 3, 5}, {2, 3, 0}, {0, 1, 0, -3}},
      {"wall facing south", {0, 0, 2}, {0, 1, 2}, {1, 0, 2}, {0, 0, -1, 2}},
      {"slope", {0, 0, 0}, {0, 0, 1}, {1, 1, 0}, {-half_sqrt2, half_sqrt2, 0, 0}},
      // no area: the zero plane
      {"coincident", {1, 2, 3}, {1, 2, 3}, {1, 2, 3}, {0, 0, 0, 0}},
      {"collinear", {0, 0, 0}, {1, 1, 1}, {3, 3, 3}, {0, 0, 0, 0}},
  };
  for (const row& r : table)
    EXPECT_TRUE(near(plane_from_points(r.a, r.b, r.c), r.expected)) << r.name;
}

TEST(plane_normalize, gives_signed_distances) {
  struct row {
    plane in, expected;
    vector3 point;
    float distance;
  };
  const row table[] = {
      {{0, 3, 4, 10}, {0, 0.6f, 0.8f, 2}, {0, 0, 0}, 2},
      {{0, 0, -2, 4}, {0, 0, -1, 2}, {0, 0, 5}, -3},
      {{0, 1, 0, -2}, {0, 1, 0, -2}, {7, 2, 7}, 0},
      // no normal: the zero plane, even with an offset
      {{0, 0, 0, 5}, {0, 0, 0, 0}, {1, 1, 1}, 0},
  };
  for (const row& r : table) {
    const plane p = plane_normalize(r.in);
    EXPECT_TRUE(near(p, r.expected)) << r.in;
    EXPECT_NEAR(plane_dot_coord(p, r.point), r.distance, tolerance) << r.in;
  }
}

TEST(plane_intersect_line, meets_the_infinite_line) {
  const plane ground{0, 1, 0, 0};
  struct row {
    const char* name;
    plane p;
    vector3 from, to;
    bool hit;
    vector3 expected;
  };
  const vector3 untouched{7, 8, 9};
  const row table[] = {
      {"straight down", ground, {0, 1, 0}, {0, -1, 0}, true, {0, 0, 0}},
      {"beyond the end", ground, {0, 2, 0}, {0, 1, 0}, true, {0, 0, 0}},
      {"oblique", ground, {1, 1, 1}, {3, -1, 1}, true, {2, 0, 1}},
      {"raised plane", {0, 2, 0, -4}, {5, 0, 5}, {5, 1, 5}, true, {5, 2, 5}},
      // no single point: false and the output is left alone
      {"parallel", ground, {0, 1, 0}, {1, 1, 0}, false, untouched},
      {"inside the plane", ground, {0, 0, 0}, {1, 0, 0}, false, untouched},
      {"no direction", ground, {0, 1, 0}, {0, 1, 0}, false, untouched},
      {"grazing far away", {0, 1, 0, -1e20f}, {0, 0, 0}, {1, 1e-30f, 0}, false, untouched},
  };
  for (const row& r : table) {
    vector3 out = untouched;
    EXPECT_EQ(plane_intersect_line(out, r.p, r.from, r.to), r.hit) << r.name;
    EXPECT_TRUE(near(out, r.expected)) << r.name;
  }
}

}  // namespace
}  // namespace math_test
