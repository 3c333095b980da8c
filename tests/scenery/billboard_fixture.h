// A scenery for the billboard tests: a 32 x 32 grid rising 4 m a column from 60 m under the sea
// in the west, so that the shore runs north-south near x = 15 spacings; texture index 1 east of
// column 16, 0 west of it. The scene's camera is made current and placed through its own path.
#pragma once

#include <cmath>
#include <vector>

#include "app/d3d_app.h"
#include "platform/math/math.h"
#include "scene/scene.h"
#include "scene/scene_proxie.h"
#include "scenery_fixture.h"

namespace scenery_test {

class billboard_field : public land_device_test {
 protected:
  void SetUp() override {
    land_device_test::SetUp();
    if (HasFatalFailure()) return;
    grid_spec g;
    g.rows = g.cols = 32;
    std::vector<std::uint8_t> textures(32 * 32);
    for (int r = 0; r < 32; ++r)
      for (int c = 0; c < 32; ++c) textures[r * 32 + c] = c >= 16 ? 1 : 0;
    write_scenery("field", g, plane(32, 32, -60, 4, 0), textures);
    world.land.init();
    world.land.load("field");
    ASSERT_EQ(proxie.scenery_loaded, 1) << app.log_text();
    spacing = world.land.spacing;
    proxie.clock_ms = 10000;
    proxie.frame_time = 0.1f;
    look(platform::math::vector3{20 * spacing, 300.0f, 10 * spacing}, {0.0f, 0.0f, 1.0f});
  }
  void TearDown() override {
    proxie.nearest_hit_mode = 0;
    app.paused = 0;
    land_device_test::TearDown();
  }
  // The camera at `eye` looking along `direction`, as a render pass sets it up.
  void look(const platform::math::vector3& eye, const platform::math::vector3& direction) {
    camera& c = world.camera;
    c.set_position(eye.x, eye.y, eye.z);
    c.set_direction(direction.x, direction.y, direction.z, 0.0f, 1.0f, 0.0f);
    c.derive_rotations();
    c.apply_view(0);
    c.publish();
  }
  float ground(float x, float z) {
    float h = 0.0f;
    proxie.get_ground_height(x, z, h);
    return h;
  }
  float spacing = 0.0f;
};

}  // namespace scenery_test
