// Runs the real program headless: a temporary working folder with a qzt.ini (so no start-up
// dialog waits for a person), the main window at a small size on SDL's offscreen driver with
// the real graphics device on Mesa's software renderer, and passes of the real message loop
// with messages injected between them.
//
// Time: the harness puts a clock of its own in place of the system's (platform::os::time), on
// which every frame of the loop takes exactly the frame time (1/30 s unless set_frame_time
// says otherwise) and the loop's pauses take none. What the program's clock measures, and so
// a run's simulated seconds and its outcome, never depend on how long a frame takes to draw or
// how busy the machine is. A test that needs time to pass runs frames (run_for), never sleeps.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/gui.h"
#include "main_module.h"
#include "platform/gfx/device.h"
#include "platform/os/messages.h"
#include "support/temp_folder.h"

namespace test_support {

// The qzt.ini the harness writes: a 320 x 240 window.
std::string small_window_settings();
// A qzt.ini for a window whose client area, and so the back buffer, is width x height. The
// program gives a window the whole work area when it would leave less than 50 pixels beside
// it: large sizes are reached with program_harness::size_client instead.
std::string client_size_settings(int width, int height);

// Leaves the start screen as entering a scene does: the frames of a running scene from now on,
// and the main menu as the root, which a device reset keeps (it rebinds any other root as the
// start screen).
void enter_running_scene();

// Asks the harness to start in a copy of the default world that the build generates; `change`,
// when set, alters the copy before the program starts (a damaged file, a missing folder).
struct default_world {
  std::function<void(const temp_folder&)> change;
};

class program_harness {
 public:
  // Starts the program in a fresh folder with `settings` as its qzt.ini (none when
  // `write_settings` is false), asking for a device of `type`. started() tells whether the
  // start-up succeeded.
  explicit program_harness(const std::string& settings = small_window_settings(),
                           bool write_settings = true,
                           platform::gfx::device_type type = platform::gfx::device_type::software);
  // The same in a copy of the generated default world (tests that use it depend on the
  // build's world target).
  program_harness(default_world, const std::string& settings = small_window_settings());
  // Shuts the program down (as the end of the message loop does) unless it has ended.
  ~program_harness();

  static constexpr float default_frame_time = 1.0f / 30.0f;

  bool started() const { return started_; }
  // Every frame from now on takes `seconds` of the program's clock.
  void set_frame_time(float seconds);
  // The system's clock from now on, for what measures real time (a benchmark, sound as it
  // plays).
  void use_real_time();
  // Runs frames until `seconds` of the program's clock have passed; false when the loop ended
  // first.
  bool run_for(float seconds);
  // Moves the program's clock on by `seconds` without a frame, as time passes while a load
  // holds the main thread; any thread may call it.
  static void pass_time(float seconds);
  const temp_folder& folder() const { return folder_; }
  // Posts a message to the main window.
  void post(std::uint32_t id, platform::os::wparam wp = 0, platform::os::lparam lp = 0);
  // Runs up to n passes of the message loop; returns how many ran before the loop ended.
  int run_passes(int n);
  bool ended() const { return ended_; }
  // The exit code the quit message carried, once the loop has ended.
  int exit_code() const { return loop_.exit_code(); }
  // Runs passes until one of them runs a frame, that is until no message waits; false when
  // the loop ended first.
  bool settle();
  // A left click at a point in the GUI's overlay units, as the pointer comes there, presses
  // and releases; a frame runs after each message.
  void click(float x, float y);
  // Leaves the start screen as a user does: a click on its "Last Position" button.
  void click_last_position();
  // Leaves the start screen as a user starts a shipped or saved situation: the start screen's
  // "Load Situation" button, the situation's item in the list, "Start >>". False when one of
  // them was not there to click.
  bool start_situation(const std::string& name);
  // Clicks the button captioned `text` of the open window that `handler` built; false when no
  // such window or button is there.
  bool click_button(gui_handler handler, const std::string& text);
  // A key pressed and released, with Shift held when `shift`; a frame runs after it.
  void key(int virtual_key, bool shift = false);
  // Sizes the main window as a user does after the start, so that its client area, and with
  // the device's reset the back buffer, is width x height; runs until a frame has run.
  void size_client(int width, int height);
  // The last frame's pixels as 0xAARRGGBB rows, top row first; empty when they cannot be read.
  std::vector<std::uint32_t> back_buffer_pixels() const;
  // Ends the run as win_main does after its loop (end_program): the scene's shutdown, then the
  // windows.
  void finish();

 private:
  temp_folder folder_;
  message_loop loop_;
  void start(const std::string* settings, platform::gfx::device_type type);
  void click_rect(const gui_rect* r);

  bool started_ = false;
  bool ended_ = false;
  bool finished_ = false;
  bool real_time_ = false;
};

}  // namespace test_support
