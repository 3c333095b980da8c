// The wave sea in the running program on the default world: the camera 20 m over open sea with
// the waves switched on, the water under it moving from frame to frame, and the default world's
// buoy riding the waves on a floater.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <vector>

#include "app/d3d_app.h"
#include "scene/scene.h"
#include "scene/scene_proxie.h"
#include "scene_graph/mesh.h"
#include "support/program_harness.h"

namespace {

double correlation(const std::vector<float>& a, const std::vector<float>& b, std::size_t from) {
  const double count = static_cast<double>(a.size() - from);
  double ma = 0.0, mb = 0.0;
  for (std::size_t i = from; i < a.size(); ++i) {
    ma += a[i] / count;
    mb += b[i] / count;
  }
  double ab = 0.0, aa = 0.0, bb = 0.0;
  for (std::size_t i = from; i < a.size(); ++i) {
    ab += (a[i] - ma) * (b[i] - mb);
    aa += (a[i] - ma) * (a[i] - ma);
    bb += (b[i] - mb) * (b[i] - mb);
  }
  return ab / std::sqrt(aa * bb);
}

TEST(sea_world, TheWaterUnderTheCameraMovesWithTheWavesAndABuoyRidesThem) {
  test_support::program_harness program(test_support::small_window_settings() + "1\t[use_waves]\n");
  ASSERT_TRUE(program.started());
  std::filesystem::copy(KS_WORLD_DIR "/common", program.folder().path() / "common",
                        std::filesystem::copy_options::recursive);
  test_support::enter_running_scene();
  proxie.set_position(0.0f, 0.0f, 20.0f);

  frame* objects = nullptr;
  ASSERT_TRUE(create_frame(nullptr, &objects, "objects"));
  frame* buoy = nullptr;
  // Placed as the scenery's object lists place their buoys, half the float under water.
  ASSERT_EQ(proxie.create_floater(objects, &buoy, 0.5f, true), platform::os::s_ok);
  mesh* model = new mesh;
  model->owned = 1;
  buoy->add_child(model);
  ASSERT_TRUE(model->load("common\\buoy.x")) << app.log_text();
  buoy->compute_bounds(true);
  ASSERT_TRUE(program.settle());
  const platform::math::vector3 eye = world.camera.world_position();
  const float bx = eye.x + 6.0f, bz = eye.z + 4.0f;
  float start = 0.0f;
  proxie.get_water_height(bx, bz, start);
  buoy->set_position(bx, start - 0.5f, bz);

  std::vector<float> camera_water, buoy_water, buoy_y;
  for (int frame = 0; frame < 240; ++frame) {
    ASSERT_TRUE(program.settle());
    objects->update();  // as the land's update runs its object roots
    const platform::math::vector3 p = world.camera.world_position();
    float h = 0.0f, direct = 0.0f, under = 0.0f;
    proxie.get_water_height(p.x, p.z, h);
    world.sea.height_at(p.x, p.z, &direct);
    ASSERT_EQ(h, direct);
    camera_water.push_back(h);
    const platform::math::vector3 b = buoy->world_position();
    proxie.get_water_height(b.x, b.z, under);
    buoy_water.push_back(under);
    buoy_y.push_back(b.y);
  }
  ASSERT_TRUE(app.waves_active);
  int changes = 0;
  for (std::size_t i = 1; i < camera_water.size(); ++i)
    changes += camera_water[i] != camera_water[i - 1];
  EXPECT_GT(changes, 200);

  // Past the first half second the buoy heaves with the water under it.
  const std::size_t from = 50;
  const auto range = [&](const std::vector<float>& v) {
    const auto [low, high] = std::minmax_element(v.begin() + from, v.end());
    return *high - *low;
  };
  const float swell = range(buoy_water);
  ASSERT_GT(swell, 0.05f);
  EXPECT_GT(range(buoy_y), 0.5f * swell);
  EXPECT_GT(correlation(buoy_y, buoy_water, from), 0.8);
  double offset = 0.0;
  for (std::size_t i = from; i < buoy_y.size(); ++i) offset += buoy_water[i] - buoy_y[i];
  EXPECT_NEAR(offset / static_cast<double>(buoy_y.size() - from), 0.5, 0.1);
  release_frame(&objects);
}

}  // namespace
