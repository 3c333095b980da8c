// The device itself: creation and caps, clears with viewports, present, the resize and reset
// cycle, render targets read back, loader threads, and refused requests.
#include <epoxy/gl.h>

#include <cstring>
#include <functional>
#include <thread>

#include "gfx_fixture.h"

namespace gfx_test {
namespace {

TEST_F(device_test, caps_come_from_the_driver) {
  const gfx::caps& c = dev_->get_caps();
  EXPECT_FALSE(c.adapter.empty());
  EXPECT_GE(c.max_texture_width, 2048);
  EXPECT_EQ(c.max_active_lights, 8);
  EXPECT_GE(c.max_user_clip_planes, 4);
  EXPECT_EQ(c.max_vertex_blend_matrices, 4);
  EXPECT_EQ(c.vertex_shader_major, 3);
  // Indices above 16 bits have to be usable, so index32 style meshes are not cut off at 65535.
  EXPECT_GT(c.max_vertex_index, 0xFFFFu);
  EXPECT_GT(c.texture_memory_mb, 0);
  EXPECT_EQ(dev_->type(), gfx::device_type::software);
  EXPECT_FALSE(gfx::driver_selectable());
  EXPECT_EQ(dev_->parameters().back_buffer_width, static_cast<std::uint32_t>(width));
  EXPECT_EQ(dev_->parameters().back_buffer_height, static_cast<std::uint32_t>(height));
}

TEST_F(device_test, adapters_modes_and_formats) {
  ASSERT_GE(gfx::adapter_count(), 1u);
  gfx::display_mode desktop;
  ASSERT_TRUE(gfx::desktop_mode(0, desktop));
  EXPECT_GT(desktop.width, 0u);
  // Every mode is offered in both formats, in the same order.
  const auto low = gfx::display_modes(0, gfx::format::r5g6b5);
  // The two lists are compared by length and first entry, so code may carry a mode's position from
  // one format's list to the other.
  const auto high = gfx::display_modes(0, gfx::format::x8r8g8b8);
  ASSERT_FALSE(low.empty());
  ASSERT_EQ(low.size(), high.size());
  EXPECT_EQ(low[0].width, high[0].width);
  EXPECT_EQ(high[0].fmt, gfx::format::x8r8g8b8);
  // A format that cannot be displayed gives an empty list, not an error.
  EXPECT_TRUE(gfx::display_modes(0, gfx::format::a8).empty());
  // The same format can pass for one usage and fail for another: a8r8g8b8 is fine as a plain
  // texture but not as a depth buffer, and compressed dxt formats can be sampled but not rendered
  // to.
  struct format_case {
    std::uint32_t usage;
    gfx::format fmt;
    bool ok;
  } cases[] = {
      {0, gfx::format::a8r8g8b8, true},
      {0, gfx::format::v8u8, true},
      {0, gfx::format::dxt5, true},
      {gfx::usage_depth_stencil, gfx::format::d24s8, true},
      {gfx::usage_depth_stencil, gfx::format::d24x4s4, false},
      {gfx::usage_depth_stencil, gfx::format::a8r8g8b8, false},
      {gfx::usage_render_target, gfx::format::dxt1, false},
      {gfx::usage_render_target, gfx::format::r5g6b5, true},
  };
  for (const format_case& c : cases) {
    EXPECT_EQ(gfx::check_device_format(c.usage, c.fmt) == os::s_ok, c.ok)
        << static_cast<std::uint32_t>(c.fmt);
  }
}

TEST_F(device_test, clear_fills_the_viewport_only) {
  clear(0xFF0000FF);
  // The viewport covers columns 100 to 139 and rows 50 to 79. The probes below sit on its first
  // and last pixel and one pixel outside its right, left and bottom edges, so an off-by-one or a
  // flipped y axis would be caught.
  ASSERT_EQ(dev_->set_viewport({100, 50, 40, 30, 0.0f, 1.0f}), os::s_ok);
  ASSERT_EQ(dev_->clear(0, nullptr, gfx::clear_target, 0xFFFF0000, 1.0f, 0), os::s_ok);
  EXPECT_TRUE(near_color(pixel(100, 50), 255, 0, 0, 0));
  EXPECT_TRUE(near_color(pixel(139, 79), 255, 0, 0, 0));
  EXPECT_TRUE(near_color(pixel(140, 50), 0, 0, 255, 0));
  EXPECT_TRUE(near_color(pixel(99, 79), 0, 0, 255, 0));
  EXPECT_TRUE(near_color(pixel(100, 80), 0, 0, 255, 0));
}

TEST_F(device_test, resize_needs_a_reset_that_keeps_resources) {
  gfx::texture* t = make_texture(2, 2, [](int, int) { return 0xFF00FF00u; });
  EXPECT_EQ(dev_->test_cooperative_level(), os::s_ok);
  // Resizing the window does not resize the back buffer by itself. The device reports that it
  // needs a reset until the caller does one.
  os::set_window_rect(window_, 0, 0, 200, 100);
  EXPECT_EQ(dev_->test_cooperative_level(), os::err_devicenotreset);
  gfx::present_parameters p = dev_->parameters();
  p.back_buffer_width = p.back_buffer_height = 0;  // the window's new client size
  ASSERT_EQ(dev_->reset(p), os::s_ok);
  EXPECT_EQ(dev_->test_cooperative_level(), os::s_ok);
  EXPECT_EQ(dev_->parameters().back_buffer_width, 200u);
  // The texture made before the reset still draws.
  clear(0xFF000000);
  dev_->set_texture(0, t);
  draw_rect(0, 0, 200, 100, 0xFFFFFFFF);
  // The far corner of the new size, so the back buffer, viewport and projection all have to follow
  // the reset.
  EXPECT_TRUE(near_color(pixel(199, 99), 0, 255, 0, 0));
  EXPECT_EQ(dev_->present(nullptr, nullptr, nullptr), os::s_ok);
  // The texture is taken off the stage before the test gives up its reference.
  dev_->set_texture(0, nullptr);
  t->release();
}

TEST_F(device_test, full_screen_and_back) {
  // The same parameters, back buffer size included, are used in both directions; just the windowed
  // flag and the presentation interval change between the resets.
  gfx::present_parameters p = dev_->parameters();
  p.windowed = false;
  p.presentation_interval = gfx::present_interval_default;  // full screen waits for the display
  ASSERT_EQ(dev_->reset(p), os::s_ok);
  EXPECT_EQ(dev_->test_cooperative_level(), os::s_ok);
  clear(0xFF00FF00);
  EXPECT_EQ(dev_->present(nullptr, nullptr, nullptr), os::s_ok);
  p.windowed = true;
  p.presentation_interval = gfx::present_interval_immediate;
  ASSERT_EQ(dev_->reset(p), os::s_ok);
  EXPECT_EQ(dev_->test_cooperative_level(), os::s_ok);
}

TEST_F(device_test, presents_into_another_window) {
  os::window_desc d;
  d.width = 64;
  d.height = 48;
  d.hidden_frame = true;
  os::window* other = os::create_window(d);
  ASSERT_NE(other, nullptr);
  clear(0xFF102030);
  EXPECT_EQ(dev_->present(nullptr, nullptr, other), os::s_ok);
  // A null window means the device's own one, so this present has to undo the switch made by the
  // one before.
  EXPECT_EQ(dev_->present(nullptr, nullptr, nullptr), os::s_ok);
  // The context is back on the main window: drawing and reading go on there.
  clear(0xFF405060);
  EXPECT_TRUE(near_color(pixel(5, 5), 0x40, 0x50, 0x60, 0));
}

TEST_F(device_test, render_target_reads_back_and_restores) {
  gfx::render_to_surface* rts = nullptr;
  gfx::texture* target = nullptr;
  ASSERT_EQ(dev_->create_texture(64, 32, 1, gfx::usage_render_target, gfx::format::a8r8g8b8,
                                 gfx::pool::default_pool, &target),
            os::s_ok);
  // The helper is made with its own D16 depth buffer, so rendering to the texture does not depend
  // on the size or format of the device's depth buffer.
  ASSERT_EQ(
      dev_->create_render_to_surface(64, 32, gfx::format::a8r8g8b8, true, gfx::format::d16, &rts),
      os::s_ok);
  gfx::surface* level = nullptr;
  ASSERT_EQ(target->get_surface_level(0, &level), os::s_ok);
  clear(0xFF000000);
  // From here to end_scene, clears and draws go to the texture level in place of the back buffer.
  // The reads and the draw with the texture come after end_scene for that reason.
  ASSERT_EQ(rts->begin_scene(level, nullptr), os::s_ok);
  ASSERT_EQ(dev_->clear(0, nullptr, gfx::clear_target | gfx::clear_zbuffer, 0xFF00FF00, 1.0f, 0),
            os::s_ok);
  // A D16 buffer has no stencil to clear.
  EXPECT_EQ(dev_->clear(0, nullptr, gfx::clear_stencil, 0, 1.0f, 0), os::err_invalidcall);
  draw_rect(0, 0, 32, 16, 0xFFFF0000);  // top-left quarter red
  ASSERT_EQ(rts->end_scene(), os::s_ok);
  std::vector<gfx::argb> px;
  // Pixels come back row by row from the top, 64 to a row, so index 31 * 64 + 63 = 2047 is the
  // last pixel of the last row.
  ASSERT_EQ(dev_->read_pixels(level, {0, 0, 64, 32}, px), os::s_ok);
  EXPECT_TRUE(near_color(px[0], 255, 0, 0, 0));             // top-left
  EXPECT_TRUE(near_color(px[31 * 64 + 63], 0, 255, 0, 0));  // bottom-right
  // Copied into a plain surface too.
  gfx::surface* plain = nullptr;
  ASSERT_EQ(dev_->create_offscreen_plain_surface(64, 32, gfx::format::a8r8g8b8, &plain), os::s_ok);
  // The rendered pixels are copied to a surface that can be locked, and the lock must see the same
  // top-left red.
  ASSERT_EQ(dev_->get_render_target_data(level, plain), os::s_ok);
  gfx::locked_rect lr;
  ASSERT_EQ(plain->lock_rect(lr, nullptr, gfx::lock_read_only), os::s_ok);
  EXPECT_EQ(static_cast<gfx::argb*>(lr.bits)[0], 0xFFFF0000u);
  plain->unlock_rect();
  // The rendered texture then draws on the back buffer, top row still on top.
  dev_->set_texture(0, target);
  // Drawn at the texture's own size, so (2, 2) falls in the red quarter and (60, 28) in the green.
  // OpenGL puts row 0 at the bottom, and a flip missed on either the rendering or the sampling
  // side would turn the picture over.
  draw_rect(0, 0, 64, 32, 0xFFFFFFFF);
  EXPECT_TRUE(near_color(pixel(2, 2), 255, 0, 0, 2));
  EXPECT_TRUE(near_color(pixel(60, 28), 0, 255, 0, 2));
  dev_->set_texture(0, nullptr);
  plain->release();
  level->release();
  target->release();
  rts->release();
}

TEST_F(device_test, cull_modes_mean_screen_winding) {
  // A triangle clockwise on screen.
  const rhw_vertex tri[3] = {{10, 10, 0.5f, 1, 0xFFFFFFFF, 0, 0},
                             {100, 10, 0.5f, 1, 0xFFFFFFFF, 0, 0},
                             {10, 100, 0.5f, 1, 0xFFFFFFFF, 0, 0}};
  // The mode names the winding that is dropped, not the one that is kept. With y growing downwards
  // the corners run right and then down to the left, which is clockwise, so cull_ccw keeps the
  // triangle and cull_cw removes it.
  struct cull_case {
    std::uint32_t mode;
    bool drawn;
  } cases[] = {
      {gfx::value::cull_ccw, true}, {gfx::value::cull_cw, false}, {gfx::value::cull_none, true}};
  dev_->set_fvf(rhw_fvf);
  for (const cull_case& c : cases) {
    clear(0xFF000000);
    dev_->set_render_state(gfx::rs::cull_mode, c.mode);
    ASSERT_EQ(dev_->draw_primitive_up(gfx::primitive::triangle_list, 1, tri, sizeof(rhw_vertex)),
              os::s_ok);
    // (20, 20) lies well inside the triangle, whose long edge is the line x + y = 110.
    EXPECT_EQ(red(pixel(20, 20)) == 255, c.drawn) << "cull mode " << c.mode;
  }
}

TEST_F(device_test, refuses_bad_requests) {
  gfx::texture* t = nullptr;
  EXPECT_EQ(dev_->create_texture(1u << 20, 4, 1, 0, gfx::format::a8r8g8b8, gfx::pool::managed, &t),
            os::err_invalidcall);
  EXPECT_EQ(dev_->create_texture(4, 4, 1, 0, gfx::format::index16, gfx::pool::managed, &t),
            os::err_invalidcall);
  // A refused request leaves the output pointer null, so there is nothing to release.
  EXPECT_EQ(t, nullptr);
  EXPECT_EQ(dev_->set_fvf(gfx::fvf::normal), os::err_invalidcall);  // no position
  // Neither a vertex format nor a stream has been accepted yet, so the draw is refused rather than
  // run on nothing.
  EXPECT_EQ(dev_->draw_primitive(gfx::primitive::triangle_list, 0, 1), os::err_invalidcall);
  gfx::vertex_buffer* vb = nullptr;
  ASSERT_EQ(
      dev_->create_vertex_buffer(3 * sizeof(color_vertex), 0, color_fvf, gfx::pool::managed, &vb),
      os::s_ok);
  void* data = nullptr;
  EXPECT_EQ(vb->lock(0, 4096, &data, 0), os::err_invalidcall);  // past the end
  dev_->set_fvf(color_fvf);
  dev_->set_stream_source(0, vb, 0, sizeof(color_vertex));
  // Two triangles need six vertices and the buffer holds three. The next line asks for one
  // triangle, which uses it up exactly.
  EXPECT_EQ(dev_->draw_primitive(gfx::primitive::triangle_list, 0, 2), os::err_invalidcall);
  EXPECT_EQ(dev_->draw_primitive(gfx::primitive::triangle_list, 0, 1), os::s_ok);
  using u = gfx::decl_usage;
  using dt = gfx::decl_type;
  const gfx::vertex_element no_position[] = {{0, 0, dt::float3, 0, u::normal, 0}, gfx::decl_end};
  // The byte ranges 0 to 11, 12 to 15 and 16 to 27 do not overlap, so layout is not why this is
  // refused. A binormal passes in the full declaration below, which has no point size.
  const gfx::vertex_element same_slot[] = {{0, 0, dt::float3, 0, u::position, 0},
                                           {0, 12, dt::float1, 0, u::psize, 0},
                                           {0, 16, dt::float3, 0, u::binormal, 0},
                                           gfx::decl_end};
  // The elements are fine in themselves; the second one reads from stream 1, and declarations have
  // to stay on stream 0.
  const gfx::vertex_element second_stream[] = {
      {0, 0, dt::float3, 0, u::position, 0}, {1, 0, dt::float2, 0, u::texcoord, 0}, gfx::decl_end};
  // Texture coordinate sets run from 0 to 7, so index 8 is one too many. The full declaration
  // below uses 7, the last that fits.
  const gfx::vertex_element ninth_set[] = {
      {0, 0, dt::float3, 0, u::position, 0}, {0, 12, dt::float2, 0, u::texcoord, 8}, gfx::decl_end};
  // Tightly packed, 80 bytes in all: the last element starts at 68 and takes 12.
  const gfx::vertex_element full[] = {
      {0, 0, dt::float3, 0, u::position, 0},       {0, 12, dt::float4, 0, u::blend_weight, 0},
      {0, 28, dt::ubyte4, 0, u::blend_indices, 0}, {0, 32, dt::float3, 0, u::normal, 0},
      {0, 44, dt::color, 0, u::color, 0},          {0, 48, dt::color, 0, u::color, 1},
      {0, 52, dt::float1, 0, u::texcoord, 7},      {0, 56, dt::float3, 0, u::tangent, 0},
      {0, 68, dt::float3, 0, u::binormal, 0},      gfx::decl_end};
  struct decl_case {
    const gfx::vertex_element* elements;
    bool ok;
  } decls[] = {{no_position, false},
               {same_slot, false},
               {second_stream, false},
               {ninth_set, false},
               {full, true}};
  for (const decl_case& c : decls) {
    gfx::vertex_declaration* d = nullptr;
    EXPECT_EQ(dev_->create_vertex_declaration(c.elements, &d) == os::s_ok, c.ok);
    // A declaration comes back just for the accepted case, so the refused ones have nothing to
    // release.
    if (d) d->release();
  }
  // This test has not switched on a light yet, so the refusal is about the index 1000 itself and
  // not about the number of lights.
  EXPECT_EQ(dev_->light_enable(1000, true), os::err_invalidcall);
  // The indices are spread out, 0 to 700 in steps of 100, because the limit of eight counts the
  // lights that are on, not how high their indices go.
  for (std::uint32_t i = 0; i < 8; ++i) EXPECT_EQ(dev_->light_enable(i * 100, true), os::s_ok);
  EXPECT_EQ(dev_->light_enable(999, true), os::err_invalidcall);  // nine at once
  dev_->set_stream_source(0, nullptr, 0, 0);
  vb->release();
}

TEST_F(device_test, fvf_vertex_sizes) {
  namespace f = gfx::fvf;
  // The sizes are sums of the parts. For xyzrhw, diffuse and tex1 that is 16 + 4 + 8 = 28. With
  // last_beta_ubyte4 the fourth blend value holds packed indices in the same 4 bytes, giving 12 +
  // 16 + 12 = 40. In the last row the three coordinate sets take 1, 3 and 4 floats: 12 + 4 + 12 +
  // 16 = 44.
  struct size_case {
    std::uint32_t bits;
    std::uint32_t bytes;
  } cases[] = {
      {f::xyz, 12},
      {f::xyzrhw | f::diffuse | f::tex1, 28},
      {f::xyz | f::normal | f::tex2, 40},
      {f::xyzb1 | f::diffuse, 20},
      {f::xyzb3 | f::normal, 36},
      {f::xyzb4 | f::last_beta_ubyte4 | f::normal, 40},
      {f::xyz | f::psize | f::specular | f::diffuse, 24},
      {f::xyz | f::tex3 | f::texcoord_size1(0) | f::texcoord_size3(1) | f::texcoord_size4(2), 44},
  };
  for (const size_case& c : cases) {
    SCOPED_TRACE(c.bits);
    ASSERT_EQ(dev_->set_fvf(c.bits), os::s_ok);
    // A stride of 0 takes the format's own size; the buffer holds exactly one triangle.
    for (std::uint32_t extra : {0u, 1u}) {
      gfx::vertex_buffer* vb = nullptr;
      // The size is pinned from both sides. For 28 bytes the buffers are 84 and 83 bytes long: a
      // computed size that is too large would refuse the first, and one that is too small would
      // accept the second.
      ASSERT_EQ(dev_->create_vertex_buffer(3 * c.bytes - extra, 0, c.bits, gfx::pool::managed, &vb),
                os::s_ok);
      dev_->set_stream_source(0, vb, 0, 0);
      EXPECT_EQ(dev_->draw_primitive(gfx::primitive::triangle_list, 0, 1),
                extra ? os::err_invalidcall : os::s_ok);
      // The stream is cleared before the release, so the next round starts with no buffer bound.
      dev_->set_stream_source(0, nullptr, 0, 0);
      vb->release();
    }
  }
}

TEST_F(device_test, a_new_buffer_in_a_released_ones_place_draws_its_own_vertices) {
  // The second buffer usually gets the first one's address and GL name.
  for (gfx::argb color : {0xFFFF0000u, 0xFF00FF00u}) {
    gfx::vertex_buffer* vb = nullptr;
    ASSERT_EQ(
        dev_->create_vertex_buffer(4 * sizeof(rhw_vertex), 0, rhw_fvf, gfx::pool::managed, &vb),
        os::s_ok);
    rhw_vertex* v = nullptr;
    ASSERT_EQ(vb->lock(0, 0, reinterpret_cast<void**>(&v), 0), os::s_ok);
    // The second quad is moved as well as recoloured. If vertex state remembered for the first
    // buffer were reused, the old square at 0 would be drawn and the probe at x = 125 would stay
    // black.
    const float x = color == 0xFFFF0000u ? 0.0f : 100.0f;
    v[0] = {x, 0, 0.5f, 1, color, 0, 0};
    v[1] = {x + 50, 0, 0.5f, 1, color, 0, 0};
    v[2] = {x, 50, 0.5f, 1, color, 0, 0};
    v[3] = {x + 50, 50, 0.5f, 1, color, 0, 0};
    vb->unlock();
    clear(0xFF000000);
    dev_->set_fvf(rhw_fvf);
    dev_->set_stream_source(0, vb, 0, sizeof(rhw_vertex));
    ASSERT_EQ(dev_->draw_primitive(gfx::primitive::triangle_strip, 0, 2), os::s_ok);
    EXPECT_EQ(pixel(static_cast<int>(x) + 25, 25), color);
    dev_->set_stream_source(0, nullptr, 0, 0);
    vb->release();
  }
}

TEST_F(device_test, loader_thread_resources_draw_after_their_fence) {
  gfx::loader_context* lc = nullptr;
  // Made on the main thread, then made current on the worker, because an OpenGL context is current
  // on one thread at a time.
  ASSERT_EQ(dev_->create_loader_context(&lc), os::s_ok);
  gfx::texture* t = nullptr;
  gfx::vertex_buffer* vb = nullptr;
  std::thread worker([&] {
    // An ASSERT in here would just leave the lambda, so the worker reports failure by leaving t
    // and vb null and the main thread checks them after the join.
    if (!lc->make_current()) return;
    t = make_texture(4, 4, [](int, int) { return 0xFF3366CCu; });
    if (dev_->create_vertex_buffer(4 * sizeof(rhw_vertex), 0, rhw_fvf, gfx::pool::managed, &vb) ==
        os::s_ok) {
      rhw_vertex* v = nullptr;
      vb->lock(0, 0, reinterpret_cast<void**>(&v), 0);
      v[0] = {0, 0, 0.5f, 1, 0xFFFFFFFF, 0, 0};
      v[1] = {32, 0, 0.5f, 1, 0xFFFFFFFF, 1, 0};
      v[2] = {0, 32, 0.5f, 1, 0xFFFFFFFF, 0, 1};
      v[3] = {32, 32, 0.5f, 1, 0xFFFFFFFF, 1, 1};
      vb->unlock();
    }
    // Comes after the last resource call, so that what the worker uploaded is complete before the
    // main thread draws with it.
    lc->finish();
  });
  // The join has to come before t and vb are read, since the worker writes both without a lock.
  worker.join();
  ASSERT_NE(t, nullptr);
  ASSERT_NE(vb, nullptr);
  clear(0xFF000000);
  dev_->set_texture(0, t);
  dev_->set_fvf(rhw_fvf);
  dev_->set_stream_source(0, vb, 0, sizeof(rhw_vertex));
  ASSERT_EQ(dev_->draw_primitive(gfx::primitive::triangle_strip, 0, 2), os::s_ok);
  // White vertices leave the texture colour unchanged, so the pixel shows the worker's texture and
  // the square's extent shows the worker's vertices. (40, 16) lies just outside the 32-pixel
  // square.
  EXPECT_TRUE(near_color(pixel(16, 16), 0x33, 0x66, 0xCC, 0));
  EXPECT_TRUE(near_color(pixel(40, 16), 0, 0, 0, 0));
  dev_->set_stream_source(0, nullptr, 0, 0);
  dev_->set_texture(0, nullptr);
  vb->release();
  t->release();
  delete lc;
}

TEST_F(device_test, shaders_made_on_a_loader_thread_draw_as_themselves) {
  // Positions pass straight through, so a quad from -1 to 1 covers the whole viewport whatever
  // matrices are set.
  const char* transform = R"(#version 330 core
layout(location = 0) in vec3 a_position;
void main() { gl_Position = vec4(a_position, 1.0); })";
  auto solid = [](const char* color) {
    return std::string("#version 330 core\nout vec4 o_color;\nvoid main() { o_color = ") + color +
           "; }";
  };
  gfx::shader_program* a = nullptr;
  ASSERT_EQ(dev_->create_shader_program(transform, solid("vec4(0, 1, 0, 1)").c_str(), &a, nullptr),
            os::s_ok);
  const color_vertex quad[4] = {
      {-1, 1, 0.5f, 0}, {1, 1, 0.5f, 0}, {-1, -1, 0.5f, 0}, {1, -1, 0.5f, 0}};
  auto draw_quad = [&] {
    dev_->set_fvf(color_fvf);
    return dev_->draw_primitive_up(gfx::primitive::triangle_strip, 2, quad, sizeof quad[0]);
  };
  dev_->set_shader_program(a);
  // The green program is used on the main thread before the worker makes its own. If the device
  // mixed up programs from the two contexts, green would turn up below where red or yellow is
  // expected.
  ASSERT_EQ(draw_quad(), os::s_ok);

  gfx::loader_context* lc = nullptr;
  ASSERT_EQ(dev_->create_loader_context(&lc), os::s_ok);
  gfx::shader_program* b = nullptr;
  gfx::vertex_shader* vs = nullptr;
  gfx::pixel_shader* ps = nullptr;
  gfx::volume_texture* volume = nullptr;
  os::hresult loader_draw = os::s_ok;
  // At 4 bytes a texel this is 1024 * 1024 * 16 * 4 = 64 MiB, a large upload for the main thread
  // to find complete after the join.
  constexpr std::uint32_t edge = 1024, slices = 16;
  // Red rises and blue falls with the slice number, so a wrong slice shows up as a wrong colour:
  // slice 0 is 0xFF0000FF, slice 7 is 0xFF70008F and slice 15 is 0xFFF0000F.
  auto slice_color = [](std::uint32_t k) { return 0xFF000000u | (k * 16) << 16 | (255 - k * 16); };
  std::thread worker([&] {
    if (!lc->make_current()) return;
    dev_->create_shader_program(transform, solid("vec4(1, 0, 0, 1)").c_str(), &b, nullptr);
    dev_->create_vertex_shader(transform, &vs, nullptr);
    dev_->create_pixel_shader(solid("vec4(1, 1, 0, 1)").c_str(), &ps, nullptr);
    if (dev_->create_volume_texture(edge, edge, slices, 1, 0, gfx::format::a8r8g8b8,
                                    gfx::pool::managed, &volume) == os::s_ok) {
      gfx::locked_box lb;
      volume->lock_box(0, lb, 0);
      for (std::uint32_t k = 0; k < slices; ++k) {
        // Slices are stepped by slice_pitch, but inside a slice the fill runs over edge * edge
        // texels in one go and so relies on rows without padding.
        auto* slice = static_cast<std::uint8_t*>(lb.bits) + std::size_t{k} * lb.slice_pitch;
        std::fill_n(reinterpret_cast<gfx::argb*>(slice), std::size_t{edge} * edge, slice_color(k));
      }
      volume->unlock_box(0);
    }
    // Loader contexts may create resources but not draw. The result is kept and checked on the
    // main thread, where this same quad was accepted before.
    loader_draw = draw_quad();
    lc->finish();
  });
  worker.join();
  EXPECT_EQ(loader_draw, os::err_invalidcall);
  ASSERT_NE(b, nullptr);
  ASSERT_NE(vs, nullptr);
  ASSERT_NE(ps, nullptr);
  ASSERT_NE(volume, nullptr);
  // The two cases bind a linked pair and separate stages. The second runs while the pair from the
  // first is still set, so setting the stages has to take over from it and give yellow, not red.
  struct bind_case {
    const char* name;
    std::function<void()> bind;
    int r, g, b;
  } binds[] = {
      {"pair made there", [&] { dev_->set_shader_program(b); }, 255, 0, 0},
      {"stages made there",
       [&] {
         dev_->set_vertex_shader(vs);
         dev_->set_pixel_shader(ps);
       },
       255, 255, 0},
  };
  for (const bind_case& c : binds) {
    SCOPED_TRACE(c.name);
    clear(0xFF000000);
    c.bind();
    ASSERT_EQ(draw_quad(), os::s_ok);
    EXPECT_TRUE(near_color(pixel(160, 120), c.r, c.g, c.b, 0));
  }
  // The volume's slices, each sampled at its middle depth.
  struct volume_vertex {
    float x, y, z, rhw, u, v, w;
  };
  // Clearing the program goes back to fixed-function drawing, which the volume test below uses.
  dev_->set_shader_program(nullptr);
  dev_->set_texture(0, volume);
  // The format adds up to 16 + 12 = 28 bytes, the same as the seven floats of volume_vertex.
  // Without texcoord_size3 the set would have two coordinates and w would be lost.
  dev_->set_fvf(gfx::fvf::xyzrhw | gfx::fvf::tex1 | gfx::fvf::texcoord_size3(0));
  for (std::uint32_t k : {0u, 7u, 15u}) {
    clear(0xFF000000);
    // The centre of a slice, where filtering does not mix in its neighbours: for k = 7 this is 7.5
    // / 16 = 0.46875.
    const float w = (static_cast<float>(k) + 0.5f) / slices;
    const volume_vertex q[4] = {{0, 0, 0.5f, 1, 0, 0, w},
                                {32, 0, 0.5f, 1, 1, 0, w},
                                {0, 32, 0.5f, 1, 0, 1, w},
                                {32, 32, 0.5f, 1, 1, 1, w}};
    ASSERT_EQ(dev_->draw_primitive_up(gfx::primitive::triangle_strip, 2, q, sizeof q[0]), os::s_ok);
    const gfx::argb want = slice_color(k);
    EXPECT_TRUE(near_color(pixel(16, 16), red(want), green(want), blue(want), 0)) << "slice " << k;
  }
  dev_->set_texture(0, nullptr);
  for (gfx::resource* r : std::initializer_list<gfx::resource*>{a, b, vs, ps, volume}) r->release();
  delete lc;
}

TEST_F(device_test, impossible_counts_draw_nothing) {
  gfx::vertex_buffer* vb = nullptr;
  gfx::index_buffer* ib = nullptr;
  ASSERT_EQ(dev_->create_vertex_buffer(4 * sizeof(rhw_vertex), 0, rhw_fvf, gfx::pool::managed, &vb),
            os::s_ok);
  ASSERT_EQ(dev_->create_index_buffer(6 * 2, 0, gfx::format::index16, gfx::pool::managed, &ib),
            os::s_ok);
  const rhw_vertex quad[4] = {{0, 0, 0.5f, 1, 0xFFFF0000, 0, 0},
                              {50, 0, 0.5f, 1, 0xFFFF0000, 0, 0},
                              {0, 50, 0.5f, 1, 0xFFFF0000, 0, 0},
                              {50, 50, 0.5f, 1, 0xFFFF0000, 0, 0}};
  const std::uint16_t indices[6] = {0, 1, 2, 2, 1, 3};
  void* data = nullptr;
  ASSERT_EQ(vb->lock(0, 0, &data, 0), os::s_ok);
  std::memcpy(data, quad, sizeof quad);
  vb->unlock();
  ASSERT_EQ(ib->lock(0, 0, &data, 0), os::s_ok);
  std::memcpy(data, indices, sizeof indices);
  ib->unlock();
  dev_->set_fvf(rhw_fvf);
  dev_->set_stream_source(0, vb, 0, sizeof(rhw_vertex));
  dev_->set_indices(ib);
  using p = gfx::primitive;
  // Four ways to draw the same quad. The two without indices need a strip to get two triangles out
  // of four vertices, while the six indices spell out a list, so the primitive for the good draw
  // is kept with each entry.
  struct draw_kind {
    const char* name;
    std::function<os::hresult(gfx::primitive, std::uint32_t)> draw;
    gfx::primitive quad_kind;  // the two triangles of the quad
  } kinds[] = {
      {"from memory",
       [&](p k, std::uint32_t n) { return dev_->draw_primitive_up(k, n, quad, sizeof quad[0]); },
       p::triangle_strip},
      {"indexed from memory",
       [&](p k, std::uint32_t n) {
         return dev_->draw_indexed_primitive_up(k, 0, 4, n, indices, gfx::format::index16, quad,
                                                sizeof quad[0]);
       },
       p::triangle_list},
      {"from a buffer", [&](p k, std::uint32_t n) { return dev_->draw_primitive(k, 0, n); },
       p::triangle_strip},
      {"indexed from a buffer",
       [&](p k, std::uint32_t n) { return dev_->draw_indexed_primitive(k, 0, 0, 4, 0, n); },
       p::triangle_list},
  };
  // Nothing, the negative counts -1 and -4, 2^31, and a triangle count whose vertices wrap
  // 32 bits around to 2.
  const std::uint32_t counts[] = {0, 0xFFFFFFFFu, 0xFFFFFFFCu, 0x80000000u, 0x55555556u};
  for (const draw_kind& k : kinds) {
    SCOPED_TRACE(k.name);
    for (gfx::primitive prim : {p::triangle_list, p::triangle_strip, p::line_strip}) {
      // Strips can wrap as well: a triangle strip has n + 2 vertices, so 0xFFFFFFFF gives 1, and a
      // line strip has n + 1, which gives 0. The check therefore cannot rely on the 32-bit vertex
      // count being large.
      for (std::uint32_t n : counts) {
        EXPECT_EQ(k.draw(prim, n), os::err_invalidcall) << n;
        // Reading the error also clears it, so a failure is reported against the count that caused
        // it. No error means the bad count was stopped before OpenGL complained.
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << n;
      }
    }
    // A valid draw after the refused ones shows that they left the bindings usable.
    clear(0xFF000000);
    ASSERT_EQ(k.draw(k.quad_kind, 2), os::s_ok);
    EXPECT_TRUE(near_color(pixel(25, 25), 255, 0, 0, 0));
  }
  dev_->set_stream_source(0, nullptr, 0, 0);
  dev_->set_indices(nullptr);
  vb->release();
  ib->release();
}

TEST_F(device_test, a_target_larger_than_the_depth_buffer_is_covered_whole) {
  gfx::surface* big = nullptr;
  gfx::surface* back = nullptr;
  ASSERT_EQ(dev_->create_render_target(512, 512, gfx::format::a8r8g8b8, 0, true, &big), os::s_ok);
  // Keeps a reference to the back buffer, so it can be set again at the end and then released.
  ASSERT_EQ(dev_->get_render_target(0, &back), os::s_ok);
  ASSERT_EQ(dev_->set_render_target(0, big), os::s_ok);  // the 320 x 240 depth buffer stays
  ASSERT_EQ(dev_->clear(0, nullptr, gfx::clear_target | gfx::clear_zbuffer, 0xFF0000FF, 1.0f, 0),
            os::s_ok);
  // Reads one pixel of the large target. It uses EXPECT because ASSERT cannot be used in a
  // function that returns a value; a failed read gives 0, which matches neither of the colours
  // looked for.
  auto at = [&](int x, int y) {
    std::vector<gfx::argb> px;
    EXPECT_EQ(dev_->read_pixels(big, {x, y, x + 1, y + 1}, px), os::s_ok);
    return px.empty() ? 0 : px[0];
  };
  // Outside the 320 x 240 area that the depth buffer covers, so a clear cut down to the smaller
  // attachment would miss it.
  EXPECT_TRUE(near_color(at(500, 500), 0, 0, 255, 0));
  draw_rect(400, 400, 512, 512, 0xFF00FF00);  // depth tested against the cleared depth
  EXPECT_TRUE(near_color(at(500, 500), 0, 255, 0, 0));
  // Inside the target but outside the rectangle just drawn, so the cleared blue has to remain.
  EXPECT_TRUE(near_color(at(300, 300), 0, 0, 255, 0));
  dev_->set_render_target(0, back);
  back->release();
  big->release();
}

TEST_F(device_test, shader_program_reads_constant_registers) {
  // With the vector on the left, GLSL takes its dot product with each column, and the columns here
  // are c[0] to c[3]. Each register therefore yields one component of the position.
  const char* vs = R"(#version 330 core
layout(location = 0) in vec3 a_position;
uniform vec4 c[4];
void main() { gl_Position = vec4(a_position, 1.0) * mat4(c[0], c[1], c[2], c[3]); })";
  const char* fs = R"(#version 330 core
uniform vec4 pc[2];
out vec4 o;
void main() { o = pc[1]; })";
  gfx::shader_program* p = nullptr;
  std::string log;
  ASSERT_EQ(dev_->create_shader_program(vs, fs, &p, &log), os::s_ok) << log;
  // Rows of the matrix in registers 0..3: a scale by 0.5.
  const float m[16] = {0.5f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 1};
  // The first register is all zeros and the shader reads the second, so an upload that ignored the
  // register offset would come out black.
  const float color[8] = {0, 0, 0, 0, 1.0f, 0.5f, 0.0f, 1.0f};
  // The counts are registers of four floats, not floats: 4 for the 16 of the matrix and 2 for the
  // 8 of the colours. Both are set before the program is bound and still have to reach it.
  dev_->set_vertex_shader_constant_f(0, m, 4);
  dev_->set_pixel_shader_constant_f(0, color, 2);
  dev_->set_shader_program(p);
  const color_vertex quad[4] = {
      {-1, 1, 0.5f, 0}, {1, 1, 0.5f, 0}, {-1, -1, 0.5f, 0}, {1, -1, 0.5f, 0}};
  clear(0xFF000000);
  dev_->set_fvf(color_fvf);
  ASSERT_EQ(dev_->draw_primitive_up(gfx::primitive::triangle_strip, 2, quad, sizeof(color_vertex)),
            os::s_ok);
  // Half of 255 is 127.5, which may round either way, hence the tolerance of 1.
  EXPECT_TRUE(near_color(pixel(160, 120), 255, 128, 0, 1));
  // Scaled by 0.5, the quad covers columns 80 to 239 and rows 60 to 179 of the 320 x 240 buffer,
  // so (10, 10) keeps the clear colour.
  EXPECT_TRUE(near_color(pixel(10, 10), 0, 0, 0, 0));  // scaled to the middle half
  dev_->set_shader_program(nullptr);
  p->release();
  // Source that does not compile gives e_fail with the reason in the log, unlike the
  // err_invalidcall that bad arguments get.
  EXPECT_EQ(dev_->create_shader_program("not glsl", fs, &p, &log), os::e_fail);
  EXPECT_FALSE(log.empty());
}

}  // namespace
}  // namespace gfx_test
