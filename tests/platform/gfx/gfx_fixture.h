// A headless window and device for the rendering tests: SDL's offscreen driver, a 320 x 240
// window and a software device, with helpers to draw quads and read pixels back.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/gfx/device.h"
#include "platform/os/messages.h"

namespace gfx_test {

namespace gfx = platform::gfx;
namespace math = platform::math;
namespace os = platform::os;

inline constexpr int width = 320, height = 240;

struct rhw_vertex {
  float x, y, z, rhw;
  gfx::argb color;
  float u, v;
};
inline constexpr std::uint32_t rhw_fvf = gfx::fvf::xyzrhw | gfx::fvf::diffuse | gfx::fvf::tex1;

struct color_vertex {
  float x, y, z;
  gfx::argb color;
};
inline constexpr std::uint32_t color_fvf = gfx::fvf::xyz | gfx::fvf::diffuse;

struct lit_vertex {
  float x, y, z;
  float nx, ny, nz;
};
inline constexpr std::uint32_t lit_fvf = gfx::fvf::xyz | gfx::fvf::normal;

inline math::matrix identity() {
  math::matrix m;
  for (int i = 0; i < 4; ++i) m.m[i][i] = 1.0f;
  return m;
}

// Left-handed perspective projection, depth 0..1 (a 90 degree vertical field of view).
inline math::matrix perspective(float near_z, float far_z) {
  math::matrix m;
  const float ys = 1.0f, xs = ys * height / width;
  m.m[0][0] = xs;
  m.m[1][1] = ys;
  m.m[2][2] = far_z / (far_z - near_z);
  m.m[2][3] = 1.0f;
  m.m[3][2] = -near_z * far_z / (far_z - near_z);
  return m;
}

// The bits of a float render state.
inline std::uint32_t float_bits(float f) {
  std::uint32_t u = 0;
  std::memcpy(&u, &f, 4);
  return u;
}

inline int red(gfx::argb c) {
  return static_cast<int>((c >> 16) & 255);
}
inline int green(gfx::argb c) {
  return static_cast<int>((c >> 8) & 255);
}
inline int blue(gfx::argb c) {
  return static_cast<int>(c & 255);
}

class device_test : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    ASSERT_TRUE(os::init_windows());
    os::window_desc d;
    d.title = "gfx test";
    d.width = width;
    d.height = height;
    d.hidden_frame = true;
    window_ = os::create_window(d);
    ASSERT_NE(window_, nullptr);
    params_.device_window = window_;
    params_.auto_depth_stencil_format = gfx::format::d24s8;
    ASSERT_EQ(gfx::device::create(0, gfx::device_type::software, window_, params_, dev_,
                                  [this](const std::string& line) { log_.push_back(line); }),
              os::s_ok);
    dev_->set_render_state(gfx::rs::lighting, 0);
    dev_->set_render_state(gfx::rs::cull_mode, gfx::value::cull_none);
    // Texture x vertex alpha, as the program's passes set it; a stage without a texture
    // reads white, so untextured draws keep their vertex alpha.
    dev_->set_texture_stage_state(0, gfx::tss::alpha_op, gfx::value::top_modulate);
    dev_->set_texture_stage_state(0, gfx::tss::alpha_arg2, gfx::value::ta_diffuse);
  }

  void TearDown() override {
    dev_.reset();
    os::shutdown_windows();
  }

  gfx::argb pixel(int x, int y) {
    gfx::surface* bb = nullptr;
    dev_->get_back_buffer(&bb);
    std::vector<gfx::argb> px;
    EXPECT_EQ(dev_->read_pixels(bb, {x, y, x + 1, y + 1}, px), os::s_ok);
    bb->release();
    return px.empty() ? 0 : px[0];
  }

  void clear(gfx::argb c) {
    ASSERT_EQ(dev_->clear(0, nullptr, gfx::clear_target | gfx::clear_zbuffer | gfx::clear_stencil,
                          c, 1.0f, 0),
              os::s_ok);
  }

  // A screen rectangle in pixels with one colour and texture coordinates u0..u1, v0..v1.
  void draw_rect(float l, float t, float r, float b, gfx::argb c, float u0 = 0.0f, float v0 = 0.0f,
                 float u1 = 1.0f, float v1 = 1.0f, float z = 0.5f) {
    const rhw_vertex q[4] = {{l - 0.5f, t - 0.5f, z, 1.0f, c, u0, v0},
                             {r - 0.5f, t - 0.5f, z, 1.0f, c, u1, v0},
                             {l - 0.5f, b - 0.5f, z, 1.0f, c, u0, v1},
                             {r - 0.5f, b - 0.5f, z, 1.0f, c, u1, v1}};
    ASSERT_EQ(dev_->set_fvf(rhw_fvf), os::s_ok);
    ASSERT_EQ(dev_->draw_primitive_up(gfx::primitive::triangle_strip, 2, q, sizeof(rhw_vertex)),
              os::s_ok);
  }

  // A texture of w x h A8R8G8B8 texels from a function of (x, y).
  template <class F>
  gfx::texture* make_texture(int w, int h, F texel) {
    gfx::texture* t = nullptr;
    EXPECT_EQ(dev_->create_texture(w, h, 1, 0, gfx::format::a8r8g8b8, gfx::pool::managed, &t),
              os::s_ok);
    gfx::locked_rect lr;
    EXPECT_EQ(t->lock_rect(0, lr, nullptr, 0), os::s_ok);
    for (int y = 0; y < h; ++y) {
      auto* row = reinterpret_cast<gfx::argb*>(static_cast<std::uint8_t*>(lr.bits) + y * lr.pitch);
      for (int x = 0; x < w; ++x) row[x] = texel(x, y);
    }
    EXPECT_EQ(t->unlock_rect(0), os::s_ok);
    return t;
  }

  os::window* window_ = nullptr;
  gfx::present_parameters params_;
  std::unique_ptr<gfx::device> dev_;
  std::vector<std::string> log_;  // what the device reported
};

// Whether a colour is within `tol` of (r, g, b) in each channel.
inline ::testing::AssertionResult near_color(gfx::argb c, int r, int g, int b, int tol) {
  if (std::abs(red(c) - r) <= tol && std::abs(green(c) - g) <= tol &&
      std::abs(blue(c) - b) <= tol) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure()
         << "got (" << red(c) << ", " << green(c) << ", " << blue(c) << "), want (" << r << ", "
         << g << ", " << b << ") within " << tol;
}

}  // namespace gfx_test
