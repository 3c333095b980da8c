// The program's entry: the main window, the external windows and the message loop that
// interleaves messages with frames of the simulation.
#pragma once

#include <cstdint>

#include "platform/os/messages.h"

// Creates the main window, starts the scene, runs the message loop and shuts down; returns
// the exit code.
int win_main();

// Creates or destroys the external windows (map, radar, attitude indicator) to match their
// options, and binds their GUI windows under the GUI root, each scaled to its view.
void update_external_windows(class d3d_app& a);

platform::os::lresult main_wndproc(platform::os::window* w, std::uint32_t id,
                                   platform::os::wparam wp, platform::os::lparam lp);
platform::os::lresult external_map_wndproc(platform::os::window* w, std::uint32_t id,
                                           platform::os::wparam wp, platform::os::lparam lp);
platform::os::lresult external_radar_wndproc(platform::os::window* w, std::uint32_t id,
                                             platform::os::wparam wp, platform::os::lparam lp);
platform::os::lresult attitude_indicator_wndproc(platform::os::window* w, std::uint32_t id,
                                                 platform::os::wparam wp,
                                                 platform::os::lparam lp);

// The pause after a frame: the frame period less the part of the smoothed frame time that
// went beyond the previous sleep, never negative.
int pacing_sleep_ms(float frame_time, int last_sleep_ms, int period_ms);

// The message loop: each pass handles one waiting message or, when none waits, runs one frame
// and its pause (or, while minimised, sleeps 100 ms).
class message_loop {
 public:
  // Runs one pass; false once the quit message has been taken.
  bool pass();
  void run() {
    while (pass()) {
    }
  }
  int exit_code() const { return exit_code_; }
  int last_sleep_ms() const { return last_sleep_; }
  // Frames this loop has run.
  std::uint64_t frames_run() const { return frames_; }

 private:
  int last_sleep_ = 0;
  std::uint64_t frames_ = 0;
  int exit_code_ = 0;
  bool done_ = false;
};

// Opens the main window at the application object's size, centred on the work area, and
// runs the scene's start-up; false (with no window left) when either fails.
bool start_program();
// The one end of a run, however it was asked for (the window closed, Alt+F4, a quit signal,
// the quit window): after the loop, the scene's shutdown while the device still exists, then
// the windows.
void end_program();
