// Quaternion helpers against hand-computed values and against the matrix rotations they must
// agree with: products, normalising, slerp, and conversion from matrices and angles.
#include "math_expect.h"

namespace math_test {
namespace {

// Checks the quaternion functions against hand-computed values and, for products, matrix
// conversion and angles, against the matrix functions, so that both ways of expressing a rotation
// keep the same order and direction. The quarter turns defined here are shared by the tests; their
// angle is halved, so sine and cosine of pi / 4 are both half_sqrt2. Results whose sign is fixed
// are compared directly, while those recovered from a matrix go through same_rotation, which
// accepts either sign.
const quaternion unit{0, 0, 0, 1};
const quaternion quarter_x{half_sqrt2, 0, 0, half_sqrt2};
const quaternion quarter_y{0, half_sqrt2, 0, half_sqrt2};
const quaternion quarter_z{0, 0, half_sqrt2, half_sqrt2};

quaternion negated(const quaternion& q) {
  return {-q.x, -q.y, -q.z, -q.w};
}

// q and -q are the same rotation.
::testing::AssertionResult same_rotation(const quaternion& actual, const quaternion& expected) {
  // The sign has to flip in all four components at once; comparing absolute values would also
  // accept the inverse rotation.
  if (near(actual, expected) || near(actual, negated(expected))) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << actual << " is not the rotation " << expected;
}

TEST(quaternion_multiply, composes_the_first_rotation_then_the_second) {
  struct row {
    quaternion a, b, expected;
  };
  // The two products of quarter_x and quarter_y differ only in the sign of z, so that component
  // alone reveals swapped operands.
  const row table[] = {
      {unit, quarter_x, quarter_x},
      {quarter_x, unit, quarter_x},
      {quarter_x, quarter_y, {0.5f, 0.5f, -0.5f, 0.5f}},
      {quarter_y, quarter_x, {0.5f, 0.5f, 0.5f, 0.5f}},
      {quarter_y, quarter_z, {-0.5f, 0.5f, 0.5f, 0.5f}},
      {quarter_z, quaternion_conjugate(quarter_z), unit},
  };
  for (const row& r : table) {
    const quaternion q = quaternion_multiply(r.a, r.b);
    EXPECT_TRUE(near(q, r.expected)) << r.a << " then " << r.b;
    // Ties the product to matrix_multiply: converting the product must equal multiplying the
    // converted factors in the same order. If one side changed its order, code that mixes
    // quaternions and matrices would turn things the wrong way.
    EXPECT_TRUE(
        near(matrix_rotation_quaternion(q),
             matrix_multiply(matrix_rotation_quaternion(r.a), matrix_rotation_quaternion(r.b))));
  }
}

TEST(quaternion_normalize, scales_to_unit_length_and_keeps_zero) {
  struct row {
    quaternion in, expected;
  };
  // The third row has length sqrt(9 + 16) = 5. The zero quaternion has no length to divide by and
  // must come back as zero, not NaN.
  const row table[] = {
      {{0, 0, 0, 2}, unit},
      {{1, 1, 1, 1}, {0.5f, 0.5f, 0.5f, 0.5f}},
      {{0, -3, 0, 4}, {0, -0.6f, 0, 0.8f}},
      {{0, 0, 0, 0}, {0, 0, 0, 0}},
  };
  for (const row& r : table) EXPECT_TRUE(near(quaternion_normalize(r.in), r.expected)) << r.in;
}

TEST(quaternion_slerp, follows_the_shorter_arc) {
  const float s = 0.38268343f, c = 0.92387953f;  // sin and cos of pi / 8
  struct row {
    const char* name;
    quaternion a, b;
    float t;
    quaternion expected;
  };
  // Half of a quarter turn is pi / 4, stored with its half angle pi / 8, hence s and c. The
  // negated target has a negative dot product with the start, so it must be flipped first or the
  // path would take the long way round. For unit and its negation at 0.5, a plain mix would cancel
  // to zero, while the flip yields unit.
  const row table[] = {
      {"start", unit, quarter_z, 0, unit},
      {"end", unit, quarter_z, 1, quarter_z},
      {"halfway", unit, quarter_z, 0.5f, {0, 0, s, c}},
      {"halfway to the same rotation negated", unit, negated(quarter_z), 0.5f, {0, 0, s, c}},
      {"halfway to a half turn", unit, {0, 0, 1, 0}, 0.5f, quarter_z},
      {"a quarter of a quarter turn", unit, quarter_x, 0.25f, {0.19509032f, 0, 0, 0.98078528f}},
      // equal or opposite rotations: the linear form, no division by sin 0
      {"equal", quarter_y, quarter_y, 0.3f, quarter_y},
      {"opposite signs", unit, negated(unit), 0.5f, unit},
      {"zero quaternions", {0, 0, 0, 0}, {0, 0, 0, 0}, 0.5f, {0, 0, 0, 0}},
  };
  for (const row& r : table) {
    // Compared with near, not same_rotation, so the result must also keep the sign of the first
    // quaternion.
    EXPECT_TRUE(near(quaternion_slerp(r.a, r.b, r.t), r.expected)) << r.name;
  }
}

TEST(quaternion_rotation_matrix, recovers_the_rotation) {
  struct row {
    const char* name;
    matrix m;
    quaternion expected;
  };
  // The half turns take each of the branches that do not start from the trace.
  const float small = 0.40824829f, big = 0.81649658f;  // 1 / sqrt 6, 2 / sqrt 6
  // A half turn has trace 1 + 2 cos(pi) = -1, which makes w zero and rules out dividing by it; the
  // largest diagonal element has to supply the start instead. The axis (2, 1, 1) has length sqrt
  // 6, so x = 2 / sqrt 6 dominates, and the next two rows do the same for y and z.
  const row table[] = {
      {"identity", matrix_identity(), unit},
      {"quarter about x", matrix_rotation_x(pi / 2), quarter_x},
      {"quarter about y, negative", matrix_rotation_y(-pi / 2), quaternion_conjugate(quarter_y)},
      {"half about x", matrix_rotation_x(pi), {1, 0, 0, 0}},
      {"half about y", matrix_rotation_y(pi), {0, 1, 0, 0}},
      {"half about z", matrix_rotation_z(pi), {0, 0, 1, 0}},
      {"half about (2, 1, 1)", matrix_rotation_axis({2, 1, 1}, pi), {big, small, small, 0}},
      {"half about (1, 2, 1)", matrix_rotation_axis({1, 2, 1}, pi), {small, big, small, 0}},
      {"half about (1, 1, 2)", matrix_rotation_axis({1, 1, 2}, pi), {small, small, big, 0}},
  };
  for (const row& r : table) {
    EXPECT_TRUE(same_rotation(quaternion_rotation_matrix(r.m), r.expected)) << r.name;
  }
  // Not a rotation at all: a finite answer still.
  EXPECT_TRUE(all_finite(quaternion_rotation_matrix(matrix{})));
}

TEST(quaternion_rotation_yaw_pitch_roll, agrees_with_the_matrix) {
  struct row {
    float yaw, pitch, roll;
  };
  const row table[] = {
      {0, 0, 0},           {pi / 2, 0, 0},      {0, pi / 2, 0},
      {0.3f, -0.7f, 1.1f}, {-2.5f, 1.2f, 0.4f}, {3.0f, -1.5f, -3.0f},
  };
  for (const row& r : table) {
    const quaternion q = quaternion_rotation_yaw_pitch_roll(r.yaw, r.pitch, r.roll);
    const matrix m = matrix_rotation_yaw_pitch_roll(r.yaw, r.pitch, r.roll);
    // Comparing matrices ignores the quaternion's sign, so this checks the rotation alone.
    EXPECT_TRUE(near(matrix_rotation_quaternion(q), m))
        << r.yaw << ", " << r.pitch << ", " << r.roll;
    // The way back may return either sign, which is why same_rotation is used here.
    EXPECT_TRUE(same_rotation(quaternion_rotation_matrix(m), q));
  }
  // Fixes the sign too: for these angles the components must come out positive.
  EXPECT_TRUE(near(quaternion_rotation_yaw_pitch_roll(pi / 2, 0, 0), quarter_y));
  EXPECT_TRUE(near(quaternion_rotation_yaw_pitch_roll(0, 0, pi / 2), quarter_z));
}

}  // namespace
}  // namespace math_test
