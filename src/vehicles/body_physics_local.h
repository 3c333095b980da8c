// What the rigid-body step and the force models share: the axes of a point, clamps, the
// standard atmosphere, the earth's radius and the clock comparisons.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/math/math.h"
#include "scene/scene_proxie.h"
#include "vehicles/body_point.h"

namespace body_physics {

using vector3 = platform::math::vector3;

inline constexpr float earth_radius = 6366707.0f;
inline constexpr float standard_density = 1.225f;
inline constexpr float pi = 3.14159265f;

// Row r of the point's world matrix: 0 the x axis (right), 1 the y axis (up), 2 the z axis
// (forward).
inline vector3 axis(const body_point* p, int r) {
  return {p->world.m[r][0], p->world.m[r][1], p->world.m[r][2]};
}

inline float clamp(float v, float lo, float hi) {
  return std::min(std::max(v, lo), hi);
}

inline vector3 up() {
  return {0.0f, 1.0f, 0.0f};
}

// The standard atmosphere at altitude h (m): temperature (K) and density (kg/m3).
inline void standard_atmosphere(float h, float& temperature, float& density) {
  if (h <= 11000.0f) {
    temperature = 288.0f - 0.006481818f * h;
    density = standard_density * std::pow(1.0f - 2.2557e-5f * h, 4.2561f);
  } else {
    temperature = 216.7f;
    density = 2.06211f / std::exp(1.57688e-4f * h);
  }
}

// Whether the clock has passed a time of the clock (both 31-bit milliseconds).
inline bool clock_after(std::int32_t time) {
  return static_cast<std::int32_t>(proxie.clock_ms - static_cast<std::uint32_t>(time)) > 0;
}

inline bool clock_before(std::int32_t time) {
  return static_cast<std::int32_t>(proxie.clock_ms - static_cast<std::uint32_t>(time)) < 0;
}

inline std::int32_t clock_plus(std::int32_t ms) {
  return static_cast<std::int32_t>(proxie.clock_ms) + ms;
}

// The ground height at x, z raised to the top of a scenery object there.
inline float ground_with_objects(float x, float z) {
  float h = 0.0f;
  proxie.get_ground_height(x, z, h);
  proxie.get_object_height(x, z, h);
  return h;
}

// The direction of sliding along the surface of normal n at velocity v.
inline vector3 slide_direction(const vector3& n, const vector3& v) {
  namespace math = platform::math;
  return math::vec3_normalize(math::cross(math::vec3_normalize(math::cross(n, v)), n));
}

}  // namespace body_physics
