// Matrix helpers against hand-computed matrices: products in row-vector order, the inverse and
// its singular cases, rotations, the view and projection matrices, reflection and shadow.
#include "math_expect.h"

namespace math_test {
namespace {

// Feeds the matrix functions tables of small inputs and compares the results with matrices or
// points worked out by hand, within the shared tolerance unless a test passes its own. Points are
// row vectors multiplied from the left, so a product applies its left factor first and a
// translation sits in the last row. Some tests compare whole matrices, while others push points
// through vec3_transform_coord, which also divides by w. Degenerate inputs sit in the same tables
// as ordinary ones, because their finite results or refusals are part of the expected behaviour.
// The tests share this identity and no changing state.
const matrix identity = matrix_identity();

// Two shears that do not commute expose a swapped multiplication. In shear_x * shear_y the first
// row is (1 + 2*3, 2) = (7, 2), while in shear_y * shear_x the 7 appears in the second row as 3*2
// + 1.
TEST(matrix_multiply, applies_the_left_matrix_first) {
  const matrix shear_x = rows({1, 2, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
  const matrix shear_y = rows({1, 0, 0, 0, 3, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
  struct row {
    matrix a, b, expected;
  };
  // The scaling and translation pairs show the order in the last row: scaling first leaves the
  // move (1, 2, 3) as it is, while moving first scales it to (1*2, 2*3, 3*4) = (2, 6, 12).
  const row table[] = {
      {identity, shear_x, shear_x},
      {shear_x, shear_y, rows({7, 2, 0, 0, 3, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1})},
      {shear_y, shear_x, rows({1, 2, 0, 0, 3, 7, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1})},
      {matrix_translation(1, 2, 3), matrix_translation(4, 5, 6), matrix_translation(5, 7, 9)},
      {matrix_scaling(2, 3, 4), matrix_translation(1, 2, 3),
       rows({2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 1, 2, 3, 1})},
      {matrix_translation(1, 2, 3), matrix_scaling(2, 3, 4),
       rows({2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 2, 6, 12, 1})},
      // move along x, then turn a quarter about z: the origin ends on the y axis
      {matrix_translation(1, 0, 0), matrix_rotation_z(pi / 2),
       rows({0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0, 1})},
  };
  for (const row& r : table) {
    EXPECT_TRUE(near(matrix_multiply(r.a, r.b), r.expected)) << r.a << " * " << r.b;
  }
}

// Each inverse is checked against the table and then by multiplying back to the identity, so a
// wrong table entry and a wrong inverse both show up.
TEST(matrix_inverse, inverts_and_reports_the_determinant) {
  struct row {
    matrix m;
    float determinant;
    matrix expected;
  };
  // The scale-then-move row undoes its steps in reverse: the move (-1, -2, -3) is taken back first
  // and then x is halved, which gives the last row (-0.5, -2, -3). For the projection the lower
  // right block is (1.1, 1; -1.1, 0), so the determinant is 1.1*0 + 1*1.1 = 1.1.
  const row table[] = {
      {identity, 1.0f, identity},
      {matrix_scaling(2, 4, 8), 64.0f, matrix_scaling(0.5f, 0.25f, 0.125f)},
      {matrix_translation(1, 2, 3), 1.0f, matrix_translation(-1, -2, -3)},
      {matrix_rotation_z(pi / 2), 1.0f, matrix_rotation_z(-pi / 2)},
      {matrix_multiply(matrix_scaling(2, 1, 1), matrix_translation(1, 2, 3)), 2.0f,
       rows({0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -0.5f, -2, -3, 1})},
      // every element used, determinant 17
      {rows({1, 2, 0, 1, 0, 1, 3, 0, 2, 0, 1, 1, 1, 1, 1, 2}), 17.0f,
       rows({4 / 17.0f, -1 / 17.0f, 10 / 17.0f, -7 / 17.0f, 9 / 17.0f, 2 / 17.0f, -3 / 17.0f,
             -3 / 17.0f, -3 / 17.0f, 5 / 17.0f, 1 / 17.0f, 1 / 17.0f, -5 / 17.0f, -3 / 17.0f,
             -4 / 17.0f, 13 / 17.0f})},
      // a projection: the w column is not (0, 0, 0, 1)
      {matrix_perspective_fov_lh(pi / 2, 1, 1, 11), 1.1f,
       rows({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, -1 / 1.1f, 0, 0, 1, 1})},
  };
  for (const row& r : table) {
    matrix inverse{};
    float determinant = 0.0f;
    // A fatal assertion, because after a refusal the comparisons below would only report on the
    // zero matrix that `inverse` started as.
    ASSERT_TRUE(matrix_inverse(inverse, r.m, &determinant)) << r.m;
    EXPECT_NEAR(determinant, r.determinant, tolerance) << r.m;
    EXPECT_TRUE(near(inverse, r.expected));
    EXPECT_TRUE(near(matrix_multiply(r.m, inverse), identity));
  }
}

// Passing one object as both input and output catches an inverse that overwrites elements it still
// has to read. The determinant argument is left out here, so it has to stay optional.
TEST(matrix_inverse, works_in_place_and_without_determinant) {
  matrix m = matrix_multiply(matrix_rotation_x(0.3f), matrix_translation(4, -5, 6));
  // The copy is needed because the call replaces m, and the product check needs both the matrix
  // and its inverse.
  const matrix original = m;
  ASSERT_TRUE(matrix_inverse(m, m));
  EXPECT_TRUE(near(matrix_multiply(original, m), identity));
}

// On failure the function returns false and keeps the output matrix, yet it still reports the
// determinant. Callers can therefore tell a zero determinant from one that is merely too small to
// divide by.
TEST(matrix_inverse, fails_on_singular_matrices_and_leaves_the_output) {
  struct row {
    const char* name;
    matrix m;
    float determinant;
  };
  // In the last row the determinant is about 1e-40, which a float can still hold as a subnormal.
  // Its reciprocal, 1e40, exceeds the float maximum of about 3.4e38, so a plain test against zero
  // would let this matrix through.
  const row table[] = {
      {"zero", matrix{}, 0.0f},
      {"flat axis", matrix_scaling(1, 0, 1), 0.0f},
      {"equal rows", rows({1, 2, 3, 0, 1, 2, 3, 0, 0, 0, 1, 0, 5, 6, 7, 1}), 0.0f},
      // a determinant whose reciprocal overflows: refused rather than filled with infinities
      {"vanishing", matrix_scaling(1e-20f, 1e-20f, 1), 1e-20f * 1e-20f},
  };
  const matrix untouched = matrix_translation(7, 8, 9);
  for (const row& r : table) {
    matrix out = untouched;
    // No row expects -1, so a determinant that was never written fails the comparison below.
    float determinant = -1.0f;
    EXPECT_FALSE(matrix_inverse(out, r.m, &determinant)) << r.name;
    EXPECT_EQ(determinant, r.determinant) << r.name;
    // A tolerance of zero demands the exact old values, so even a partial or slightly changed
    // write is caught.
    EXPECT_TRUE(near(out, untouched, 0.0f)) << r.name;
  }
}

// The element at row r and column c is 4r + c, so all sixteen differ and any misplaced one is
// visible. Transposing only moves values, hence the zero tolerance.
TEST(matrix_transpose, swaps_rows_and_columns) {
  const matrix m = rows({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15});
  EXPECT_TRUE(near(matrix_transpose(m),
                   rows({0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15}), 0.0f));
}

TEST(matrix_rotation, turns_points_clockwise_seen_from_the_axis) {
  struct row {
    const char* name;
    matrix m;
    vector3 in, expected;
  };
  // A third of a turn about (1, 1, 1) cycles the axes, x to y, y to z and z to x, so it shows the
  // direction of turning without any roots in the expected values. The axes of length 5 and sqrt 3
  // also show that the axis is normalised first. With the zero axis, cos(pi / 3) = 0.5 halves the
  // point. In the last row pitch takes y to z and yaw then takes z to x.
  const row table[] = {
      {"x", matrix_rotation_x(pi / 2), {0, 1, 0}, {0, 0, 1}},
      {"y", matrix_rotation_y(pi / 2), {0, 0, 1}, {1, 0, 0}},
      {"z", matrix_rotation_z(pi / 2), {1, 0, 0}, {0, 1, 0}},
      {"axis x", matrix_rotation_axis({1, 0, 0}, pi / 2), {0, 1, 0}, {0, 0, 1}},
      {"long axis y", matrix_rotation_axis({0, 5, 0}, pi / 2), {0, 0, 1}, {1, 0, 0}},
      {"diagonal axis", matrix_rotation_axis({1, 1, 1}, 2 * pi / 3), {1, 0, 0}, {0, 1, 0}},
      {"diagonal axis, z", matrix_rotation_axis({1, 1, 1}, 2 * pi / 3), {0, 0, 1}, {1, 0, 0}},
      // a zero axis has no direction: only the cosine terms remain
      {"zero axis", matrix_rotation_axis({0, 0, 0}, pi / 3), {2, 4, 6}, {1, 2, 3}},
      {"yaw", matrix_rotation_yaw_pitch_roll(pi / 2, 0, 0), {0, 0, 1}, {1, 0, 0}},
      {"pitch", matrix_rotation_yaw_pitch_roll(0, pi / 2, 0), {0, 0, 1}, {0, -1, 0}},
      {"roll", matrix_rotation_yaw_pitch_roll(0, 0, pi / 2), {1, 0, 0}, {0, 1, 0}},
      // pitch acts before yaw: x stays on the pitch axis, then yaw turns it to -z
      {"pitch then yaw", matrix_rotation_yaw_pitch_roll(pi / 2, pi / 2, 0), {1, 0, 0}, {0, 0, -1}},
      {"pitch then yaw, up",
       matrix_rotation_yaw_pitch_roll(pi / 2, pi / 2, 0),
       {0, 1, 0},
       {1, 0, 0}},
  };
  for (const row& r : table) {
    EXPECT_TRUE(near(vec3_transform_coord(r.in, r.m), r.expected)) << r.name;
  }
}

// The arguments come as yaw, pitch, roll but are applied in the opposite order, which the
// single-angle rows above cannot show. Here all three angles are non-zero, and some lie beyond a
// quarter turn so that negative cosines take part.
TEST(matrix_rotation_yaw_pitch_roll, is_roll_then_pitch_then_yaw) {
  const float angles[][3] = {{0.3f, -0.7f, 1.1f}, {-2.5f, 1.2f, 0.4f}, {3.0f, -1.5f, -3.0f}};
  for (const auto& a : angles) {
    const matrix expected = matrix_multiply(
        matrix_multiply(matrix_rotation_z(a[2]), matrix_rotation_x(a[1])), matrix_rotation_y(a[0]));
    EXPECT_TRUE(near(matrix_rotation_yaw_pitch_roll(a[0], a[1], a[2]), expected));
  }
}

TEST(matrix_rotation_quaternion, builds_the_rotation_of_the_quaternion) {
  struct row {
    quaternion q;
    matrix expected;
  };
  // A quaternion holds the sine and cosine of half the angle, so a quarter turn has both at
  // half_sqrt2. With w = 0 the turn is a half one, which about z negates x and y.
  const row table[] = {
      {{0, 0, 0, 1}, identity},
      {{half_sqrt2, 0, 0, half_sqrt2}, matrix_rotation_x(pi / 2)},
      {{0, 0, 1, 0}, matrix_scaling(-1, -1, 1)},
      {{0.5f, 0.5f, -0.5f, 0.5f},
       matrix_multiply(matrix_rotation_x(pi / 2), matrix_rotation_y(pi / 2))},
      // zero quaternion: nothing to rotate by, the identity comes out
      {{0, 0, 0, 0}, identity},
  };
  for (const row& r : table) EXPECT_TRUE(near(matrix_rotation_quaternion(r.q), r.expected)) << r.q;
}

TEST(matrix_look_at_lh, puts_the_eye_at_the_origin_looking_along_z) {
  struct row {
    const char* name;
    vector3 eye, at, up;
    matrix expected;
  };
  // The camera axes fill the columns and the last row holds minus the eye's projection on them.
  // From the east the view axis is (-1, 0, 0) and the right axis, up cross view, is (0, 0, 1); the
  // eye (5, 0, 0) gives -(5 * -1) = 5 for z. With up along the view that cross product vanishes,
  // so the first two columns are zero while the view column and its 5 remain.
  const row table[] = {
      {"from the south", {0, 0, -5}, {0, 0, 0}, {0, 1, 0}, matrix_translation(0, 0, 5)},
      {"from the east",
       {5, 0, 0},
       {0, 0, 0},
       {0, 1, 0},
       rows({0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 5, 1})},
      {"long up from the south", {0, 0, -5}, {0, 0, 1}, {0, 3, 0}, matrix_translation(0, 0, 5)},
      // degenerate: no view direction, or up along it; the missing axes are zero, not NaN
      {"eye at target", {1, 2, 3}, {1, 2, 3}, {0, 1, 0}, matrix_scaling(0, 0, 0)},
      {"up along view",
       {0, -5, 0},
       {0, 0, 0},
       {0, 1, 0},
       rows({0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 5, 1})},
  };
  for (const row& r : table) {
    EXPECT_TRUE(near(matrix_look_at_lh(r.eye, r.at, r.up), r.expected)) << r.name;
  }
}

TEST(projection, matches_hand_computed_matrices) {
  const float cot_30 = 1.7320508f;  // 1 / tan(pi / 6)
  struct row {
    const char* name;
    matrix m, expected;
  };
  // In the perspective rows y is scaled by cot(fov / 2) and x by that over the aspect, so 90
  // degrees with aspect 2 gives 1 and 0.5. Depth uses far / (far - near) = 11 / 10 and minus near
  // times that. Off centre, x moves by -(3 + -1) / (3 - -1) = -0.5. The vanishing width is not
  // zero, but 2 / 1e-39 overflows a float, so its term has to become 0 as well.
  const row table[] = {
      {"perspective 90 degrees, aspect 2", matrix_perspective_fov_lh(pi / 2, 2, 1, 11),
       rows({0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1.1f, 1, 0, 0, -1.1f, 0})},
      {"perspective 60 degrees", matrix_perspective_fov_lh(pi / 3, 1, 0.5f, 100),
       rows({cot_30, 0, 0, 0, 0, cot_30, 0, 0, 0, 0, 100 / 99.5f, 1, 0, 0, -50 / 99.5f, 0})},
      {"ortho", matrix_ortho_lh(4, 2, 1, 5),
       rows({0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0.25f, 0, 0, 0, -0.25f, 1})},
      {"ortho off centre", matrix_ortho_off_center_lh(-1, 3, -2, 2, 1, 5),
       rows({0.5f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 0.25f, 0, -0.5f, 0, -0.25f, 1})},
      // degenerate parameters: the terms they would divide are 0
      {"zero field of view", matrix_perspective_fov_lh(0, 1, 1, 10),
       rows({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 10 / 9.0f, 1, 0, 0, -10 / 9.0f, 0})},
      {"zero aspect", matrix_perspective_fov_lh(pi / 2, 0, 1, 10),
       rows({0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 10 / 9.0f, 1, 0, 0, -10 / 9.0f, 0})},
      {"zero depth range", matrix_perspective_fov_lh(pi / 2, 1, 5, 5),
       rows({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0})},
      {"empty ortho", matrix_ortho_lh(0, 0, 1, 1), matrix_scaling(0, 0, 0)},
      {"vanishing width", matrix_ortho_lh(1e-39f, 2, 0, 1), matrix_scaling(0, 1, 1)},
      {"empty ortho off centre", matrix_ortho_off_center_lh(1, 1, 2, 2, 3, 3),
       matrix_scaling(0, 0, 0)},
  };
  for (const row& r : table) EXPECT_TRUE(near(r.m, r.expected)) << r.name;
}

// Complements the element tables by checking what the matrices are for: after the division by w,
// the near plane lands on depth 0 and the far plane on 1. The points lie off the axis, so x and y
// must not leak into the depth.
TEST(projection, maps_near_and_far_to_depth_zero_and_one) {
  struct row {
    const char* name;
    matrix m;
    float near_z, far_z;
  };
  const row table[] = {
      {"perspective", matrix_perspective_fov_lh(1.0f, 1.5f, 0.25f, 20000), 0.25f, 20000},
      {"ortho", matrix_ortho_lh(3, 1, 0.01f, 100), 0.01f, 100},
      {"ortho off centre", matrix_ortho_off_center_lh(-5, -1, 2, 4, 10, 30), 10, 30},
  };
  for (const row& r : table) {
    EXPECT_NEAR(vec3_transform_coord({0.1f, 0.1f, r.near_z}, r.m).z, 0.0f, 1e-4f) << r.name;
    EXPECT_NEAR(vec3_transform_coord({0.1f, 0.1f, r.far_z}, r.m).z, 1.0f, 1e-4f) << r.name;
  }
}

TEST(matrix_reflect, mirrors_in_the_normalised_plane) {
  struct row {
    plane p;
    matrix expected;
  };
  // Mirroring in y = 2 sends y to 4 - y, hence the -1 on the diagonal and the 4 in the last row.
  // The plane (0, 2, 0, -4) describes the same surface and must give the same matrix, which fails
  // if the normal is used unnormalised.
  const row table[] = {
      {{0, 1, 0, 0}, matrix_scaling(1, -1, 1)},
      {{1, 0, 0, 0}, matrix_scaling(-1, 1, 1)},
      // y = 2, once with a unit and once with a longer normal
      {{0, 1, 0, -2}, rows({1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1, 0, 0, 4, 0, 1})},
      {{0, 2, 0, -4}, rows({1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1, 0, 0, 4, 0, 1})},
      // the plane x = -y swaps x with -y
      {{1, 1, 0, 0}, rows({0, -1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1})},
      // no normal: nothing to mirror in
      {{0, 0, 0, 3}, identity},
  };
  for (const row& r : table) EXPECT_TRUE(near(matrix_reflect(r.p), r.expected)) << r.p;
}

TEST(matrix_shadow, flattens_points_onto_the_plane_away_from_the_light) {
  const plane ground{0, 1, 0, 0};
  struct row {
    const char* name;
    vector4 light;
    plane p;
    vector3 in, expected;
  };
  // A light with w = 0 is a direction towards the light, and one with w = 1 is a position. The low
  // sun moves (0, 2, 0) back by twice (1, 1, 0) to (-2, 0, 0). The lamp's ray from (0, 10, 0)
  // through (1, 5, 0) needs twice that distance to reach the ground, at (2, 0, 0).
  const row table[] = {
      {"sun overhead", {0, 1, 0, 0}, ground, {3, 5, 7}, {3, 0, 7}},
      {"low sun in the east", {1, 1, 0, 0}, ground, {0, 2, 0}, {-2, 0, 0}},
      {"lamp at 10 m", {0, 10, 0, 1}, ground, {1, 5, 0}, {2, 0, 0}},
      {"lamp, point on the ground", {0, 10, 0, 1}, ground, {4, 0, -3}, {4, 0, -3}},
      {"sun overhead, deck at 1 m", {0, 1, 0, 0}, {0, 2, 0, -2}, {3, 5, 7}, {3, 1, 7}},
  };
  for (const row& r : table) {
    EXPECT_TRUE(near(vec3_transform_coord(r.in, matrix_shadow(r.light, r.p)), r.expected))
        << r.name;
  }
  // The division by w in the loop hides any common factor in the matrix, so this compares the
  // elements themselves and fixes their scale.
  EXPECT_TRUE(near(matrix_shadow({0, 1, 0, 0}, ground), matrix_scaling(1, 0, 1)));
}

}  // namespace
}  // namespace math_test
