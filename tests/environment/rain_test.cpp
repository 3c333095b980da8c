// The precipitation cube without a device: counts from densities, the cube following the camera
// (the particles stay put for short jumps and are carried by long ones), falling, drifting with
// the current under water, standing still while paused, the wind field's colours from the lift,
// and the weather keeping its place when the world's origin shifts.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "app/d3d_app.h"
#include "environment/clouds.h"
#include "environment/rain.h"
#include "environment/sky.h"
#include "platform/math/math.h"
#include "scene/scene.h"
#include "scene/scene_proxie.h"
#include "weather_eye.h"

namespace {

namespace math = platform::math;

class Rain : public ::testing::Test {
 protected:
  void SetUp() override {
    app.paused = 0;
    proxie.wind_x = proxie.wind_z = 0.0f;
    proxie.current_x = proxie.current_z = 0.0f;
    proxie.camera_above_water = 1;
    proxie.frame_time = 0.1f;
    drops_.fall_speed = 10.0f;
    drops_.radius = 3.0f;
    drops_.size = 0.03f;
    eye_.at(0.0f, 100.0f, 0.0f);
    drops_.init(nullptr);
    drops_.set_density(1.0f);
    drops_.update();  // the cube moves in front of the camera
  }

  // World positions of every particle's first corner.
  std::vector<math::vector3> particles() const {
    std::vector<math::vector3> out;
    const math::vector3 c = drops_.centre();
    for (int i = 0; i + 2 < drops_.count; i += 3) {
      const rain_vertex& v = drops_.particles[i];
      out.push_back(math::vector3{v.x, v.y, v.z} + c);
    }
    return out;
  }

  rain drops_;
  weather_test::eye eye_;
};

TEST(RainDensity, DensitiesBecomeClampedCounts) {
  struct row {
    bool line_mode;
    float density;
    int count;
  } rows[] = {{false, 0.5f, 512}, {true, 0.5f, 4096}, {false, 2.0f, 1024},
              {true, 1e30f, 8192}, {false, -1.0f, 0}};
  for (const row& r : rows) {
    rain system;
    system.line_mode = r.line_mode;
    system.set_density(r.density);
    EXPECT_EQ(system.count, r.count) << r.density;
  }
  rain system;
  system.set_density(0.25f);
  system.set_density(std::numeric_limits<float>::quiet_NaN());
  EXPECT_EQ(system.count, 256);
}

TEST_F(Rain, ShortJumpsLeaveTheParticlesWhereTheyAreAndLongOnesCarryThem) {
  app.paused = 1;  // nothing falls: only the following and the wrapping show
  const float r = drops_.radius, ahead = 1.5f * drops_.radius;
  struct row {
    float jump;  // of the point ahead of the camera from the cube's centre
    bool cube_moves, carried;
  } rows[] = {{2.0f, false, false}, {5.0f, true, false}, {100.0f, true, true}};
  for (const row& j : rows) {
    const math::vector3 centre = drops_.centre();
    const std::vector<math::vector3> before = particles();
    eye_.at(0.0f, 100.0f, centre.z + j.jump - ahead);
    drops_.update();
    EXPECT_EQ(drops_.centre().z != centre.z, j.cube_moves) << j.jump;
    // Kept in the world, a particle moves only by whole cube widths as it wraps.
    const std::vector<math::vector3> after = particles();
    int kept = 0;
    for (std::size_t i = 0; i < after.size(); ++i) {
      const float dz = after[i].z - before[i].z;
      const float widths = dz / (2.0f * r);
      kept += std::fabs(widths - std::round(widths)) < 1e-3f;
    }
    EXPECT_EQ(kept, j.carried ? 0 : static_cast<int>(after.size())) << j.jump;
  }
}

TEST_F(Rain, ParticlesFallInAirAndDriftWithTheCurrentUnderWater) {
  struct row {
    bool above_water;
    math::vector3 step;  // per second
  } rows[] = {{true, {2.0f, -10.0f, 0.0f}}, {false, {0.0f, -10.0f, -1.0f}}};
  proxie.wind_x = 2.0f;
  proxie.current_z = -1.0f;
  for (const row& r : rows) {
    proxie.camera_above_water = r.above_water;
    const std::vector<math::vector3> before = particles();
    drops_.update();
    const std::vector<math::vector3> after = particles();
    int followed = 0;
    for (std::size_t i = 0; i < after.size(); ++i) {
      const math::vector3 d = after[i] - before[i];
      followed += math::length(d - r.step * proxie.frame_time) < 1e-3f;
    }
    // All but those wrapped back into the cube move one frame's step.
    EXPECT_GT(followed, static_cast<int>(after.size()) * 2 / 3) << r.above_water;
  }
}

TEST_F(Rain, PausedTheRainStandsStill) {
  app.paused = 1;
  drops_.update();  // those that fell out of the cube wrap back into it
  const std::vector<math::vector3> before = particles();
  drops_.update();
  const std::vector<math::vector3> after = particles();
  for (std::size_t i = 0; i < after.size(); ++i) {
    ASSERT_LT(math::length(after[i] - before[i]), 1e-4f);
  }
}

TEST(WindField, StreaksAreRedOverLiftAndBlueElsewhere) {
  weather_test::eye eye;
  eye.at(0.0f, 500.0f, 0.0f);
  proxie.wind_x = 3.0f, proxie.wind_z = 0.0f;
  proxie.cloud_base = 300.0f;
  proxie.clock_ms = 100000;
  // The sky's clouds, whose lift the service object adds to the air's.
  clouds& lift = world.sky.clouds;
  lift.init();
  lift.set_size(200.0f);  // smaller than the cube: it rises in the middle and not around
  lift.set_coverage(1.0f);
  lift.set_volumetric(64.0f);
  lift.update();
  lift.set_suck(1.0f);
  // The cube of streaks about the nearest volumetric cloud.
  const math::vector3 p = lift.puff_position(lift.puff_count - 1);
  eye.at(p.x, p.y, p.z - 1.5f * 255.0f);
  lift.update();
  rain field;
  field.line_mode = true;
  field.radius = 255.0f;
  field.set_density(1.0f);
  field.init(nullptr);
  field.update();
  field.respawn_drops(false);  // every streak aimed from where its tail is now
  int red = 0, blue = 0;
  for (int k = 0; 2 * k + 1 < field.count; ++k) {
    const streak_vertex& tail = field.streaks[2 * k];
    const streak_vertex& head = field.streaks[2 * k + 1];
    float l = 0.0f;
    const math::vector3 w = math::vector3{tail.x, tail.y, tail.z} + field.centre();
    proxie.get_lift_at(w.x, w.y, w.z, l);
    const bool up = head.color == 0xFFFF0000u;
    ASSERT_EQ(up, l > 0.1f) << "lift " << l;
    ASSERT_EQ(tail.color, up ? 0x00FF0000u : 0x000000FFu);
    ASSERT_NEAR(head.y - tail.y, l, 1e-3f) << "tilted by the lift";
    ASSERT_NEAR(head.x - tail.x, 3.0f, 1e-3f) << "along the wind";
    (up ? red : blue)++;
  }
  EXPECT_GT(red, 0);
  EXPECT_GT(blue, 0);
  lift.set_coverage(0.0f);
  lift.set_volumetric(0.0f);
  lift.update();
}

TEST(OriginShift, ANearShiftKeepsTheWeatherInPlaceAndAFarOneMovesNothing) {
  weather_test::eye eye;
  eye.at(0.0f, 10.0f, 0.0f);
  sky& s = world.sky;
  s.drops.radius = 3.0f;
  s.drops.init(nullptr);
  s.drops.update();
  proxie.near_view = 1;
  struct row {
    float d;
    bool kept;
  } rows[] = {{1000.0f, true}, {12000.0f, false}};
  for (const row& r : rows) {
    const math::vector3 cube = s.drops.centre(), field = s.clouds.origin();
    const float layer = s.cloud_layer.layer_matrix.m[3][0];
    const math::vector3 first{s.drops.particles[0].x, 0.0f, 0.0f};
    proxie.shift_world_origin(r.d, 0.0f, 0.0f);
    const float moved = r.kept ? -r.d : 0.0f;
    EXPECT_FLOAT_EQ(s.drops.centre().x, cube.x + moved) << r.d;
    EXPECT_FLOAT_EQ(s.hail.centre().x, moved) << r.d;
    EXPECT_FLOAT_EQ(s.clouds.origin().x, field.x + moved) << r.d;
    EXPECT_FLOAT_EQ(s.cloud_layer.layer_matrix.m[3][0], layer + moved) << r.d;
    EXPECT_EQ(s.drops.particles[0].x, first.x) << "the particles ride in their cube";
    for (rain* system : {&s.hail, &s.snow, &s.wind_field, &s.water_particles}) {
      system->box_matrix = math::matrix_identity();
    }
  }
  proxie.shift_world_origin(-13000.0f, 0.0f, 0.0f);
  s.drops.release();
}

}  // namespace
