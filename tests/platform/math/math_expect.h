// Tolerant comparisons of the maths records for the tests, printing both values on a mismatch,
// and the constants the hand-computed tables use.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <ostream>

#include "platform/math/math.h"

namespace platform::math {

// Components in memory order, so one comparison serves every record.
inline std::array<float, 3> components(const vector3& v) {
  return {v.x, v.y, v.z};
}
inline std::array<float, 4> components(const vector4& v) {
  return {v.x, v.y, v.z, v.w};
}
inline std::array<float, 4> components(const quaternion& q) {
  return {q.x, q.y, q.z, q.w};
}
inline std::array<float, 4> components(const plane& p) {
  return {p.a, p.b, p.c, p.d};
}
inline std::array<float, 16> components(const matrix& m) {
  std::array<float, 16> out{};
  for (int i = 0; i < 16; ++i) out[i] = m.m[i / 4][i % 4];
  return out;
}

template <typename T>
auto operator<<(std::ostream& os, const T& value) -> decltype(components(value), os) {
  const auto c = components(value);
  os << '(';
  for (std::size_t i = 0; i < c.size(); ++i)
    os << (i == 0 ? "" : (i % 4 == 0 ? " | " : ", ")) << c[i];
  return os << ')';
}

}  // namespace platform::math

namespace math_test {

using namespace platform::math;

constexpr float pi = 3.14159265358979f;
constexpr float half_sqrt2 = 0.70710678f;
constexpr float tolerance = 1e-5f;

template <typename T>
::testing::AssertionResult near(const T& actual, const T& expected, float tol = tolerance) {
  const auto a = components(actual);
  const auto e = components(expected);
  for (std::size_t i = 0; i < a.size(); ++i) {
    // Written so that a NaN component fails.
    if (!(std::fabs(a[i] - e[i]) <= tol)) {
      return ::testing::AssertionFailure()
             << actual << " differs from " << expected << " at component " << i;
    }
  }
  return ::testing::AssertionSuccess();
}

template <typename T>
bool all_finite(const T& value) {
  for (float f : components(value)) {
    if (!std::isfinite(f)) return false;
  }
  return true;
}

// A matrix written row by row.
inline matrix rows(std::array<float, 16> v) {
  matrix m{};
  for (int i = 0; i < 16; ++i) m.m[i / 4][i % 4] = v[i];
  return m;
}

}  // namespace math_test
