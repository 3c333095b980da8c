// The sun and the moon for the date, the time of day and the camera's place, against the chain
// of rotations that defines them, in the near view's local time and the globe view's universal
// time.
#include <gtest/gtest.h>

#include <cmath>

#include "environment/sky.h"
#include "platform/math/math.h"
#include "scene/scene_proxie.h"

namespace {

namespace math = platform::math;

constexpr float degree = 0.017453292f;

// The direction of a body of orbit angle a and tilt e, with the sky turned by theta, seen from
// latitude phi: the translation of the inverse of Rz(-phi) Ry(theta) Rz(e) Ry(-a) T(1,0,0) Ry(a).
math::vector3 chain_direction(float phi, float theta, float a, float e) {
  math::matrix m = math::matrix_rotation_z(-phi);
  for (const math::matrix& next :
       {math::matrix_rotation_y(theta), math::matrix_rotation_z(e), math::matrix_rotation_y(-a),
        math::matrix_translation(1.0f, 0.0f, 0.0f), math::matrix_rotation_y(a)}) {
    m = math::matrix_multiply(m, next);
  }
  math::matrix inverse;
  EXPECT_TRUE(math::matrix_inverse(inverse, m));
  return {inverse.m[3][0], inverse.m[3][1], inverse.m[3][2]};
}

float angle_difference(float a, float b) {
  return std::remainder(a - b, 2.0f * 3.14159265f);
}

struct sky_place {
  const char* name;
  float latitude, longitude, day, hour;
  bool globe;
};

class Astronomy : public ::testing::Test {
 protected:
  void SetUp() override {
    proxie.camera_alt = 10.0f;
    proxie.camera_above_water = 1;
  }

  // Runs the sky's own update for the place and checks sun and moon against the chain.
  void check(const sky_place& c) {
    SCOPED_TRACE(c.name);
    proxie.camera_north = c.latitude;
    proxie.camera_east = c.longitude;
    proxie.day = c.day;
    proxie.hour = c.hour;
    if (c.globe) {
      sky_.update_globe();
    } else {
      sky_.update_lighting();
    }
    const float t = c.hour + (c.globe ? c.longitude / 15.0f : 0.0f);
    const float theta = t * 0.26108214f + c.day * 0.2617994f;
    const float phi = c.latitude / 57.29578f;
    const math::vector3 sun = chain_direction(phi, theta, c.day * 0.2617994f, 0.4092797f);
    const math::vector3 moon =
        chain_direction(phi, theta, c.day * 0.009582119f * 365.0f - 2.2f, 0.4990839f);

    EXPECT_NEAR(proxie.sky_state[0], std::asin(sun.x), 1e-5f);
    EXPECT_NEAR(angle_difference(proxie.sky_state[1], std::atan2(sun.z, sun.y)), 0.0f, 1e-5f);
    EXPECT_NEAR(sky_.sun_vector.x, sun.x, 1e-5f);
    EXPECT_NEAR(sky_.sun_vector.y, sun.y, 1e-5f);
    EXPECT_NEAR(sky_.sun_vector.z, sun.z, 1e-5f);
    EXPECT_NEAR(sky_.moon_elevation, std::asin(moon.x), 1e-5f);
    EXPECT_NEAR(angle_difference(sky_.moon_azimuth, std::atan2(moon.z, moon.y)), 0.0f, 1e-5f);
    EXPECT_NEAR(proxie.sky_angles[1], theta, 1e-5f);
    EXPECT_NEAR(proxie.sky_angles[0], (90.0f - c.latitude) / 57.29578f, 1e-6f);
  }

  sky sky_;
};

TEST_F(Astronomy, SunAndMoonFollowTheChainOfRotations) {
  const sky_place places[] = {
      {"equator, new year, noon", 0.0f, 0.0f, 0.0f, 12.0f, false},
      {"pole at 0 h", 90.0f, 0.0f, 0.0f, 0.0f, false},
      {"pole at 6 h", 90.0f, 0.0f, 0.0f, 6.0f, false},
      {"pole at 12 h", 90.0f, 0.0f, 0.0f, 12.0f, false},
      {"pole at 18 h", 90.0f, 0.0f, 0.0f, 18.0f, false},
      {"45 north, date 6, 6 h", 45.0f, 0.0f, 6.0f, 6.0f, false},
      {"45 north, date 6, 12 h", 45.0f, 0.0f, 6.0f, 12.0f, false},
      {"45 north, date 6, 18 h", 45.0f, 0.0f, 6.0f, 18.0f, false},
      {"globe view at 30 east", 20.0f, 30.0f, 3.0f, 10.0f, true},
  };
  for (const sky_place& c : places) check(c);
}

TEST_F(Astronomy, TheNoonSunOfTheEquatorAndThePolarNight) {
  check({"equator, noon", 0.0f, 0.0f, 0.0f, 12.0f, false});
  EXPECT_NEAR(proxie.sky_state[0] / degree, 66.55f, 0.05f);  // asin(cos 0.4092797)
  for (float hour : {0.0f, 6.0f, 12.0f, 18.0f}) {
    check({"pole", 90.0f, 0.0f, 0.0f, hour, false});
    EXPECT_NEAR(proxie.sky_state[0] / degree, -23.45f, 0.01f) << hour << " h";
    EXPECT_EQ(proxie.night, 1);
  }
}

TEST_F(Astronomy, TheGlobeViewReadsUniversalTime) {
  // 10 h universal time at 30 east is 12 h local: the near view's noon.
  check({"local noon", 0.0f, 30.0f, 0.0f, 12.0f, false});
  const float local_noon = proxie.sky_state[0];
  check({"universal 10 h", 0.0f, 30.0f, 0.0f, 10.0f, true});
  EXPECT_NEAR(proxie.sky_state[0], local_noon, 1e-5f);
  EXPECT_FLOAT_EQ(sky_.glow_strength, 0.75f);
  EXPECT_FLOAT_EQ(proxie.sun_color[0], 1.0f);
  EXPECT_FLOAT_EQ(sky_.stars.material.diffuse.r, 1.0f);
}

TEST_F(Astronomy, TheHorizonSinksWithTheCamerasHeight) {
  struct horizon_case {
    float altitude, distance, dip;
  };
  // Below the sea the depth counts as a height. Single precision leaves a few metres in 100 km.
  const horizon_case cases[] = {{1000.0f, 112847.0f, -0.0177227f},
                                {-1000.0f, 112847.0f, -0.0177227f},
                                {30000.0f, 618791.0f, -0.0968874f}};
  for (const horizon_case& c : cases) {
    proxie.camera_alt = c.altitude;
    sky_.update_lighting();
    EXPECT_NEAR(proxie.horizon_distance, c.distance, c.distance * 2e-3f) << c.altitude;
    EXPECT_NEAR(proxie.sky_state[2], c.dip, std::fabs(c.dip) * 2e-3f) << c.altitude;
    EXPECT_NEAR(proxie.sky_state[3], c.dip * 12.0f / 3.14159265f, std::fabs(c.dip) * 8e-3f);
  }
}

}  // namespace
