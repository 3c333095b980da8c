// Texture formats: texels written through a lock read back as the colours they encode, DXT
// blocks decode the same with and without the driver's S3TC, and volume textures sample
// by depth.
#include <cstring>

#include "gfx_fixture.h"
#include "platform/gfx/dxt.h"

namespace gfx_test {
namespace {

struct format_case {
  const char* name;
  gfx::format fmt;
  std::vector<std::uint8_t> texel;  // one texel (or one 4x4 block, repeated)
  int expect[4];                    // sampled r, g, b, a
};

std::vector<format_case> format_cases() {
  // A DXT1 block whose two end colours are pure red (0xF800) and pure blue (0x001F), every
  // index 0: all red.
  const std::vector<std::uint8_t> dxt1 = {0x00, 0xF8, 0x1F, 0x00, 0, 0, 0, 0};
  // DXT5: alpha end points 0x80 and 0x80, then the same colour block.
  std::vector<std::uint8_t> dxt5 = {0x80, 0x80, 0, 0, 0, 0, 0, 0};
  dxt5.insert(dxt5.end(), dxt1.begin(), dxt1.end());
  // DXT3: explicit 4-bit alphas of 0x8 (136 of 255).
  std::vector<std::uint8_t> dxt3(8, 0x88);
  dxt3.insert(dxt3.end(), dxt1.begin(), dxt1.end());
  return {
      {"a8r8g8b8", gfx::format::a8r8g8b8, {0x30, 0x20, 0x10, 0x80}, {0x10, 0x20, 0x30, 0x80}},
      {"x8r8g8b8 alpha is opaque",
       gfx::format::x8r8g8b8,
       {0x30, 0x20, 0x10, 0x00},
       {0x10, 0x20, 0x30, 255}},
      {"r5g6b5", gfx::format::r5g6b5, {0x00, 0xF8}, {255, 0, 0, 255}},
      {"r5g6b5 green", gfx::format::r5g6b5, {0xE0, 0x07}, {0, 255, 0, 255}},
      {"a1r5g5b5", gfx::format::a1r5g5b5, {0x1F, 0x80}, {0, 0, 255, 255}},
      {"a1r5g5b5 clear", gfx::format::a1r5g5b5, {0x1F, 0x00}, {0, 0, 255, 0}},
      {"a4r4g4b4", gfx::format::a4r4g4b4, {0x0F, 0x8F}, {255, 0, 255, 136}},
      {"l8", gfx::format::l8, {0x40}, {0x40, 0x40, 0x40, 255}},
      {"a8", gfx::format::a8, {0x40}, {0, 0, 0, 0x40}},
      {"dxt1", gfx::format::dxt1, dxt1, {255, 0, 0, 255}},
      {"dxt3", gfx::format::dxt3, dxt3, {255, 0, 0, 136}},
      {"dxt5", gfx::format::dxt5, dxt5, {255, 0, 0, 128}},
  };
}

class formats_test : public device_test {
 protected:
  // Draws a 4x4 texture of one texel value over a quad and reads the colour; alpha is shown
  // as the grey level of a second draw that selects it.
  void sample(const format_case& c, int out[4]) {
    gfx::texture* t = nullptr;
    ASSERT_EQ(dev_->create_texture(4, 4, 1, 0, c.fmt, gfx::pool::managed, &t), os::s_ok);
    gfx::locked_rect lr;
    ASSERT_EQ(t->lock_rect(0, lr, nullptr, 0), os::s_ok);
    auto* bits = static_cast<std::uint8_t*>(lr.bits);
    const bool block = c.texel.size() >= 8;
    for (int y = 0; y < (block ? 1 : 4); ++y) {
      for (int x = 0; x < (block ? 1 : 4); ++x) {
        std::memcpy(bits + y * lr.pitch + x * c.texel.size(), c.texel.data(), c.texel.size());
      }
    }
    ASSERT_EQ(t->unlock_rect(0), os::s_ok);
    dev_->set_texture(0, t);
    dev_->set_texture_stage_state(0, gfx::tss::color_op, gfx::value::top_select_arg1);
    dev_->set_texture_stage_state(0, gfx::tss::color_arg1, gfx::value::ta_texture);
    clear(0xFF000000);
    draw_rect(0, 0, 16, 16, 0xFFFFFFFF);
    const gfx::argb color = pixel(8, 8);
    dev_->set_texture_stage_state(0, gfx::tss::color_arg1,
                                  gfx::value::ta_texture | gfx::value::ta_alpha_replicate);
    draw_rect(0, 0, 16, 16, 0xFFFFFFFF);
    const gfx::argb alpha = pixel(8, 8);
    out[0] = red(color);
    out[1] = green(color);
    out[2] = blue(color);
    out[3] = red(alpha);
    dev_->set_texture(0, nullptr);
    t->release();
  }
};

TEST_F(formats_test, locked_texels_sample_as_their_colours) {
  for (const format_case& c : format_cases()) {
    SCOPED_TRACE(c.name);
    int got[4] = {};
    sample(c, got);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(got[i], c.expect[i], 3) << "channel " << i;
  }
}

TEST(dxt_decoder, decodes_blocks_as_the_driver_does) {
  for (const format_case& c : format_cases()) {
    if (c.texel.size() < 8) continue;
    SCOPED_TRACE(c.name);
    std::uint8_t bgra[4 * 4 * 4] = {};
    gfx::decompress_dxt(c.fmt, c.texel.data(), 4, 4, bgra);
    for (int p = 0; p < 16; ++p) {
      EXPECT_NEAR(bgra[p * 4 + 2], c.expect[0], 1);
      EXPECT_NEAR(bgra[p * 4 + 0], c.expect[2], 1);
      EXPECT_NEAR(bgra[p * 4 + 3], c.expect[3], 1);
    }
  }
  // The three-colour mode of DXT1 (first end point not above the second): index 3 is clear.
  const std::uint8_t clear_block[8] = {0x1F, 0x00, 0x00, 0xF8, 0xFF, 0xFF, 0xFF, 0xFF};
  std::uint8_t bgra[2 * 2 * 4] = {};
  gfx::decompress_dxt(gfx::format::dxt1, clear_block, 2, 2, bgra);  // a partial block
  EXPECT_EQ(bgra[3], 0);
  EXPECT_EQ(bgra[2 * 4 + 3], 0);
}

TEST_F(formats_test, volume_texture_samples_by_depth) {
  gfx::volume_texture* v = nullptr;
  ASSERT_EQ(
      dev_->create_volume_texture(2, 2, 2, 1, 0, gfx::format::a8r8g8b8, gfx::pool::managed, &v),
      os::s_ok);
  gfx::locked_box lb;
  ASSERT_EQ(v->lock_box(0, lb, 0), os::s_ok);
  for (int z = 0; z < 2; ++z) {
    for (int i = 0; i < 4; ++i) {
      auto* slice = static_cast<std::uint8_t*>(lb.bits) + z * lb.slice_pitch;
      reinterpret_cast<gfx::argb*>(slice)[i] = z ? 0xFF00FF00u : 0xFFFF0000u;
    }
  }
  ASSERT_EQ(v->unlock_box(0), os::s_ok);
  dev_->set_texture(0, v);
  dev_->set_texture_stage_state(0, gfx::tss::color_op, gfx::value::top_select_arg1);
  struct volume_vertex {
    float x, y, z, rhw;
    float u, v, w;
  };
  const std::uint32_t fvf = gfx::fvf::xyzrhw | gfx::fvf::tex1 | gfx::fvf::texcoord_size3(0);
  struct depth_case {
    float w;
    int r, g;
  } cases[] = {{0.25f, 255, 0}, {0.75f, 0, 255}};
  for (const depth_case& c : cases) {
    const volume_vertex q[4] = {{0, 0, 0.5f, 1, 0.5f, 0.5f, c.w},
                                {16, 0, 0.5f, 1, 0.5f, 0.5f, c.w},
                                {0, 16, 0.5f, 1, 0.5f, 0.5f, c.w},
                                {16, 16, 0.5f, 1, 0.5f, 0.5f, c.w}};
    clear(0xFF000000);
    ASSERT_EQ(dev_->set_fvf(fvf), os::s_ok);
    ASSERT_EQ(dev_->draw_primitive_up(gfx::primitive::triangle_strip, 2, q, sizeof q[0]), os::s_ok);
    EXPECT_TRUE(near_color(pixel(8, 8), c.r, c.g, 0, 0)) << "w " << c.w;
  }
  dev_->set_texture(0, nullptr);
  v->release();
}

// A lock reads the target's pixels as last drawn, whether it was the target again since the
// last lock or still is, and a read-only lock writes nothing back.
TEST_F(formats_test, a_lockable_render_target_locks_what_was_drawn_last) {
  gfx::surface* rt = nullptr;
  gfx::surface* back = nullptr;
  ASSERT_EQ(dev_->create_render_target(8, 8, gfx::format::a8r8g8b8, 0, true, &rt), os::s_ok);
  ASSERT_EQ(dev_->get_back_buffer(&back), os::s_ok);
  const auto corner = [&](std::uint32_t flags, gfx::argb write = 0) {
    gfx::locked_rect lr;
    EXPECT_EQ(rt->lock_rect(lr, nullptr, flags), os::s_ok);
    auto* px = static_cast<gfx::argb*>(lr.bits);
    const gfx::argb seen = px[0];
    if (write) px[0] = write;
    rt->unlock_rect();
    return seen;
  };
  const auto draw_into = [&](gfx::argb colour, bool stay) {
    ASSERT_EQ(dev_->set_render_target(0, rt), os::s_ok);
    ASSERT_EQ(dev_->clear(0, nullptr, gfx::clear_target, colour, 1.0f, 0), os::s_ok);
    if (!stay) {
      ASSERT_EQ(dev_->set_render_target(0, back), os::s_ok);
    }
  };
  draw_into(0xFF102030, false);
  EXPECT_EQ(corner(gfx::lock_read_only), 0xFF102030u);
  EXPECT_EQ(corner(gfx::lock_read_only), 0xFF102030u) << "nothing drawn between";
  draw_into(0xFF405060, false);
  EXPECT_EQ(corner(gfx::lock_read_only), 0xFF405060u) << "the target again since";
  draw_into(0xFF708090, true);
  EXPECT_EQ(corner(gfx::lock_read_only), 0xFF708090u);
  ASSERT_EQ(dev_->clear(0, nullptr, gfx::clear_target, 0xFFA0B0C0, 1.0f, 0), os::s_ok);
  EXPECT_EQ(corner(0, 0xFF0000FF), 0xFFA0B0C0u) << "still the target";
  ASSERT_EQ(dev_->set_render_target(0, back), os::s_ok);
  const auto target_corner = [&] {
    std::vector<gfx::argb> px;
    EXPECT_EQ(dev_->read_pixels(rt, {0, 0, 1, 1}, px), os::s_ok);
    return px.empty() ? 0u : px[0];
  };
  EXPECT_EQ(target_corner(), 0xFF0000FFu) << "a writing lock writes back";
  corner(gfx::lock_read_only, 0xFF00FF00);
  EXPECT_EQ(target_corner(), 0xFF0000FFu) << "a read-only lock does not";
  back->release();
  rt->release();
}

TEST_F(formats_test, lockable_render_target_and_multisampled_back_buffer) {
  gfx::surface* rt = nullptr;
  ASSERT_EQ(dev_->create_render_target(8, 8, gfx::format::x8r8g8b8, 0, true, &rt), os::s_ok);
  ASSERT_EQ(dev_->set_render_target(0, rt), os::s_ok);
  dev_->set_depth_stencil_surface(nullptr);
  ASSERT_EQ(dev_->clear(0, nullptr, gfx::clear_target, 0xFF123456, 1.0f, 0), os::s_ok);
  gfx::locked_rect lr;
  ASSERT_EQ(rt->lock_rect(lr, nullptr, gfx::lock_read_only), os::s_ok);
  EXPECT_EQ(static_cast<gfx::argb*>(lr.bits)[7 * lr.pitch / 4 + 7] & 0xFFFFFFu, 0x123456u);
  rt->unlock_rect();
  // A reset returns the targets to the back buffer, here with four samples.
  gfx::present_parameters p = dev_->parameters();
  p.multisample = 4;
  ASSERT_EQ(dev_->reset(p), os::s_ok);
  clear(0xFF000000);
  const rhw_vertex tri[3] = {{0, 0, 0.5f, 1, 0xFFFFFFFF, 0, 0},
                             {100, 0, 0.5f, 1, 0xFFFFFFFF, 0, 0},
                             {0, 100, 0.5f, 1, 0xFFFFFFFF, 0, 0}};
  dev_->set_fvf(rhw_fvf);
  dev_->draw_primitive_up(gfx::primitive::triangle_list, 1, tri, sizeof(rhw_vertex));
  EXPECT_TRUE(near_color(pixel(10, 10), 255, 255, 255, 0));
  // Some pixel on the diagonal edge mixes its samples.
  bool mixed = false;
  for (int x = 40; x < 60; ++x) mixed = mixed || (red(pixel(x, 50)) > 0 && red(pixel(x, 50)) < 255);
  EXPECT_TRUE(mixed);
  EXPECT_EQ(dev_->present(nullptr, nullptr, nullptr), os::s_ok);
  rt->release();
}

}  // namespace
}  // namespace gfx_test
