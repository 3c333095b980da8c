// Vector, matrix, quaternion and plane operations with the Direct3D conventions (math.h).
// Each guards its divisions so that degenerate input gives the documented finite result.
#include "platform/math/math.h"

#include <cmath>
#include <cstring>

namespace platform::math {

namespace {

// n / d, or 0 where the quotient would not be finite (a zero or vanishing divisor).
float ratio(float n, float d) {
  // Testing the quotient instead of the divisor also catches overflow and 0 / 0: 1 / 1e-40 exceeds
  // the float range and gives 0, although the divisor is not zero.
  const float r = n / d;
  return std::isfinite(r) ? r : 0.0f;
}

}  // namespace

float length(const vector3& v) {
  return std::sqrt(dot(v, v));
}

// The exact test against zero is enough: the smallest nonzero sum of squares has a root near
// 4e-23, whose reciprocal is still finite. Components so small that their squares vanish, such as
// 1e-23, count as zero length.
vector3 vec3_normalize(const vector3& v) {
  const float n = length(v);
  return n == 0.0f ? vector3{} : v * (1.0f / n);
}

// The vector is a row (x, y, z, 1) on the left of the matrix, so row 3 is added as the
// translation. The result is not divided by w.
vector4 vec3_transform(const vector3& v, const matrix& m) {
  const auto& r = m.m;
  return {v.x * r[0][0] + v.y * r[1][0] + v.z * r[2][0] + r[3][0],
          v.x * r[0][1] + v.y * r[1][1] + v.z * r[2][1] + r[3][1],
          v.x * r[0][2] + v.y * r[1][2] + v.z * r[2][2] + r[3][2],
          v.x * r[0][3] + v.y * r[1][3] + v.z * r[2][3] + r[3][3]};
}

// Divides by w to return from homogeneous coordinates, as a perspective matrix needs; a point with
// w = 0 has no finite image and gives the origin.
vector3 vec3_transform_coord(const vector3& v, const matrix& m) {
  const vector4 h = vec3_transform(v, m);
  if (h.w == 0.0f) return {};
  const float s = 1.0f / h.w;
  return {h.x * s, h.y * s, h.z * s};
}

// Treats v as having w = 0: row 3 is left out, so translation does not move a direction. Any scale
// in the matrix stays in the result, which is not normalized again.
vector3 vec3_transform_normal(const vector3& v, const matrix& m) {
  const auto& r = m.m;
  return {v.x * r[0][0] + v.y * r[1][0] + v.z * r[2][0],
          v.x * r[0][1] + v.y * r[1][1] + v.z * r[2][1],
          v.x * r[0][2] + v.y * r[1][2] + v.z * r[2][2]};
}

// Each vertex must begin with its three position floats; size and stride are in bytes. On false
// both outputs keep their old values.
bool compute_bounding_box(const void* vertices, std::size_t size, std::size_t stride,
                          vector3& box_min, vector3& box_max) {
  constexpr std::size_t position_size = 3 * sizeof(float);
  if (vertices == nullptr || stride < position_size || size < stride) return false;
  const auto* bytes = static_cast<const unsigned char*>(vertices);
  // Rounds down, so an incomplete last vertex is ignored: 70 bytes at stride 32 are 2 vertices.
  // The check above ensures at least one, which the first copy relies on.
  const std::size_t count = size / stride;
  vector3 lo{};
  std::memcpy(&lo, bytes, position_size);  // vertex data need not be aligned for float
  vector3 hi = lo;
  for (std::size_t i = 1; i < count; ++i) {
    vector3 p{};
    std::memcpy(&p, bytes + i * stride, position_size);
    // fmin and fmax return the other operand when one is NaN, so a NaN coordinate does not spoil
    // the box while another vertex has a number there.
    lo = {std::fmin(lo.x, p.x), std::fmin(lo.y, p.y), std::fmin(lo.z, p.z)};
    hi = {std::fmax(hi.x, p.x), std::fmax(hi.y, p.y), std::fmax(hi.z, p.z)};
  }
  box_min = lo;
  box_max = hi;
  return true;
}

matrix matrix_identity() {
  return matrix_scaling(1.0f, 1.0f, 1.0f);
}

// With row vectors the product applies a first, then b. The result is built in a local, so it may
// be assigned back to either operand.
matrix matrix_multiply(const matrix& a, const matrix& b) {
  matrix out{};
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      out.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] +
                    a.m[i][3] * b.m[3][j];
    }
  }
  return out;
}

// The determinant is stored even when the inverse fails, while out changes only on success.
// Because the result is built in r, out may be the same matrix as m.
bool matrix_inverse(matrix& out, const matrix& m, float* determinant) {
  const auto& a = m.m;
  // 2 x 2 determinants of the upper two rows (s) and the lower two rows (c); the cofactors and
  // the determinant are built from them (Laplace expansion by complementary minors).
  const float s0 = a[0][0] * a[1][1] - a[1][0] * a[0][1];
  // In both groups the index 0 to 5 stands for the column pairs 01, 02, 03, 12, 13, 23.
  const float s1 = a[0][0] * a[1][2] - a[1][0] * a[0][2];
  const float s2 = a[0][0] * a[1][3] - a[1][0] * a[0][3];
  const float s3 = a[0][1] * a[1][2] - a[1][1] * a[0][2];
  const float s4 = a[0][1] * a[1][3] - a[1][1] * a[0][3];
  const float s5 = a[0][2] * a[1][3] - a[1][2] * a[0][3];
  const float c0 = a[2][0] * a[3][1] - a[3][0] * a[2][1];
  const float c1 = a[2][0] * a[3][2] - a[3][0] * a[2][2];
  const float c2 = a[2][0] * a[3][3] - a[3][0] * a[2][3];
  const float c3 = a[2][1] * a[3][2] - a[3][1] * a[2][2];
  const float c4 = a[2][1] * a[3][3] - a[3][1] * a[2][3];
  const float c5 = a[2][2] * a[3][3] - a[3][2] * a[2][3];
  // Each term joins complementary column pairs, such as s0 (columns 01) with c5 (columns 23); the
  // minus signs belong to the odd column orders 0213 and 1302.
  const float det = s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;
  if (determinant != nullptr) *determinant = det;
  if (det == 0.0f) return false;
  const float k = 1.0f / det;
  // A determinant that is nonzero but tiny, such as 1e-40, has no finite reciprocal and is treated
  // as singular; a NaN determinant ends here too.
  if (!std::isfinite(k)) return false;

  matrix r{};
  // Each entry is the cofactor of the mirrored position times k, so no transpose follows. Columns
  // 0 and 1 combine upper-row elements with c, columns 2 and 3 lower-row elements with s. For a
  // scaling by (2, 4, 1) the determinant is 8 and this entry is 4 * 1 / 8 = 0.5.
  r.m[0][0] = (a[1][1] * c5 - a[1][2] * c4 + a[1][3] * c3) * k;
  r.m[0][1] = (-a[0][1] * c5 + a[0][2] * c4 - a[0][3] * c3) * k;
  r.m[0][2] = (a[3][1] * s5 - a[3][2] * s4 + a[3][3] * s3) * k;
  r.m[0][3] = (-a[2][1] * s5 + a[2][2] * s4 - a[2][3] * s3) * k;
  r.m[1][0] = (-a[1][0] * c5 + a[1][2] * c2 - a[1][3] * c1) * k;
  r.m[1][1] = (a[0][0] * c5 - a[0][2] * c2 + a[0][3] * c1) * k;
  r.m[1][2] = (-a[3][0] * s5 + a[3][2] * s2 - a[3][3] * s1) * k;
  r.m[1][3] = (a[2][0] * s5 - a[2][2] * s2 + a[2][3] * s1) * k;
  r.m[2][0] = (a[1][0] * c4 - a[1][1] * c2 + a[1][3] * c0) * k;
  r.m[2][1] = (-a[0][0] * c4 + a[0][1] * c2 - a[0][3] * c0) * k;
  r.m[2][2] = (a[3][0] * s4 - a[3][1] * s2 + a[3][3] * s0) * k;
  r.m[2][3] = (-a[2][0] * s4 + a[2][1] * s2 - a[2][3] * s0) * k;
  r.m[3][0] = (-a[1][0] * c3 + a[1][1] * c1 - a[1][2] * c0) * k;
  r.m[3][1] = (a[0][0] * c3 - a[0][1] * c1 + a[0][2] * c0) * k;
  r.m[3][2] = (-a[3][0] * s3 + a[3][1] * s1 - a[3][2] * s0) * k;
  r.m[3][3] = (a[2][0] * s3 - a[2][1] * s1 + a[2][2] * s0) * k;
  out = r;
  return true;
}

matrix matrix_transpose(const matrix& m) {
  matrix out{};
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) out.m[i][j] = m.m[j][i];
  }
  return out;
}

matrix matrix_translation(float x, float y, float z) {
  matrix out = matrix_identity();
  out.m[3][0] = x;
  out.m[3][1] = y;
  out.m[3][2] = z;
  return out;
}

// The last diagonal element stays 1 so that w is kept; matrix_identity, and through it most
// builders below, depends on that.
matrix matrix_scaling(float x, float y, float z) {
  matrix out{};
  out.m[0][0] = x;
  out.m[1][1] = y;
  out.m[2][2] = z;
  out.m[3][3] = 1.0f;
  return out;
}

// Angles are in radians. Row 1 is the image of the y axis, (0, c, s), so a positive angle turns y
// towards z.
matrix matrix_rotation_x(float angle) {
  const float c = std::cos(angle);
  const float s = std::sin(angle);
  matrix out = matrix_identity();
  out.m[1][1] = c;
  out.m[1][2] = s;
  out.m[2][1] = -s;
  out.m[2][2] = c;
  return out;
}

// The minus sign sits above the diagonal here, unlike in the x and z rotations, because the cyclic
// order turns z towards x.
matrix matrix_rotation_y(float angle) {
  const float c = std::cos(angle);
  const float s = std::sin(angle);
  matrix out = matrix_identity();
  out.m[0][0] = c;
  out.m[0][2] = -s;
  out.m[2][0] = s;
  out.m[2][2] = c;
  return out;
}

matrix matrix_rotation_z(float angle) {
  const float c = std::cos(angle);
  const float s = std::sin(angle);
  matrix out = matrix_identity();
  out.m[0][0] = c;
  out.m[0][1] = s;
  out.m[1][0] = -s;
  out.m[1][1] = c;
  return out;
}

// The axis may have any nonzero length, since it is normalized first. For the axis (0, 0, 1) the
// terms reduce to those of matrix_rotation_z. A zero axis leaves cos(angle) on the first three
// diagonal elements and nothing beside them.
matrix matrix_rotation_axis(const vector3& axis, float angle) {
  const vector3 v = vec3_normalize(axis);
  const float c = std::cos(angle);
  const float s = std::sin(angle);
  const float t = 1.0f - c;
  matrix out = matrix_identity();
  out.m[0][0] = t * v.x * v.x + c;
  out.m[0][1] = t * v.x * v.y + s * v.z;
  out.m[0][2] = t * v.x * v.z - s * v.y;
  out.m[1][0] = t * v.x * v.y - s * v.z;
  out.m[1][1] = t * v.y * v.y + c;
  out.m[1][2] = t * v.y * v.z + s * v.x;
  out.m[2][0] = t * v.x * v.z + s * v.y;
  out.m[2][1] = t * v.y * v.z - s * v.x;
  out.m[2][2] = t * v.z * v.z + c;
  return out;
}

matrix matrix_rotation_yaw_pitch_roll(float yaw, float pitch, float roll) {
  const float cy = std::cos(yaw), sy = std::sin(yaw);
  const float cp = std::cos(pitch), sp = std::sin(pitch);
  const float cr = std::cos(roll), sr = std::sin(roll);
  // rotation_z(roll) * rotation_x(pitch) * rotation_y(yaw), multiplied out.
  matrix out = matrix_identity();
  // The rows are the images of the axes. With no yaw or roll, a pitch of 30 degrees sends z to (0,
  // -0.5, 0.866), so positive pitch tips the forward axis down. A change of order here must also
  // be made in quaternion_rotation_yaw_pitch_roll.
  out.m[0][0] = cr * cy + sr * sp * sy;
  out.m[0][1] = sr * cp;
  out.m[0][2] = sr * sp * cy - cr * sy;
  out.m[1][0] = cr * sp * sy - sr * cy;
  out.m[1][1] = cr * cp;
  out.m[1][2] = sr * sy + cr * sp * cy;
  out.m[2][0] = cp * sy;
  out.m[2][1] = -sp;
  out.m[2][2] = cp * cy;
  return out;
}

// Expects a unit quaternion; another length distorts the result instead of being divided out. For
// 90 degrees about z, z = w = 0.7071, so zz = wz = 0.5 and row 0 becomes (0, 1, 0), as
// matrix_rotation_z gives.
matrix matrix_rotation_quaternion(const quaternion& q) {
  const float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
  const float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
  const float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
  matrix out = matrix_identity();
  out.m[0][0] = 1.0f - 2.0f * (yy + zz);
  out.m[0][1] = 2.0f * (xy + wz);
  out.m[0][2] = 2.0f * (xz - wy);
  out.m[1][0] = 2.0f * (xy - wz);
  out.m[1][1] = 1.0f - 2.0f * (xx + zz);
  out.m[1][2] = 2.0f * (yz + wx);
  out.m[2][0] = 2.0f * (xz + wy);
  out.m[2][1] = 2.0f * (yz - wx);
  out.m[2][2] = 1.0f - 2.0f * (xx + yy);
  return out;
}

// The view direction and up must not be parallel, nor eye equal at: the cross product or z is then
// zero, and the matrix loses the axes built from it. y needs no normalizing, being the cross
// product of two perpendicular unit vectors.
matrix matrix_look_at_lh(const vector3& eye, const vector3& at, const vector3& up) {
  const vector3 z = vec3_normalize(at - eye);
  const vector3 x = vec3_normalize(cross(up, z));
  const vector3 y = cross(z, x);
  matrix out = matrix_identity();
  const vector3 axes[3] = {x, y, z};
  // Axes go into columns, which inverts the camera's rotation, and row 3 moves the eye to the
  // origin. From eye (0, 0, -5) looking at the origin, m[3][2] is 5, so the origin lands at depth
  // 5.
  for (int j = 0; j < 3; ++j) {
    out.m[0][j] = axes[j].x;
    out.m[1][j] = axes[j].y;
    out.m[2][j] = axes[j].z;
    out.m[3][j] = -dot(axes[j], eye);
  }
  return out;
}

// Maps view depth near_z to 0 and far_z to 1 after the division by w. With near 1 and far 101,
// depth is 1.01: z = 101 gives 102.01 - 1.01 = 101, and divided by w = 101 that is 1. Equal planes
// or a zero angle give zero scales through ratio.
matrix matrix_perspective_fov_lh(float fov_y, float aspect, float near_z, float far_z) {
  const float y_scale = ratio(1.0f, std::tan(fov_y * 0.5f));
  const float depth = ratio(far_z, far_z - near_z);
  matrix out{};
  out.m[0][0] = ratio(y_scale, aspect);
  out.m[1][1] = y_scale;
  out.m[2][2] = depth;
  // Copies view z into w; the element below it stays 0, so w is exactly the distance the later
  // division needs.
  out.m[2][3] = 1.0f;
  out.m[3][2] = -near_z * depth;
  return out;
}

// w stays 1, so depth is linear from 0 at near_z to 1 at far_z. A width of 800 gives the scale
// 0.0025, which puts x = 400 at 1.
matrix matrix_ortho_lh(float width, float height, float near_z, float far_z) {
  matrix out = matrix_identity();
  out.m[0][0] = ratio(2.0f, width);
  out.m[1][1] = ratio(2.0f, height);
  out.m[2][2] = ratio(1.0f, far_z - near_z);
  out.m[3][2] = ratio(near_z, near_z - far_z);
  return out;
}

// Edges may be given in reverse to flip an axis: bottom 600 and top 0 give the scale -1/300 and
// the offset 1, so y = 0 lands at 1 and y = 600 at -1.
matrix matrix_ortho_off_center_lh(float left, float right, float bottom, float top, float near_z,
                                  float far_z) {
  matrix out = matrix_identity();
  out.m[0][0] = ratio(2.0f, right - left);
  out.m[1][1] = ratio(2.0f, top - bottom);
  out.m[2][2] = ratio(1.0f, far_z - near_z);
  out.m[3][0] = ratio(left + right, left - right);
  out.m[3][1] = ratio(top + bottom, bottom - top);
  out.m[3][2] = ratio(near_z, near_z - far_z);
  return out;
}

matrix matrix_reflect(const plane& p) {
  // The factor 2 below is right only for a unit normal. A plane with no normal becomes all zeros,
  // which leaves the identity. The plane y = 3 is (0, 1, 0, -3), giving y' = 6 - y, so 5 goes to
  // 1.
  const plane n = plane_normalize(p);
  const float v[4] = {n.a, n.b, n.c, n.d};
  // I - 2 n^T n on the first three columns: a point moves twice its distance along the normal.
  matrix out = matrix_identity();
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 3; ++j) out.m[i][j] -= 2.0f * v[i] * v[j];
  }
  return out;
}

// A light with w = 0 is a direction, with w = 1 a position; for a position the result's w varies,
// so points need the division of vec3_transform_coord. With the direction (1, 1, 0, 0) and the
// plane y = 0, d is 1 and (0, 2, 0) falls on (-2, 0, 0).
matrix matrix_shadow(const vector4& light, const plane& p) {
  const plane n = plane_normalize(p);
  const float pv[4] = {n.a, n.b, n.c, n.d};
  const float lv[4] = {light.x, light.y, light.z, light.w};
  const float d = n.a * light.x + n.b * light.y + n.c * light.z + n.d * light.w;
  // d I - n^T l: p' = d p - (p . n) l lies on the plane, on the line through p and the light.
  matrix out{};
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) out.m[i][j] = (i == j ? d : 0.0f) - pv[i] * lv[j];
  }
  return out;
}

// Arguments run in the same order as in matrix_multiply: a turns first, then b. Lengths multiply,
// so rounding errors build up over a long chain until quaternion_normalize is applied.
quaternion quaternion_multiply(const quaternion& a, const quaternion& b) {
  // The Hamilton product b a: the rotation on the right acts first.
  return {
      b.w * a.x + b.x * a.w + b.y * a.z - b.z * a.y, b.w * a.y - b.x * a.z + b.y * a.w + b.z * a.x,
      b.w * a.z + b.x * a.y - b.y * a.x + b.z * a.w, b.w * a.w - b.x * a.x - b.y * a.y - b.z * a.z};
}

// Zero length gives four zeros, not the identity rotation, whose w is 1.
quaternion quaternion_normalize(const quaternion& q) {
  const float n = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
  if (n == 0.0f) return {0.0f, 0.0f, 0.0f, 0.0f};
  const float s = 1.0f / n;
  return {q.x * s, q.y * s, q.z * s, q.w * s};
}

// Expects unit quaternions. t is not clamped: 0 gives a, and 1 gives b or, on the shorter arc, -b.
quaternion quaternion_slerp(const quaternion& a, const quaternion& b, float t) {
  float cos_angle = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
  // q and -q are the same rotation: turn b towards a so that the shorter arc is taken.
  const float sign = cos_angle < 0.0f ? -1.0f : 1.0f;
  cos_angle *= sign;
  float wa = 1.0f - t;
  float wb = t;
  // Below about 2.6 degrees between the quaternions the sine is too small to divide by well, so
  // the linear weights stay. The test also keeps acos from a cosine that rounding has pushed above
  // 1. At 60 degrees and t = 0.5, both weights are 0.5 / 0.866 = 0.577.
  if (1.0f - cos_angle > 0.001f) {
    const float angle = std::acos(cos_angle);
    const float inv_sin = 1.0f / std::sin(angle);
    wa = std::sin(wa * angle) * inv_sin;
    wb = std::sin(wb * angle) * inv_sin;
  }
  wb *= sign;
  return {wa * a.x + wb * b.x, wa * a.y + wb * b.y, wa * a.z + wb * b.z, wa * a.w + wb * b.w};
}

// Reads only the upper 3 x 3 part, which must be a pure rotation without scale or mirroring.
quaternion quaternion_rotation_matrix(const matrix& m) {
  const auto& r = m.m;
  const float trace = r[0][0] + r[1][1] + r[2][2];
  // Each branch divides by s >= 2 (the largest of 4|w|, 4|x|, 4|y|, 4|z|), so it stays finite.
  if (trace > 0.0f) {
    // For a rotation, trace + 1 is 4ww, so s is 4w; the differences of mirrored elements are 4wx,
    // 4wy and 4wz. The identity has trace 3, hence s = 4 and w = 1.
    const float s = 2.0f * std::sqrt(trace + 1.0f);
    return {(r[1][2] - r[2][1]) / s, (r[2][0] - r[0][2]) / s, (r[0][1] - r[1][0]) / s, 0.25f * s};
  }
  // With w small, the largest diagonal element tells which of x, y and z is largest; ties go to x,
  // then y. Half a turn about x has the diagonal (1, -1, -1), so s = 4 and x = 1.
  if (r[0][0] >= r[1][1] && r[0][0] >= r[2][2]) {
    const float s = 2.0f * std::sqrt(1.0f + r[0][0] - r[1][1] - r[2][2]);
    return {0.25f * s, (r[0][1] + r[1][0]) / s, (r[0][2] + r[2][0]) / s, (r[1][2] - r[2][1]) / s};
  }
  if (r[1][1] >= r[2][2]) {
    const float s = 2.0f * std::sqrt(1.0f + r[1][1] - r[0][0] - r[2][2]);
    return {(r[0][1] + r[1][0]) / s, 0.25f * s, (r[1][2] + r[2][1]) / s, (r[2][0] - r[0][2]) / s};
  }
  const float s = 2.0f * std::sqrt(1.0f + r[2][2] - r[0][0] - r[1][1]);
  return {(r[0][2] + r[2][0]) / s, (r[1][2] + r[2][1]) / s, 0.25f * s, (r[0][1] - r[1][0]) / s};
}

// Gives the same rotation as matrix_rotation_yaw_pitch_roll for the same angles. Quaternions carry
// half angles: a yaw of 90 degrees alone gives y = w = 0.7071.
quaternion quaternion_rotation_yaw_pitch_roll(float yaw, float pitch, float roll) {
  const float cy = std::cos(yaw * 0.5f), sy = std::sin(yaw * 0.5f);
  const float cp = std::cos(pitch * 0.5f), sp = std::sin(pitch * 0.5f);
  const float cr = std::cos(roll * 0.5f), sr = std::sin(roll * 0.5f);
  // roll, then pitch, then yaw, multiplied out.
  return {cy * sp * cr + sy * cp * sr, sy * cp * cr - cy * sp * sr, cy * cp * sr - sy * sp * cr,
          cy * cp * cr + sy * sp * sr};
}

// The order of the points picks the side the normal faces; swapping b and c turns it round. Points
// on one line have no normal and give a zero plane.
plane plane_from_points(const vector3& a, const vector3& b, const vector3& c) {
  const vector3 n = vec3_normalize(cross(b - a, c - a));
  return {n.x, n.y, n.z, -dot(n, a)};
}

// Only a, b and c set the length, but d is scaled with them so that the plane stays in place: (0,
// 2, 0, -6) becomes (0, 1, 0, -3). Afterwards a*x + b*y + c*z + d is the signed distance of a
// point.
plane plane_normalize(const plane& p) {
  const float n = std::sqrt(p.a * p.a + p.b * p.b + p.c * p.c);
  if (n == 0.0f) return {};
  const float s = 1.0f / n;
  return {p.a * s, p.b * s, p.c * s, p.d * s};
}

// Treats from and to as an endless line, so the hit may lie outside them. The plane need not be
// normalized, as its scale cancels in t. A parallel line returns false even when it lies in the
// plane, and out is then unchanged.
bool plane_intersect_line(vector3& out, const plane& p, const vector3& from, const vector3& to) {
  const vector3 normal{p.a, p.b, p.c};
  const vector3 direction = to - from;
  const float along = dot(normal, direction);
  if (along == 0.0f) return false;
  const float t = (dot(normal, from) + p.d) / along;
  if (!std::isfinite(t)) return false;
  // t counts backwards, hence the subtraction. For the plane y = 0, from y = 2 to y = -2, along is
  // -4 and t is -0.5, so y = 2 - (-4)(-0.5) = 0.
  out = from - direction * t;
  return true;
}

}  // namespace platform::math
