// The message loop: frame pacing, pause, minimise and quit through injected messages.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "app/d3d_app.h"
#include "app/gui.h"
#include "main_module.h"
#include "scene/scene_proxie.h"
#include "support/program_harness.h"

namespace {

namespace os = platform::os;

TEST(FramePacing, SleepIsThePeriodLessTheExcessOverTheLastSleep) {
  struct pacing_case {
    float frame_time;
    int last_sleep, period, expected;
  };
  const pacing_case cases[] = {
      {0.025f, 0, 10, 0},   // work beyond the period: frames back to back
      {0.012f, 5, 10, 3},   // 12 ms of frame after a 5 ms sleep: 7 ms excess
      {0.004f, 10, 10, 10}, // frame shorter than the last sleep: the full period
      {0.015f, 10, 10, 5},
      {0.001f, 0, 0, 0},    // a period of 0 never sleeps
      {0.0109f, 0, 10, 0},  // the excess truncates toward zero: 10.9 -> 10
  };
  for (const pacing_case& c : cases) {
    EXPECT_EQ(pacing_sleep_ms(c.frame_time, c.last_sleep, c.period), c.expected)
        << "frame_time " << c.frame_time << " last_sleep " << c.last_sleep;
  }
}

class MessageLoop : public ::testing::Test {
 protected:
  // The frames counted here are a running scene's: leave the start screen.
  MessageLoop() { app.start_screen = 0; }
  test_support::program_harness program;
};

TEST_F(MessageLoop, OneMessagePerPassThenFrames) {
  ASSERT_TRUE(program.started());
  const int frames = proxie.frame_counter;
  program.post(os::wm_activate, os::wa_active);
  program.post(os::wm_activate, os::wa_active);
  program.run_passes(2);
  EXPECT_EQ(proxie.frame_counter, frames) << "a pass with a waiting message runs no frame";
  program.run_passes(1);
  EXPECT_EQ(proxie.frame_counter, frames + 1);
}

TEST_F(MessageLoop, SystemKeyMenuTogglesPauseWithStatusText) {
  ASSERT_TRUE(program.started());
  program.post(os::wm_syscommand, os::sc_keymenu);
  program.run_passes(1);
  EXPECT_EQ(app.paused, 1);
  EXPECT_STREQ(proxie.status_line, "Simulation is paused");
  program.post(os::wm_syscommand, os::sc_keymenu);
  program.run_passes(1);
  EXPECT_EQ(app.paused, 0);
  EXPECT_STREQ(proxie.status_line, "Simulation is restored");
  // Only the key-menu command itself pauses.
  program.post(os::wm_syscommand, os::sc_keymenu + 1);
  program.run_passes(1);
  EXPECT_EQ(app.paused, 0);
}

TEST_F(MessageLoop, PausedFramesKeepTheTimeOfDay) {
  ASSERT_TRUE(program.started());
  program.post(os::wm_syscommand, os::sc_keymenu);
  program.run_passes(1);
  const float hour = proxie.hour;
  const int frames = proxie.frame_counter;
  program.run_passes(20);
  EXPECT_GT(proxie.frame_counter, frames) << "frames still run while paused";
  EXPECT_EQ(proxie.hour, hour);
}

TEST_F(MessageLoop, MinimisedRunsNoFramesUntilRestored) {
  ASSERT_TRUE(program.started());
  program.post(os::wm_size, os::size_minimized);
  program.run_passes(1);
  ASSERT_EQ(app.minimised, 1);
  const int frames = proxie.frame_counter;
  program.run_passes(3);  // each empty pass sleeps 100 ms
  EXPECT_EQ(proxie.frame_counter, frames);
  program.post(os::wm_size, os::size_restored, os::make_lparam(320, 240));
  program.run_passes(2);
  EXPECT_EQ(app.minimised, 0);
  EXPECT_GT(proxie.frame_counter, frames);
}

TEST_F(MessageLoop, CloseEndsTheLoopAndShutdownWritesSettings) {
  ASSERT_TRUE(program.started());
  program.post(os::wm_close);
  const int ran = program.run_passes(10);
  EXPECT_TRUE(program.ended());
  EXPECT_LE(ran, 2) << "the close, its quit, and nothing after it";
  EXPECT_NE(app.main_window, nullptr) << "the window stays for the shutdown, which draws on it";
  program.finish();
  EXPECT_EQ(app.main_window, nullptr);
  const std::string settings = program.folder().read("qzt.ini");
  EXPECT_NE(settings.find("320\t[window_width]"), std::string::npos);
  EXPECT_NE(settings.find("1\t[window_mode]"), std::string::npos);
}

// A map window 4 units wide and 2 high, as the map's own handler will build it.
void map_window(gui_window* w, int event) {
  if (event == gui_create) w->create(-2.0f, -1.0f, 2.0f, 1.0f, window_plain);
}

TEST_F(MessageLoop, AnExternalWindowsGuiWindowFillsItAndFollowsItsSize) {
  ASSERT_TRUE(program.started());
  user_interface.hooks.handlers[map_handler] = map_window;
  app.use_external_map = 1;
  update_external_windows(app);
  ASSERT_NE(app.external_map, nullptr);
  gui_window& map = user_interface.map_root;
  EXPECT_EQ(map.parent, &user_interface);
  EXPECT_EQ(map.handler, &map_window);
  EXPECT_FLOAT_EQ(map.base_width, 4.0f) << "built by its handler";
  EXPECT_FLOAT_EQ(map.scale_x(), 0.5f) << "2 units across its view";
  EXPECT_FLOAT_EQ(map.scale_y(), 1.0f);

  // At the main window's size: twice the share of the main window that it first had.
  const os::rect main = os::window_rect(app.main_window);
  os::set_window_rect(app.external_map, 600, 200, main.right - main.left, main.bottom - main.top);
  program.settle();
  EXPECT_FLOAT_EQ(map.scale_x(), 1.0f);
  EXPECT_FLOAT_EQ(map.scale_y(), 2.0f);

  user_interface.hooks.handlers[map_handler] = nullptr;
  app.use_external_map = 0;
  update_external_windows(app);
}

}  // namespace

TEST(StartUp, WithoutSettingsTheOptionsDialogAsksAndCancelEndsTheProgram) {
  // No display for the dialog: it answers as cancelled, as Exit does.
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  {
    test_support::program_harness program("", false);
    EXPECT_FALSE(program.started());
    EXPECT_EQ(app.main_window, nullptr);
    EXPECT_FALSE(std::filesystem::exists(program.folder().path() / "qzt.ini"));
  }
}
