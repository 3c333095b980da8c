// The program started headless in a 320 x 240 window in a copy of the default world, past the start
// screen, with helpers that place the camera (the service object's own placing, which lights the
// sky), aim it, render the main view and read its pixels back.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "app/d3d_app.h"
#include "platform/gfx/device.h"
#include "platform/math/math.h"
#include "scene/scene.h"
#include "scene/scene_proxie.h"
#include "support/program_harness.h"

namespace sky_test {

namespace gfx = platform::gfx;
namespace math = platform::math;

// The direction toward a body of the sky at an elevation and azimuth.
inline math::vector3 toward(float elevation, float azimuth) {
  return {-std::sin(azimuth) * std::cos(elevation), std::sin(elevation),
          -std::cos(azimuth) * std::cos(elevation)};
}

inline int brightness(gfx::argb c) {
  return static_cast<int>((c >> 16 & 0xFF) + (c >> 8 & 0xFF) + (c & 0xFF));
}

class sky_program : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(program_.started());
    ASSERT_NE(app.device, nullptr);
    gfx::surface* bb = nullptr;
    app.device->get_back_buffer(&bb);
    gfx::surface_desc desc;
    bb->get_desc(desc);
    bb->release();
    width = static_cast<int>(desc.width);
    height = static_cast<int>(desc.height);
    test_support::enter_running_scene();
    proxie.day = 0.0f;
    proxie.fog_air = 25000.0f;
    proxie.fog_max = 150000.0f;
    proxie.fog_alt = 1000.0f;
    app.use_glow = 1;
  }

  // The camera at a latitude (degrees, on the meridian 0) and altitude at a time of day.
  void place(float latitude, float hour, float altitude = 10.0f) {
    proxie.hour = hour;
    proxie.set_position(0.0f, latitude, altitude);
  }

  // Turns the camera to look along d (the mouse's angles and the camera's own, so the camera's
  // update keeps them), then places it again at its latitude and altitude.
  void aim(const math::vector3& d) {
    const float pitch = std::asin(d.y), yaw = -std::atan2(d.x, d.z);
    world.mouse.pitch = world.camera.view_pitch = pitch;
    world.mouse.yaw = world.camera.view_yaw = yaw;
    proxie.set_position(0.0f, proxie.camera_north, proxie.camera_alt);
  }

  // The latitude's hour (0..12) at which the sun stands at the elevation (rising till noon).
  void place_sun_at(float latitude, float elevation) {
    float lo = 0.0f, hi = 12.0f;
    for (int i = 0; i < 50; ++i) {
      place(latitude, 0.5f * (lo + hi));
      (proxie.sky_state[0] < elevation ? lo : hi) = proxie.hour;
    }
  }

  math::vector3 sun() const { return toward(proxie.sky_state[0], proxie.sky_state[1]); }

  // One frame of the main window's render path, and what it showed, row by row from the top.
  std::vector<gfx::argb> render() {
    world.render_frame();
    return pixels();
  }

  std::vector<gfx::argb> pixels() const {
    gfx::surface* bb = nullptr;
    app.device->get_back_buffer(&bb);
    std::vector<gfx::argb> px;
    EXPECT_EQ(app.device->read_pixels(bb, {0, 0, width, height}, px), platform::os::s_ok);
    bb->release();
    for (gfx::argb& c : px) c &= 0xFFFFFFu;
    return px;
  }

  gfx::argb at(const std::vector<gfx::argb>& px, int x, int y) const {
    return px[static_cast<std::size_t>(y) * width + static_cast<std::size_t>(x)];
  }

  // The pixel a world direction from the camera falls on, through the camera's view.
  bool project(const math::vector3& d, float& x, float& y) const {
    const math::matrix view_projection =
        math::matrix_multiply(world.camera.get_inverse_world(), world.camera.projection);
    const math::vector3 p = world.camera.world_position() + d * 1000.0f;
    const math::vector4 c = math::vec3_transform(p, view_projection);
    if (c.w <= 0.0f) return false;
    x = (c.x / c.w + 1.0f) * 0.5f * width;
    y = (1.0f - c.y / c.w) * 0.5f * height;
    return true;
  }

  test_support::program_harness program_{test_support::default_world{}};
  int width = 0, height = 0;  // of the back buffer: the window's client area
};

}  // namespace sky_test
