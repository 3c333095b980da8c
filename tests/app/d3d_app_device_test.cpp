// The application object's graphics device on the real device (Mesa's software renderer,
// headless): the capability report, the present parameters, the creation fallback, the window
// modes and their centring, the render defaults and the off-screen resource helpers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/d3d_app.h"
#include "app/graphics.h"
#include "app/gui.h"
#include "platform/os/dialogs.h"
#include "platform/os/messages.h"
#include "scene/scene.h"
#include "scene/scene_proxie.h"
#include "support/program_harness.h"

namespace {

namespace gfx = platform::gfx;
namespace os = platform::os;

// Checks the application's graphics device by changing fields of the shared app object, calling
// one of its methods, and reading the result back from the device, the window or the log. The
// Device fixture starts a whole program before each test. GUI commands take a longer path: they
// are stored in graphics_record and take effect when the program settles. CreationFallback instead
// replaces the function that creates the device, so its tests build the program themselves once
// the wanted number of failures is set.
class Device : public ::testing::Test {
 protected:
  // The harness is a member, so it is built before SetUp and lives until the test object is
  // destroyed. A fatal failure here keeps the test body from running without a device.
  void SetUp() override { ASSERT_TRUE(program.started()); }
  test_support::program_harness program;
};

// The adapter name, memory and size limits come from the device's own caps, so they may differ
// between machines; the remaining lines are fixed text that the device has to match exactly.
TEST_F(Device, LogsTheCapabilityReportBlock) {
  const gfx::caps& c = app.caps;
  const int memory = c.texture_memory_mb;
  std::string expected = "\n------------------------------------------------\n";
  expected += "Adapter is " + c.adapter + "\n";
  expected += "Texture memory = " + std::to_string(memory) + " MB\n\n";
  expected += "Max texture size = " + std::to_string(c.max_texture_width) + "\n";
  expected += "Max volume size = " + std::to_string(c.max_volume_extent) + "\n";
  expected +=
      "Max textures = 8\nMax stages = 8\nMax clip planes = 6\nMax active lights = 8\n\n"
      "Vertex Shader Version = 30\nPixel Shader Version = 30\n\n"
      "Adapter Can do A8R8G8B8\nAdapter Can do V8U8\n\n"
      "Adapter Can do VertexFog\nAdapter Can do TableFog\nAdapter Cant do BumpMaps\n"
      "Adapter Can do Shaders\nAdapter Can do VolumeTex\nAdapter Can do ShadowVolume\n"
      "Adapter Can do 32BitIndexBuffers\nAdapter Can do FullSceneAntiAliasing\n"
      "------------------------------------------------\n\n";
  const std::string log = app.log_text();
  // The block is searched for rather than compared with the whole log, so other lines may stand
  // before or after it.
  EXPECT_NE(log.find(expected), std::string::npos) << log;
  // The report shows the device's volume size; the program keeps to 512 with little memory.
  EXPECT_EQ(app.max_volume_size, memory < 512 ? 512 : c.max_volume_extent);
}

// Each case writes the settings, builds the parameters and compares both the parameters and the
// fields that the build changes in app.
TEST_F(Device, PresentParametersFollowTheWindowModeAndTheSettings) {
  struct present_case {
    std::uint32_t windowed, want_stencil;
    std::uint8_t anti_aliasing;
    gfx::format depth;
    std::uint32_t flags, samples, interval;
  };
  // Between them the cases separate the settings: want_stencil picks d24s8 with the discard flag
  // or d16 without it, anti-aliasing in a window gives 4 samples, and the interval is immediate in
  // a window but default in full screen.
  const present_case cases[] = {
      {1, 1, 1, gfx::format::d24s8, gfx::present_flag_discard_depth_stencil, 4,
       gfx::present_interval_immediate},
      {1, 0, 0, gfx::format::d16, 0, 0, gfx::present_interval_immediate},
      {0, 1, 0, gfx::format::d24s8, gfx::present_flag_discard_depth_stencil, 0,
       gfx::present_interval_default},
  };
  // Read once before the loop, so the windowed cases are held against the size the window had
  // before any parameters were built.
  const os::rect client = os::client_rect(app.main_window);
  for (const present_case& c : cases) {
    app.windowed = c.windowed;
    app.want_stencil = c.want_stencil;
    app.use_anti_aliasing = c.anti_aliasing;
    // Set again in every round, because a windowed build replaces it with the desktop's mode. The
    // full-screen case must carry these same numbers through to the back buffer.
    app.display_mode = {640, 480, 75, os::format_r5g6b5};
    app.build_present_params();
    const gfx::present_parameters& p = app.present;
    SCOPED_TRACE(c.windowed ? "windowed" : "full screen");
    EXPECT_EQ(p.windowed, c.windowed != 0);
    EXPECT_EQ(p.auto_depth_stencil_format, c.depth);
    // can_stencil is an outcome of the build, not an input: it has to agree with the depth format
    // chosen just above.
    EXPECT_EQ(app.can_stencil, c.want_stencil);
    EXPECT_EQ(p.flags, c.flags);
    EXPECT_EQ(p.multisample, c.samples);
    EXPECT_EQ(p.presentation_interval, c.interval);
    EXPECT_EQ(p.device_window, app.main_window);
    if (c.windowed) {
      // A window shows the desktop's mode at the client's size.
      os::display_mode desktop;
      ASSERT_TRUE(os::desktop_mode(0, desktop));
      EXPECT_EQ(app.display_mode, desktop);
      // A client rectangle starts at 0, 0, so its right and bottom edges are the width and height.
      EXPECT_EQ(p.back_buffer_width, static_cast<std::uint32_t>(client.right));
      EXPECT_EQ(p.back_buffer_height, static_cast<std::uint32_t>(client.bottom));
      EXPECT_EQ(p.back_buffer_format, gfx::format::x8r8g8b8);
      // Direct3D 9 accepts only zero as the refresh rate of a windowed device.
      EXPECT_EQ(p.fullscreen_refresh_rate, 0u);
    } else {
      EXPECT_EQ(p.back_buffer_width, 640u);
      EXPECT_EQ(p.back_buffer_height, 480u);
      EXPECT_EQ(p.back_buffer_format, gfx::format::r5g6b5);
      EXPECT_EQ(p.fullscreen_refresh_rate, 75u);
    }
  }
}

// Calls the defaults twice with opposite settings, so a state left over from the first call cannot
// satisfy the checks after the second. The argument swaps the culling: false gives cull_mode 2
// with 3 for mirrors, true gives 3.
TEST_F(Device, RenderDefaultsAreWhatEveryPassStartsFrom) {
  gfx::device& d = *app.device;
  using gfx::rs;
  namespace v = gfx::value;
  app.visibility = 4600.0f;
  app.fog_color = 0xFF336699;
  app.use_mipmaps = 0;
  app.wireframe = 1;
  app.set_render_defaults(false);
  EXPECT_EQ(app.cull_mode, 2);
  EXPECT_EQ(app.mirror_cull_mode, 3);
  EXPECT_EQ(d.get_render_state(rs::cull_mode), v::cull_cw);
  EXPECT_EQ(d.get_render_state(rs::fill_mode), v::fill_wireframe);
  // Sampler 7 is the last of the eight, which shows that the filter is not set on the first one
  // alone.
  EXPECT_EQ(d.get_sampler_state(7, gfx::sampler_state::mip_filter), v::filter_none);
  float density = 0.0f;
  const std::uint32_t bits = d.get_render_state(rs::fog_density);
  // A render state holds 32 bits, and a float state holds the float's bit pattern. Copying the
  // bytes recovers the number, where a cast would convert the pattern as an integer.
  std::memcpy(&density, &bits, sizeof density);
  // The density falls as the visibility grows: 2.3 / 4600 is 0.0005.
  EXPECT_FLOAT_EQ(density, 2.3f / 4600.0f);
  EXPECT_EQ(d.get_render_state(rs::fog_color), 0xFF336699u);

  app.use_mipmaps = 1;
  app.wireframe = 0;
  app.set_render_defaults(true);
  EXPECT_EQ(app.cull_mode, 3);
  EXPECT_EQ(d.get_render_state(rs::fill_mode), v::fill_solid);
  EXPECT_EQ(d.get_sampler_state(7, gfx::sampler_state::mip_filter), v::filter_linear);
  const std::uint32_t bias = d.get_sampler_state(0, gfx::sampler_state::mip_lod_bias);
  float lod = 0.0f;
  std::memcpy(&lod, &bias, sizeof lod);
  EXPECT_FLOAT_EQ(lod, -2.0f);
  struct state_case {
    rs state;
    std::uint32_t value;
  };
  const state_case states[] = {
      {rs::zenable, v::zb_true},
      {rs::alpha_blend_enable, 1},
      {rs::src_blend, v::blend_src_alpha},
      {rs::dest_blend, v::blend_inv_src_alpha},
      {rs::alpha_test_enable, 1},
      {rs::alpha_ref, 1},
      {rs::alpha_func, v::cmp_greater_equal},
      {rs::lighting, 1},
      {rs::specular_enable, 0},
      {rs::fog_enable, 1},
      {rs::fog_table_mode, v::fog_exp},
      {rs::fog_vertex_mode, v::fog_none},
  };
  for (const state_case& s : states) {
    // The state's number is printed on failure, since every row of the table fails on this same
    // line.
    EXPECT_EQ(d.get_render_state(s.state), s.value) << static_cast<int>(s.state);
  }
  EXPECT_EQ(d.get_texture_stage_state(0, gfx::tss::color_op), v::top_modulate);
  EXPECT_EQ(d.get_texture_stage_state(0, gfx::tss::alpha_arg1), v::ta_texture);
  // Stage 0 modulates with the texture, while a later stage must be off, or it would go on
  // changing the colour.
  EXPECT_EQ(d.get_texture_stage_state(3, gfx::tss::color_op), v::top_disable);
}

// The helpers take the address of a pointer and create only when it is null, so each pointer has
// to start as null.
TEST_F(Device, OffscreenHelpersMakeOnceAndLeaveNullOnFailure) {
  // Drops the lines written during the start, so that the empty log expected further down speaks
  // for these calls alone.
  app.clear_log();
  gfx::render_to_surface* rts = nullptr;
  gfx::surface* target = nullptr;
  gfx::texture* texture = nullptr;
  EXPECT_TRUE(app.create_render_to_surface(&rts, 64, 64, gfx::format::a8r8g8b8));
  EXPECT_TRUE(app.create_render_target(&target, 32, 16, gfx::format::x8r8g8b8));
  EXPECT_TRUE(app.create_render_texture(&texture, 128, 64, gfx::format::a8r8g8b8));
  ASSERT_NE(rts, nullptr);
  ASSERT_NE(target, nullptr);
  ASSERT_NE(texture, nullptr);
  gfx::surface_desc desc;
  ASSERT_EQ(target->get_desc(desc), os::s_ok);
  EXPECT_EQ(desc.multisample, 0u);
  EXPECT_EQ(desc.usage & gfx::usage_render_target, gfx::usage_render_target);
  // One level means no mipmap chain; a full chain for 128 by 64 would have 8 levels.
  EXPECT_EQ(texture->level_count(), 1u);
  // A pointer that is already set is left as it is.
  gfx::surface* kept = target;
  // The size asked for differs from the first, yet the call succeeds with the old 32 by 16 target.
  // A caller who wants another size has to release the pointer and set it to null first.
  EXPECT_TRUE(app.create_render_target(&target, 8, 8, gfx::format::x8r8g8b8));
  EXPECT_EQ(target, kept);
  EXPECT_EQ(app.log_text(), "");

  // A refused format: logged with our own file and line, and the pointer stays null.
  gfx::texture* refused = nullptr;
  gfx::surface* refused_target = nullptr;
  // Neither format can be drawn to as a colour target: dxt1 is block-compressed and d24s8 is a
  // depth format.
  EXPECT_FALSE(app.create_render_texture(&refused, 64, 64, gfx::format::dxt1));
  EXPECT_FALSE(app.create_render_target(&refused_target, 64, 64, gfx::format::d24s8));
  EXPECT_EQ(refused, nullptr);
  EXPECT_EQ(refused_target, nullptr);
  const std::string log = app.log_text();
  // Searching backwards from position 0 can match only at the start, so this is a prefix test. The
  // line number that follows is not compared.
  EXPECT_EQ(log.rfind("D3DERR_INVALIDCALL d3d_app_device.cpp line ", 0), 0u) << log;
  // The test owns one reference to each object and gives it back while the fixture's device still
  // exists. kept is the same surface as target, so it gets no release of its own.
  rts->release();
  target->release();
  texture->release();
}

// A centred window has half the missing size on each side: 300 less in width puts it at x = 150,
// and 200 less in height at y = 100. A margin of 20 is dropped and that direction is filled.
TEST_F(Device, WindowedModeCentresTheWindowAndFillsNarrowMargins) {
  struct window_case {
    int width_less, height_less;  // than the work area
    int x, y, width, height;      // expected, relative to the work area (-1: centred)
  };
  const int ww = app.work_width, wh = app.work_height;
  const window_case cases[] = {
      {40, 200, 0, 100, ww, wh - 200},  // a 20-pixel margin: the whole width at x = 0
      {300, 40, 150, 0, ww - 300, wh},  // and likewise in height
      {300, 200, 150, 100, ww - 300, wh - 200},
  };
  const os::rect work = os::work_area(0);
  for (const window_case& c : cases) {
    app.window_mode = 1;
    // Both sizes are set again in each round, because show_main_window may write the filled size
    // back into them.
    app.window_width = ww - c.width_less;
    app.window_height = wh - c.height_less;
    app.show_main_window();
    const os::rect r = os::window_rect(app.main_window);
    SCOPED_TRACE(std::to_string(c.width_less) + " x " + std::to_string(c.height_less));
    EXPECT_EQ(app.windowed, 1u);
    // The work area need not start at the desktop's corner, so positions are compared relative to
    // it.
    EXPECT_EQ(r.left - work.left, c.x);
    EXPECT_EQ(r.top - work.top, c.y);
    EXPECT_EQ(r.right - r.left, c.width);
    EXPECT_EQ(r.bottom - r.top, c.height);
    EXPECT_EQ(app.window_width, c.width) << "the full width is kept as the window's size";
  }
}

// Goes to full screen through window_mode and show_main_window, then back through windowed and
// apply_window_mode, so both ways of changing the mode are covered.
TEST_F(Device, FullScreenAndBackResetTheDevice) {
  app.window_mode = 0;
  app.window_width = 640;
  app.window_height = 480;
  app.show_main_window();
  EXPECT_EQ(app.windowed, 0u);
  EXPECT_FALSE(app.present.windowed);
  // Read from the device and not from app.present, which shows that the new parameters reached it
  // through a reset.
  EXPECT_EQ(app.device->parameters().back_buffer_width, 640u);
  EXPECT_EQ(app.device->parameters().back_buffer_height, 480u);
  EXPECT_EQ(app.device->parameters().presentation_interval, gfx::present_interval_default);
  // A device that was lost and not reset would report an error here.
  EXPECT_EQ(app.device->test_cooperative_level(), os::s_ok);

  app.windowed = 1;
  app.apply_window_mode();
  const os::rect work = os::work_area(0);
  const os::rect r = os::window_rect(app.main_window);
  EXPECT_EQ(r.left, work.left);
  EXPECT_EQ(r.right - r.left, app.work_width);
  const os::rect client = os::client_rect(app.main_window);
  EXPECT_TRUE(app.device->parameters().windowed);
  // The back buffer follows the client area, which is the window without its frame and caption.
  EXPECT_EQ(app.device->parameters().back_buffer_width, static_cast<std::uint32_t>(client.right));
  EXPECT_EQ(app.device->parameters().presentation_interval, gfx::present_interval_immediate);
}

// Half the desktop's size needs a frame and is centred; the desktop's own size must cover the
// screen exactly, with nothing added.
TEST_F(Device, CentreWindowFramesAModeSmallerThanTheDesktop) {
  os::display_mode desktop;
  ASSERT_TRUE(os::desktop_mode(0, desktop));
  app.display_mode = {desktop.width / 2, desktop.height / 2, 60, os::format_x8r8g8b8};
  app.center_window();
  // The mode is the size of the client area, so the outer window adds a frame on both sides and
  // the caption in height. With a 1920-wide desktop and a frame of 4, w is 968 and left is 476.
  const int w = desktop.width / 2 + 2 * os::frame_width();
  const int h = desktop.height / 2 + 2 * os::frame_width() + os::caption_height();
  os::rect r = os::window_rect(app.main_window);
  EXPECT_EQ(r.left, (desktop.width - w) / 2);
  EXPECT_EQ(r.top, (desktop.height - h) / 2);
  EXPECT_EQ(r.right - r.left, w);
  EXPECT_EQ(r.bottom - r.top, h);

  app.display_mode = desktop;
  app.center_window();
  r = os::window_rect(app.main_window);
  EXPECT_EQ(r.left, 0);
  EXPECT_EQ(r.top, 0);
  EXPECT_EQ(r.right, desktop.width);
  EXPECT_EQ(r.bottom, desktop.height);
}

// The GUI's device commands, stored as a window stores them and run by the next frame.
TEST_F(Device, GuiCommandsApplyTheWindowModeCentreTheWindowAndMoveToTheAdapter) {
  // 3: a window takes the work area, and the device follows it.
  const std::uint32_t restores = world.device_restores;
  graphics_record.pending_command = 3;
  ASSERT_TRUE(program.settle());
  ASSERT_TRUE(program.settle());  // the size messages the change sent
  const os::rect work = os::work_area(0);
  os::rect r = os::window_rect(app.main_window);
  EXPECT_EQ(r.left, work.left);
  EXPECT_EQ(r.right - r.left, app.work_width);
  EXPECT_GT(world.device_restores, restores);

  // 5: in a window the display mode is the desktop's, which the window then covers.
  os::set_window_rect(app.main_window, 10, 10, 320, 240);
  ASSERT_TRUE(program.settle());
  graphics_record.pending_command = 5;
  ASSERT_TRUE(program.settle());
  os::display_mode desktop;
  ASSERT_TRUE(os::desktop_mode(0, desktop));
  r = os::window_rect(app.main_window);
  EXPECT_EQ(r.left, 0);
  EXPECT_EQ(r.top, 0);
  EXPECT_EQ(r.right, desktop.width);
  EXPECT_EQ(r.bottom, desktop.height);

  // 4: another adapter is another display of the same driver: the window moves there and takes
  // its window mode, on the same device, reset.
  os::set_window_rect(app.main_window, 10, 10, 320, 240);
  ASSERT_TRUE(program.settle());
  const gfx::device* device = app.device.get();
  // Counted afresh, because the commands before this one may have raised it too.
  const std::uint32_t moved_restores = world.device_restores;
  // The start logged an adapter report, which would be found below and taken for a new device.
  app.clear_log();
  graphics_record.pending_command = 4;
  ASSERT_TRUE(program.settle());
  ASSERT_TRUE(program.settle());
  EXPECT_EQ(app.device.get(), device);
  EXPECT_EQ(app.log_text().find("Adapter is "), std::string::npos) << "no new device";
  r = os::window_rect(app.main_window);
  EXPECT_EQ(r.left, work.left);
  EXPECT_EQ(r.right - r.left, app.work_width);
  EXPECT_GT(world.device_restores, moved_restores);
  EXPECT_FALSE(program.ended());
}

// A first creation made to fail: the second attempt asks for software vertex processing.
std::vector<gfx::device_type> attempts;
// How many creations fail before one is let through; each fallback test sets it before it builds
// its harness.
int failures_wanted = 0;

// Stands in for the real creation function: it records the device type of each call, fails the
// first ones and passes the later ones on with their arguments unchanged.
os::hresult failing_creator(std::uint32_t adapter, gfx::device_type type, os::window* focus,
                            gfx::present_parameters& params, std::unique_ptr<gfx::device>& out,
                            gfx::log_sink log) {
  attempts.push_back(type);
  // The current call is already in the list. With failures_wanted at 1, the first call compares 1
  // <= 1 and fails, and the second compares 2 <= 1 and goes through.
  if (static_cast<int>(attempts.size()) <= failures_wanted) return os::err_notavailable;
  return gfx::device::create(adapter, type, focus, params, out, std::move(log));
}

class CreationFallback : public ::testing::Test {
 protected:
  void SetUp() override {
    attempts.clear();
    app.clear_log();
    // Starts from mixed processing, so that finding the software flag afterwards shows that the
    // fallback changed it.
    app.behaviour_flags = os::behaviour_mixed;
    app.create_gfx_device = failing_creator;
  }
  // app outlives the test, so the real function has to come back or later tests would start their
  // programs through the failing one.
  void TearDown() override { app.create_gfx_device = &gfx::device::create; }
};

TEST_F(CreationFallback, ASecondAttemptWithSoftwareProcessingStartsTheProgram) {
  failures_wanted = 1;
  // Built in the body and not as a fixture member, because constructing it starts the program, and
  // the replaced function and failure count must be in place by then.
  test_support::program_harness program(test_support::small_window_settings(), true,
                                        gfx::device_type::hardware);
  ASSERT_TRUE(program.started());
  // No driver was loaded by the failed attempt, so the retry takes the software renderer.
  EXPECT_EQ(attempts, (std::vector<gfx::device_type>{gfx::device_type::hardware,
                                                     gfx::device_type::software}));
  EXPECT_EQ(app.behaviour_flags, os::behaviour_software);
  ASSERT_NE(app.device, nullptr);
  EXPECT_EQ(app.device->type(), gfx::device_type::software);
  // The log was cleared before the start, so its first line is the failed first attempt.
  EXPECT_EQ(app.log_text().rfind("D3DERR_NOTAVAILABLE d3d_app_device.cpp line ", 0), 0u);
}

TEST_F(CreationFallback, TwoFailuresEndTheStartAndKeepTheAdaptersObject) {
  failures_wanted = 2;
  {
    // The inner block ends the harness's life before release_device is called below, so its
    // shutdown still finds the Direct3D object.
    test_support::program_harness program;
    EXPECT_FALSE(program.started());
    EXPECT_EQ(attempts.size(), 2u);
    EXPECT_EQ(app.device, nullptr);
    EXPECT_TRUE(app.direct3d) << "the scene's destructor still runs the shutdown";
    const std::string log = app.log_text();
    // Searching from position 1 passes over a message at the very start, so a hit is the second
    // failure's own line.
    const std::size_t second = log.find("D3DERR_NOTAVAILABLE", 1);
    EXPECT_NE(second, std::string::npos) << log;
  }
  // The failed start left this object behind, and this call is what lets it go.
  app.release_device();
  EXPECT_FALSE(app.direct3d);
}

}  // namespace
