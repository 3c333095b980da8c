// The scene graph on the program's real device: once the program has started, its lights, its
// camera's view and projection and its fog density reach the device, and the device's limits
// and viewport reach the scene graph; after the shutdown the null form answers again.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "app/d3d_app.h"
#include "scene/scene.h"
#include "scene/scene_proxie.h"
#include "scene_graph/light.h"
#include "support/program_harness.h"

namespace {

namespace gfx = platform::gfx;

bool same(const platform::math::matrix& a, const platform::math::matrix& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

TEST(DeviceSeam, LightsCameraAndFogReachTheRealDevice) {
  {
    test_support::program_harness program;
    ASSERT_TRUE(program.started());
    gfx::device& d = *app.device;
    render_device& seam = scene_device();
    EXPECT_TRUE(seam.exists());
    EXPECT_EQ(seam.max_active_lights(), d.get_caps().max_active_lights);
    const gfx::viewport v = d.get_viewport();
    EXPECT_EQ(seam.viewport().width, v.width);
    EXPECT_EQ(seam.viewport().height, v.height);

    auto l = std::make_unique<light>();
    ASSERT_TRUE(l->has_index());
    l->set_position(0.0f, 0.0f, 10.0f);
    ++proxie.frame_counter;
    l->render();
    EXPECT_TRUE(d.get_light_enable(static_cast<std::uint32_t>(l->index)));
    gfx::light on_device;
    ASSERT_EQ(d.get_light(static_cast<std::uint32_t>(l->index), on_device), platform::os::s_ok);
    EXPECT_FLOAT_EQ(on_device.range, l->d3d_light.range);
    const int index = l->index;
    l.reset();  // a light that goes switches its device light off
    EXPECT_FALSE(d.get_light_enable(static_cast<std::uint32_t>(index)));

    world.camera.set_position(5.0f, 20.0f, -30.0f);
    world.camera.apply_view(0);
    EXPECT_TRUE(same(d.get_transform(gfx::transform::view), world.camera.get_inverse_world()));
    EXPECT_TRUE(same(d.get_transform(gfx::transform::projection), world.camera.projection));

    seam.set_fog_density(0.125f);
    const std::uint32_t bits = d.get_render_state(gfx::rs::fog_density);
    float density = 0.0f;
    std::memcpy(&density, &bits, sizeof density);
    EXPECT_FLOAT_EQ(density, 0.125f);
  }
  EXPECT_FALSE(scene_device().exists());
  EXPECT_EQ(scene_device().max_active_lights(), 0);
}

}  // namespace
