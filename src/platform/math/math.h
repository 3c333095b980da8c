// Vector, matrix, quaternion and plane operations with the Direct3D conventions: row vectors
// (a point p maps to p * M, so A * B applies A first), left-handed axes, angles in radians.
// Degenerate input gives a defined, finite result as noted at each function, never NaN.
#pragma once

#include <cstddef>

#include "platform/math/types.h"

namespace platform::math {

// ---- vector3 ----

inline vector3 operator+(const vector3& a, const vector3& b) {
  return {a.x + b.x, a.y + b.y, a.z + b.z};
}
inline vector3 operator-(const vector3& a, const vector3& b) {
  return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline vector3 operator-(const vector3& v) {
  return {-v.x, -v.y, -v.z};
}
inline vector3 operator*(const vector3& v, float s) {
  return {v.x * s, v.y * s, v.z * s};
}
inline vector3 operator*(float s, const vector3& v) {
  return v * s;
}
inline vector3& operator+=(vector3& a, const vector3& b) {
  return a = a + b;
}
inline vector3& operator-=(vector3& a, const vector3& b) {
  return a = a - b;
}
inline vector3& operator*=(vector3& v, float s) {
  return v = v * s;
}

inline float dot(const vector3& a, const vector3& b) {
  return a.x * b.x + a.y * b.y + a.z * b.z;
}

inline vector3 cross(const vector3& a, const vector3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// a + s (b - a): s = 0 gives a, s = 1 gives b.
inline vector3 lerp(const vector3& a, const vector3& b, float s) {
  return a + (b - a) * s;
}

float length(const vector3& v);

// The unit vector along v; a zero vector stays zero.
vector3 vec3_normalize(const vector3& v);

// (x, y, z, 1) * m.
vector4 vec3_transform(const vector3& v, const matrix& m);

// (x, y, z, 1) * m divided by its w; a result with w = 0 gives the zero vector.
vector3 vec3_transform_coord(const vector3& v, const matrix& m);

// (x, y, z, 0) * m: a direction, turned and scaled but not moved.
vector3 vec3_transform_normal(const vector3& v, const matrix& m);

// The box around the positions that start each vertex of `stride` bytes in a buffer of `size`
// bytes (whole vertices only; the position is the vertex's first three floats). False, with the
// box untouched, when the buffer holds no whole vertex or a vertex is too short for a position.
bool compute_bounding_box(const void* vertices, std::size_t size, std::size_t stride,
                          vector3& box_min, vector3& box_max);

// ---- matrix ----

matrix matrix_identity();

// a * b: a point goes through a, then b.
matrix matrix_multiply(const matrix& a, const matrix& b);

// The general 4 x 4 inverse into `out`; `determinant` (optional) receives the determinant of m.
// A singular matrix (determinant 0, or so close that its reciprocal overflows) gives false and
// leaves `out` unchanged. `out` may be `m` itself.
bool matrix_inverse(matrix& out, const matrix& m, float* determinant = nullptr);

matrix matrix_transpose(const matrix& m);
matrix matrix_translation(float x, float y, float z);
matrix matrix_scaling(float x, float y, float z);

// Rotations by `angle`, clockwise when looking from the positive axis towards the origin.
matrix matrix_rotation_x(float angle);
matrix matrix_rotation_y(float angle);
matrix matrix_rotation_z(float angle);

// About the normalised axis; a zero axis leaves cos(angle) on the diagonal of the 3 x 3 part.
matrix matrix_rotation_axis(const vector3& axis, float angle);

// Roll about z first, then pitch about x, then yaw about y.
matrix matrix_rotation_yaw_pitch_roll(float yaw, float pitch, float roll);

// The rotation of q, taken as it is: a non-unit q gives a matrix that is no pure rotation.
matrix matrix_rotation_quaternion(const quaternion& q);

// The view from `eye` towards `at`; coincident points or an up along the view give zero axes.
matrix matrix_look_at_lh(const vector3& eye, const vector3& at, const vector3& up);

// Projections to depth 0 (near) .. 1 (far). A zero field of view, aspect, size or depth range
// gives 0 for the terms it would divide.
matrix matrix_perspective_fov_lh(float fov_y, float aspect, float near_z, float far_z);
matrix matrix_ortho_lh(float width, float height, float near_z, float far_z);
matrix matrix_ortho_off_center_lh(float left, float right, float bottom, float top, float near_z,
                                  float far_z);

// The mirror in plane p (normalised first); a zero plane gives the identity.
matrix matrix_reflect(const plane& p);

// Flattens geometry onto plane p (normalised first) as seen from the light: a point light at
// (x, y, z, 1) or a directional light (direction towards the light, 0).
matrix matrix_shadow(const vector4& light, const plane& p);

// ---- quaternion ----

inline quaternion quaternion_conjugate(const quaternion& q) {
  return {-q.x, -q.y, -q.z, q.w};
}

// The rotation a followed by the rotation b.
quaternion quaternion_multiply(const quaternion& a, const quaternion& b);

// The unit quaternion along q; a zero quaternion stays zero.
quaternion quaternion_normalize(const quaternion& q);

// Spherical interpolation from a (t = 0) to b (t = 1) along the shorter arc; nearly equal
// rotations are interpolated linearly.
quaternion quaternion_slerp(const quaternion& a, const quaternion& b, float t);

// The rotation of the 3 x 3 part of m, which should be a pure rotation.
quaternion quaternion_rotation_matrix(const matrix& m);

// The same rotation as matrix_rotation_yaw_pitch_roll.
quaternion quaternion_rotation_yaw_pitch_roll(float yaw, float pitch, float roll);

// ---- plane ----

// The plane through three points, normal along (b - a) x (c - a) with unit length; coincident
// or collinear points give the zero plane.
plane plane_from_points(const vector3& a, const vector3& b, const vector3& c);

// Scales the plane so that its normal has unit length; a zero normal gives the zero plane.
plane plane_normalize(const plane& p);

// a x + b y + c z + d: the signed distance of v for a normalised plane.
inline float plane_dot_coord(const plane& p, const vector3& v) {
  return p.a * v.x + p.b * v.y + p.c * v.z + p.d;
}

// Where the infinite line through `from` and `to` meets the plane. False, with `out` untouched,
// when the line is parallel to the plane (or from = to) or so nearly that the point overflows.
bool plane_intersect_line(vector3& out, const plane& p, const vector3& from, const vector3& to);

}  // namespace platform::math
