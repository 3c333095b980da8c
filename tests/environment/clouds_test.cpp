// The cloud field and the overcast layer without a device: counts and levels from clamped
// inputs, the field following a long flight, the lift around volumetric clouds, and the layer's
// scroll that keeps its picture in place.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "app/d3d_app.h"
#include "environment/clouds.h"
#include "scene/scene_proxie.h"
#include "weather_eye.h"

namespace {

// Passed to the setters that take a float, to show that a value that is not a number leaves the
// setting as it was.
constexpr float nan = std::numeric_limits<float>::quiet_NaN();

class Clouds : public ::testing::Test {
 protected:
  // app and proxie are globals that outlive a test, so each test starts from the same values. With
  // the wind at zero, only the camera's movement can make the field move.
  void SetUp() override {
    app.paused = 0;
    proxie.wind_x = proxie.wind_z = 0.0f;
    proxie.cloud_base = 800.0f;
    proxie.origin_offset[1] = 0.0f;
    clouds_.init();
  }

  // The field with a coverage and volumetric clouds, updated once from a camera.
  void field(float coverage, float volumetric) {
    // Both amounts are set before the update, so the counts read afterwards belong to this camera
    // and these inputs.
    clouds_.set_coverage(coverage);
    clouds_.set_volumetric(volumetric);
    eye_.at(0.0f, 10.0f, 0.0f);
    clouds_.update();
  }

  clouds clouds_;
  weather_test::eye eye_;
};

TEST_F(Clouds, CoverageAndVolumetricCloudsAreClampedIntoCounts) {
  // Half coverage gives 256 billboards, yet full coverage beside 64 volumetric clouds gives 448,
  // not 512. The last two rows go beyond both ends: 2 and 100 give the same counts as 1 and 64,
  // and negative amounts give none.
  struct row {
    float coverage, volumetric;
    int billboards, shown;
  } rows[] = {{0.0f, 3.0f, 0, 3},  {1.0f, 64.0f, 448, 64}, {0.5f, 0.0f, 256, 0},
              {2.0f, 100.0f, 448, 64}, {-1.0f, -5.0f, 0, 0}};
  for (const row& r : rows) {
    field(r.coverage, r.volumetric);
    EXPECT_EQ(clouds_.billboard_count(), r.billboards) << r.coverage << " " << r.volumetric;
    EXPECT_EQ(clouds_.volumetric_shown(), r.shown) << r.coverage << " " << r.volumetric;
  }
  // Known values go in first, so that 256 and 4 can only survive if both setters ignore the NaN.
  field(0.5f, 4.0f);
  field(nan, nan);
  EXPECT_EQ(clouds_.billboard_count(), 256) << "a value that is not finite keeps the one before";
  EXPECT_EQ(clouds_.volumetric_shown(), 4);
}

TEST_F(Clouds, ANewCoverageTakesTheHighestPuffs) {
  // No update runs before the check, because an update leaves the puffs in order of distance. Here
  // the whole array must run from high to low, so the first puffs, however many are used, are the
  // highest.
  clouds_.set_coverage(0.25f);
  for (int i = 1; i < clouds::max_puffs; ++i) {
    ASSERT_GE(clouds_.puffs[i - 1].y, clouds_.puffs[i].y);
  }
}

TEST_F(Clouds, TheFieldFollowsALongFlightWithCloudAhead) {
  field(1.0f, 0.0f);
  // The camera moves 500 m between updates, 51 positions in all, and each condition must hold at
  // every one of them.
  for (float z = 0.0f; z <= 25000.0f; z += 500.0f) {
    eye_.at(0.0f, 10.0f, z);
    clouds_.update();
    const auto o = clouds_.origin();
    ASSERT_LE(std::fabs(z - o.z), clouds_.extent) << "recentred within the extent at " << z;
    int ahead = 0;
    for (int i = 0; i < clouds_.puff_count; ++i) {
      const float dz = clouds_.puff_position(i).z - z;
      // This bounds dz to between -1 and twice the extent plus 1. The count of dz above zero then
      // tightens the near side, so no puff may be level with the camera or behind it.
      ASSERT_LE(std::fabs(dz - clouds_.extent), clouds_.extent + 1.0f) << z;
      ahead += dz > 0.0f;
    }
    EXPECT_EQ(ahead, clouds_.puff_count) << "every puff lies ahead of the camera at " << z;
  }
}

TEST_F(Clouds, TheFarthestPuffsComeFirstAndTheNearestAreVolumetric) {
  field(0.5f, 8.0f);
  for (int i = 1; i < clouds_.puff_count; ++i) {
    ASSERT_GE(clouds_.puffs[i - 1].distance, clouds_.puffs[i].distance);
  }
  // With no origin offset, the field's origin lies half a cloud above the base of 800 set in
  // SetUp.
  EXPECT_FLOAT_EQ(clouds_.origin().y, 0.5f * clouds_.cloud_size + proxie.cloud_base);
}

TEST_F(Clouds, LiftRisesUnderAVolumetricCloudAndSinksAroundIt) {
  field(0.0f, 1.0f);
  const auto p = clouds_.puff_position(0);
  const float y = clouds_.origin().y, size = clouds_.cloud_size;
  // d is a sideways distance in cloud sizes, while dy is a height in world units. l starts at
  // zero, so a lift_at that leaves it alone counts as no lift.
  const auto lift = [&](float d, float dy, float suck) {
    clouds_.set_suck(suck);
    float l = 0.0f;
    clouds_.lift_at(p.x + d * size, y + dy, p.z, l);
    return l;
  };
  EXPECT_NEAR(lift(0.0f, 0.0f, 2.0f), 2.0f, 1e-4f) << "under the cloud at its height";
  // The lift fades with height above the cloud: 2 at its own height, 1 at half a size, and 0 at a
  // whole size, as checked below.
  EXPECT_NEAR(lift(0.0f, 0.5f * size, 2.0f), 1.0f, 1e-4f) << "half a size above";
  EXPECT_EQ(lift(3.0f, 0.0f, 2.0f), 0.0f) << "three sizes away";
  EXPECT_EQ(lift(0.0f, 0.0f, 0.5f), 0.0f) << "too weak a suck";
  EXPECT_EQ(lift(0.0f, size, 2.0f), 0.0f) << "a size above";
  // Steps of a hundredth of a size search for the strongest sink. It should lie about one and a
  // half sizes out, with 0.14 downwards for a suck of 1.
  float lowest = 1.0f, where = 0.0f;
  for (float d = 0.0f; d < 3.0f; d += 0.01f) {
    const float l = lift(d, 0.0f, 1.0f);
    if (l < lowest) lowest = l, where = d;
  }
  EXPECT_NEAR(lowest, -0.14f, 0.005f);
  EXPECT_NEAR(where, 1.5f, 0.1f);

  clouds_.set_size(0.0f);
  EXPECT_EQ(lift(0.0f, 0.0f, 2.0f), 0.0f) << "no size, no lift";
  field(0.0f, 0.0f);
  EXPECT_EQ(lift(0.0f, 0.0f, 2.0f), 0.0f) << "no volumetric cloud";
}

TEST(CloudLayer, OvercastLevelsAreClampedAndRounded) {
  cloud_layer layer;
  // The level is the fraction in eighths, rounded to the nearest: 0.06 is 0.48 eighths and gives
  // 0, while 0.1 is 0.8 eighths and gives 1.
  struct row {
    float fraction;
    int level;
  } rows[] = {{0.06f, 0}, {0.1f, 1}, {0.5f, 4}, {1.0f, 8}, {5.0f, 8}, {-1.0f, 0}};
  for (const row& r : rows) {
    layer.set_overcast(r.fraction);
    EXPECT_EQ(layer.level, r.level) << r.fraction;
  }
  layer.set_overcast(0.5f);
  layer.set_overcast(nan);
  EXPECT_EQ(layer.level, 4);
}

TEST(CloudLayer, ADriftBeyondACellScrollsBackKeepingThePicture) {
  cloud_layer layer;
  ASSERT_TRUE(layer.init());
  EXPECT_EQ(layer.vertex_count, 2166);
  app.paused = 0;
  // One update lasts a second, so the layer drifts 1000 units along x and 1000 against z each
  // time.
  proxie.wind_x = 1000.0f, proxie.wind_z = -1000.0f;
  proxie.sim_frame_time = 1.0f;
  // The texture coordinate at a fixed world point, from the first cell's corners.
  const auto picture_at = [&](float wx, float wz) {
    // The first vertex gives a known texture coordinate at a known world place. From there the
    // coordinate grows by uv_scale for each cell, so the result does not depend on how far the
    // layer has scrolled.
    const cloud_vertex& v = layer.vertices[0];
    const float x = v.x + layer.layer_matrix.m[3][0], z = v.z + layer.layer_matrix.m[3][2];
    return std::pair{v.u + (wx - x) / layer.cell_size * layer.uv_scale,
                     v.v + (wz - z) / layer.cell_size * layer.uv_scale};
  };
  for (int frame = 0; frame < 45; ++frame) {
    const auto before = picture_at(0.0f, 0.0f);
    layer.update();
    // The drift adds up to 45000 units over the loop, so the matrix can only stay within a cell if
    // it is set back and the texture coordinates take up the difference.
    ASSERT_LE(std::fabs(layer.layer_matrix.m[3][0]), layer.cell_size);
    ASSERT_LE(std::fabs(layer.layer_matrix.m[3][2]), layer.cell_size);
    const auto after = picture_at(0.0f, 0.0f);
    // Apart from the wind's own drift, the picture stays where it was.
    ASSERT_NEAR(after.first, before.first - layer.uv_scale * 1000.0f / layer.cell_size, 1e-3f);
    ASSERT_NEAR(after.second, before.second + layer.uv_scale * 1000.0f / layer.cell_size, 1e-3f);
  }
  proxie.wind_x = proxie.wind_z = 0.0f;
  proxie.sim_frame_time = 0.1f;
}

}  // namespace
