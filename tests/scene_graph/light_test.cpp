// Lights: colours and range, the 1000-index pool and what happens when it runs out, the
// adaptive switching threshold against the device's light limit, and the light's ray test.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "platform/math/math.h"
#include "recording_device.h"
#include "scene/scene_proxie.h"
#include "scene_graph/light.h"

namespace {

namespace math = platform::math;

// A camera at the origin and a fresh switching state for every test.
class Lights : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = proxie.current_camera;
    eye_ = math::matrix_identity();
    proxie.current_camera.world = &eye_;
    light_switching = light_thresholds{};
    proxie.frame_counter = 0;
  }
  void TearDown() override { proxie.current_camera = saved_; }

  // Renders every light once in a new frame.
  void next_frame(const std::vector<std::unique_ptr<light>>& lights) {
    ++proxie.frame_counter;
    for (const auto& l : lights) l->render();
  }

  recording_device device;
  camera_view_pointers saved_;
  math::matrix eye_;
};

TEST_F(Lights, ColoursTakeTheirFactorsAndTheRangeSetsTheFalloff) {
  light l;
  EXPECT_EQ(l.kind, kind_light);
  EXPECT_STREQ(l.name, "[Light]");
  EXPECT_EQ(l.d3d_light.type, platform::gfx::light_type::point);
  EXPECT_FLOAT_EQ(l.d3d_light.ambient.r, 0.35f);
  EXPECT_FLOAT_EQ(l.d3d_light.diffuse.a, 1.0f);
  EXPECT_FLOAT_EQ(l.d3d_light.range, 1000.0f);
  EXPECT_EQ(l.radius, 5.0f);
  EXPECT_EQ(l.box_max.x, 5.0f);

  l.set_range(100.0f);
  EXPECT_FLOAT_EQ(l.d3d_light.attenuation0, 1.0f);
  EXPECT_FLOAT_EQ(l.d3d_light.attenuation1, 0.1f);
  EXPECT_FLOAT_EQ(l.d3d_light.attenuation2, 0.0f);
  l.set_range(0.0f);
  EXPECT_FLOAT_EQ(l.d3d_light.attenuation1, 0.0f);  // no infinite falloff

  l.diffuse_factor = 0.5f;
  l.set_diffuse(1.0f, 0.5f, 0.0f);
  EXPECT_FLOAT_EQ(l.d3d_light.diffuse.r, 0.5f);
  EXPECT_FLOAT_EQ(l.d3d_light.diffuse.g, 0.25f);
  EXPECT_FLOAT_EQ(l.d3d_light.diffuse.a, 1.0f);
}

TEST_F(Lights, IndicesComeFromThePoolAndReturnToIt) {
  // The sky's sun light holds the first index from the start; the others are free.
  const int free_index = alloc_light_index();
  free_light_index(free_index);
  light* first = nullptr;
  light* second = nullptr;
  ASSERT_EQ(create_light(nullptr, &first), platform::os::s_ok);
  ASSERT_EQ(create_light(nullptr, &second), platform::os::s_ok);
  EXPECT_EQ(first->index, free_index);
  EXPECT_EQ(second->index, free_index + 1);
  EXPECT_EQ(release_light(&first), platform::os::s_ok);
  EXPECT_EQ(first, nullptr);
  EXPECT_FALSE(device.enabled.at(free_index));  // disabled on the device when it went
  light* third = nullptr;
  ASSERT_EQ(create_light(nullptr, &third), platform::os::s_ok);
  EXPECT_EQ(third->index, free_index);
  release_light(&second);
  release_light(&third);
  EXPECT_EQ(release_light(&third), platform::os::s_ok);  // a null light too
}

TEST_F(Lights, WhenThePoolIsFullANewLightStaysDarkAndFreesNothing) {
  // Lights until one finds the pool full (the sky's sun light holds an index throughout).
  std::vector<std::unique_ptr<light>> all;
  do {
    all.push_back(std::make_unique<light>());
  } while (all.back()->has_index());
  std::unique_ptr<light> extra = std::move(all.back());
  all.pop_back();
  EXPECT_EQ(all.back()->index, light_pool_size - 1);
  EXPECT_FALSE(extra->has_index());
  proxie.frame_counter = 1;
  extra->render();  // near the camera, but it has nothing to switch on
  EXPECT_FALSE(extra->enabled);
  EXPECT_EQ(device.enabled.count(light_pool_size), 0u);
  EXPECT_EQ(device.lights.count(light_pool_size), 0u);

  extra.reset();  // releases no pool entry: the pool is still full
  const int probe = alloc_light_index();
  EXPECT_EQ(probe, light_pool_size);
  free_light_index(probe);  // outside the pool: ignored

  all.pop_back();
  EXPECT_EQ(alloc_light_index(), light_pool_size - 1);
  free_light_index(light_pool_size - 1);
}

TEST_F(Lights, TheThresholdFallsByHalfARangeAFrameUntilTheDeviceLimitHolds) {
  std::vector<std::unique_ptr<light>> lights;
  for (int i = 0; i < 20; ++i) {
    lights.push_back(std::make_unique<light>());
    lights.back()->set_range(100.0f);
    lights.back()->set_position(0.0f, 0.0f, 19.0f * static_cast<float>(i + 1));  // 0.19 .. 3.8
  }
  const float expected_current[] = {4.0f, 4.0f, 3.5f, 3.0f, 2.5f, 2.0f, 1.5f, 1.5f, 1.5f, 1.5f};
  for (int f = 0; f < 10; ++f) {
    next_frame(lights);
    EXPECT_FLOAT_EQ(light_switching.current, expected_current[f]) << "frame " << f + 1;
    if (f >= 6) {
      EXPECT_LE(device.enabled_count(), 8) << "frame " << f + 1;
    }
  }
  EXPECT_EQ(device.enabled_count(), 7);  // the lights nearer than 1.5 ranges
}

TEST_F(Lights, ALightAtThreeRangesGoesDarkOnceTheThresholdReachesThree) {
  device.light_limit = 0;  // every frame has too many: the threshold keeps falling
  std::vector<std::unique_ptr<light>> lights;
  lights.push_back(std::make_unique<light>());
  light& l = *lights.back();
  l.set_range(100.0f);
  l.set_position(0.0f, 0.0f, 300.0f);
  const bool expected_on[] = {true, true, true, false};
  for (bool on : expected_on) {
    next_frame(lights);
    EXPECT_EQ(static_cast<bool>(l.enabled), on) << "threshold " << light_switching.current;
    EXPECT_EQ(device.enabled.at(l.index), on);
  }
  EXPECT_FLOAT_EQ(light_switching.current, 3.0f);
  EXPECT_EQ(device.lights.at(l.index).position.z, 300.0f);  // written when switched on
}

TEST_F(Lights, AnInactiveLightIsSwitchedOff) {
  light l;
  proxie.frame_counter = 1;
  l.render();
  EXPECT_TRUE(l.enabled);
  l.active = 0;
  l.render();
  EXPECT_FALSE(l.enabled);
  EXPECT_FALSE(device.enabled.at(l.index));
}

TEST_F(Lights, TheLightFollowsItsFrameOnTheDevice) {
  frame carrier;
  light l;
  carrier.set_rotation(1.57079633f, 0.0f, 0.0f);
  carrier.set_position(10.0f, 2.0f, 0.0f);
  carrier.add_child(&l);
  const platform::gfx::light& written = device.lights.at(l.index);
  EXPECT_FLOAT_EQ(written.position.x, 10.0f);
  EXPECT_NEAR(written.direction.x, 1.0f, 1e-6f);  // the frame's forward axis
  l.detach();
}

TEST_F(Lights, TheRayTestUsesTheLightsOwnSphereAndNotItsChildren) {
  light l;
  l.set_position(0.0f, 0.0f, 50.0f);
  struct always_hit : frame {
    bool hit_ray(const vector3&, const vector3&, frame*& h, float&) override {
      return h = this, true;
    }
  } child;
  child.set_position(0.0f, 100.0f, 0.0f);
  l.add_child(&child);
  frame* hit = nullptr;
  float distance = 0.0f;
  EXPECT_FALSE(l.hit_ray({0, 0, 1}, {0, 100, 0}, hit, distance));  // through the child only
  EXPECT_TRUE(l.hit_ray({0, 0, 1}, {3, 4, 0}, hit, distance));
  EXPECT_EQ(hit, &l);
  EXPECT_FLOAT_EQ(distance, std::sqrt(9.0f + 16.0f + 2500.0f));
  l.collidable = 0;
  EXPECT_FALSE(l.hit_ray({0, 0, 1}, {0, 0, 0}, hit, distance));
  child.detach();
}

}  // namespace
