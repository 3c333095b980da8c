// The render frame on the real device: the device's loss and reset (a windowed resize, a reset
// in the frame, a failed reset that quits), the main window's paths and the external windows'
// own frames, read back from the device.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/d3d_app.h"
#include "main_module.h"
#include "platform/math/math.h"
#include "platform/os/messages.h"
#include "scene/scene.h"
#include "scene/scene_proxie.h"
#include "support/program_harness.h"

namespace {

namespace gfx = platform::gfx;
namespace os = platform::os;

// Drives whole frames and checks the outcome through the device_restores counter, state read back
// from the device and the centre pixel. A test either lets the program's loop handle messages,
// through settle or run_passes, or calls world.render_frame directly to see what the frame does by
// itself. The scene is steered through the globals app, proxie and world, which are set before the
// frame. Counter checks compare with a value read earlier in the same test, since only the change
// matters.
class RenderFrame : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running, so the bodies use app.device without
  // checking it.
  void SetUp() override {
    ASSERT_TRUE(program.started());
    ASSERT_NE(app.device, nullptr);
  }

  // The back buffer's pixel at the centre: what the last present showed.
  static gfx::argb centre_pixel() {
    gfx::surface* bb = nullptr;
    // Hands over a reference, which the release after the read gives back.
    app.device->get_back_buffer(&bb);
    gfx::surface_desc d;
    bb->get_desc(d);
    const int x = static_cast<int>(d.width / 2), y = static_cast<int>(d.height / 2);
    std::vector<gfx::argb> px;
    EXPECT_EQ(app.device->read_pixels(bb, {x, y, x + 1, y + 1}, px), os::s_ok);
    bb->release();
    // The alpha byte is masked off, so callers compare with 0xRRGGBB. A failed read returns black
    // and has already recorded a failure.
    return px.empty() ? 0 : px[0] & 0xFFFFFFu;
  }

  // Keeps the window's corner, sets its outer size and pumps no messages. The test thus decides
  // what meets the new size first: the loop's message handling or a direct render_frame.
  static void resize_without_messages(int width, int height) {
    const os::rect r = os::window_rect(app.main_window);
    os::set_window_rect(app.main_window, r.left, r.top, width, height);
  }

  test_support::program_harness program;
};

TEST_F(RenderFrame, AWindowedResizeResetsTheDeviceToTheNewClientSize) {
  const std::uint32_t restores = world.device_restores;
  resize_without_messages(400, 300);
  ASSERT_TRUE(program.settle());
  EXPECT_EQ(world.device_restores, restores + 1) << "the size message resets the device once";
  // 400 by 300 is the outer size, so the expected buffer size is taken from the client rectangle,
  // whose right and bottom are its width and height.
  const os::rect client = os::client_rect(app.main_window);
  EXPECT_EQ(app.device->parameters().back_buffer_width, static_cast<std::uint32_t>(client.right));
  EXPECT_EQ(app.device->parameters().back_buffer_height, static_cast<std::uint32_t>(client.bottom));
  EXPECT_EQ(app.device->test_cooperative_level(), os::s_ok);
}

// No messages run between the resize and the frame, so render_frame itself has to find that the
// device needs a reset. The second frame shows that the reset is not repeated and that drawing
// resumes.
TEST_F(RenderFrame, ADeviceThatNeedsAResetIsResetAndNothingIsDrawnThatFrame) {
  const std::uint32_t restores = world.device_restores;
  test_support::enter_running_scene();
  proxie.near_view = 1;
  app.heat_plume_request = 1;  // every near-view pass clears it
  resize_without_messages(360, 280);
  world.render_frame();
  EXPECT_EQ(world.device_restores, restores + 1);
  EXPECT_EQ(app.heat_plume_request, 1) << "no render path ran in the frame of the reset";
  world.render_frame();
  EXPECT_EQ(world.device_restores, restores + 1);
  EXPECT_EQ(app.heat_plume_request, 0);
}

TEST_F(RenderFrame, ALostDeviceWaitsAndIsNotReset) {
  const std::uint32_t restores = world.device_restores;
  // The result tells the frame whether it may go on: false while the device is lost, true when it
  // is fine.
  EXPECT_FALSE(world.handle_device_state(os::err_devicelost));
  EXPECT_TRUE(world.handle_device_state(os::s_ok));
  EXPECT_EQ(world.device_restores, restores);
}

TEST_F(RenderFrame, AFailedResetQuitsThroughTheNormalShutdown) {
  app.clear_log();
  app.present.back_buffer_format = gfx::format::dxt1;  // a back buffer the device refuses
  resize_without_messages(360, 280);
  const std::uint32_t restores = world.device_restores;
  world.render_frame();
  EXPECT_EQ(world.device_restores, restores);
  EXPECT_NE(app.log_text().find("D3DERR_INVALIDCALL d3d_app_device.cpp line "), std::string::npos)
      << app.log_text();
  // The failed reset only asks for the end; the loop has to run to take the quit message, and ten
  // passes leave it room. The settings file is read after finish, because the shutdown writes it.
  program.run_passes(10);
  EXPECT_TRUE(program.ended()) << "the quit message ends the loop";
  program.finish();
  EXPECT_NE(program.folder().read("qzt.ini").find("[use_waves]"), std::string::npos)
      << "the shutdown wrote the settings";
}

TEST_F(RenderFrame, InFullScreenASizeChangeLeavesTheDevice) {
  const std::uint32_t restores = world.device_restores;
  app.window_mode = 0;
  EXPECT_FALSE(world.reset_device_if_windowed());
  app.window_mode = 2;
  EXPECT_TRUE(world.reset_device_if_windowed());
  // One reset in total also proves that the full-screen call before it made none.
  EXPECT_EQ(world.device_restores, restores + 1);
}

TEST_F(RenderFrame, EachPathClearsTheMainWindowToItsColour) {
  struct path_case {
    const char* name;
    std::uint8_t start_screen, night_vision, near_view, above_water;
    gfx::argb expected;
  };
  // Above the water the near view's black clear lies under the sky dome, and night vision's
  // under the green image of the second view.
  constexpr gfx::argb under_the_sky = 0x1000000;
  // under_the_sky has a bit above the 24 colour bits, so no pixel can equal it; it only selects
  // the looser check below. The last row sets near_view too, and night vision takes precedence.
  const path_case cases[] = {
      {"start screen", 1, 0, 1, 1, 0x2040A0},   {"near view under water", 0, 0, 1, 0, 0x004060},
      {"near view", 0, 0, 1, 1, under_the_sky}, {"globe view under water", 0, 0, 0, 0, 0x004060},
      {"night vision", 0, 1, 1, 0, under_the_sky},
  };
  test_support::enter_running_scene();  // a menu bar root: the centre shows the path's clear
  proxie.sky_color_dark[0] = 0;
  proxie.sky_color_dark[1] = 64;
  proxie.sky_color_dark[2] = 96;
  for (const path_case& c : cases) {
    // Red stands for a frame that drew nothing, and no path is expected to leave it.
    app.device->clear(0, nullptr, gfx::clear_target, 0xFFFF0000, 1.0f, 0);
    // Set again for each row, because the pass state also writes clear_color.
    app.clear_color = 0xFF2040A0;
    app.start_screen = c.start_screen;
    app.night_vision = c.night_vision;
    proxie.near_view = c.near_view;
    proxie.camera_above_water = c.above_water;
    world.render_frame();
    if (c.expected == under_the_sky) {
      EXPECT_NE(centre_pixel(), 0xFF0000u) << c.name << ": the frame was drawn";
      EXPECT_NE(centre_pixel(), 0x000000u) << c.name << ": the clear colour is covered";
    } else {
      EXPECT_EQ(centre_pixel(), c.expected) << c.name;
    }
  }
}

TEST_F(RenderFrame, AnOpenExternalWindowGetsAClearedFrameOfItsOwn) {
  test_support::enter_running_scene();
  app.night_vision = 1;  // the main window shows the night image over its own black clear
  app.clear_color = 0xFF3060C0;
  world.render_frame();
  EXPECT_NE(centre_pixel(), 0x3060C0u);

  app.use_external_map = 1;
  // The flag alone opens nothing; this call creates the window that the next frame draws.
  update_external_windows(app);
  ASSERT_NE(app.external_map, nullptr);
  world.render_frame();
  EXPECT_EQ(centre_pixel(), 0x3060C0u) << "the map's own clear, presented after the main frame";
}

TEST_F(RenderFrame, ExternalWindowsStretchTheGuiScreenAndLeaveTheStatesAsTheyWere) {
  app.start_screen = 1;
  // Wireframe is switched on so that the fill mode checked below differs from a plain solid
  // default.
  app.wireframe = 1;
  app.use_external_map = 1;
  update_external_windows(app);
  ASSERT_NE(app.external_map, nullptr);
  // Twice as wide as high plus a third would not show which axis is scaled; here 1280 across
  // expects a view scale of 0.5, and 480 down expects 1.0.
  os::set_window_rect(app.external_map, 0, 0, 1280, 480);
  world.render_frame();
  gfx::device& d = *app.device;
  const platform::math::matrix view = d.get_transform(gfx::transform::view);
  EXPECT_FLOAT_EQ(view.m[0][0], 0.5f);
  EXPECT_FLOAT_EQ(view.m[1][1], 1.0f);
  using gfx::rs;
  EXPECT_EQ(d.get_render_state(rs::fill_mode), gfx::value::fill_wireframe);
  EXPECT_EQ(d.get_render_state(rs::cull_mode), static_cast<std::uint32_t>(app.cull_mode));
  EXPECT_EQ(d.get_render_state(rs::zenable), gfx::value::zb_true);
  EXPECT_EQ(d.get_render_state(rs::lighting), 1u);
  EXPECT_EQ(d.get_render_state(rs::fog_enable), 1u);
  EXPECT_EQ(d.get_render_state(rs::multisample_antialias), 1u);
  EXPECT_EQ(d.get_sampler_state(1, gfx::sampler_state::mip_filter), gfx::value::filter_linear);
}

}  // namespace
