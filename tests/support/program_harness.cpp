// The headless program harness.
#include "support/program_harness.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "app/d3d_app.h"
#include "app/graphics.h"
#include "app/gui.h"
#include "scene/scene.h"
#include "scene/scene_proxie.h"

namespace test_support {

std::string small_window_settings() {
  return "1\t[window_mode]\n320\t[window_width]\n240\t[window_height]\n";
}

void enter_running_scene() {
  app.start_screen = 0;
  user_interface.set_handler(user_interface.named(main_menu_handler_slot));
}

program_harness::program_harness(const std::string& settings, bool write_settings,
                                 platform::gfx::device_type type) {
  start(write_settings ? &settings : nullptr, type);
}

program_harness::program_harness(default_world, const std::string& settings) {
  std::error_code error;
  std::filesystem::copy(KS_WORLD_DIR, folder_.path(), std::filesystem::copy_options::recursive,
                        error);
  if (!error) start(&settings, platform::gfx::device_type::software);
}

void program_harness::start(const std::string* settings, platform::gfx::device_type type) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  // The GUI's root and the run state as a new process has them, whatever an earlier run of
  // this one left.
  user_interface.clear();
  user_interface.kind = window_root;
  app.minimised = app.paused = 0;
  app.device_type = static_cast<std::uint32_t>(type);
  if (settings) folder_.write("qzt.ini", *settings);
  started_ = start_program();
  if (started_) settle();  // the window system's own start-up events
}

program_harness::~program_harness() {
  finish();
  platform::os::shutdown_windows();
}

void program_harness::post(std::uint32_t id, platform::os::wparam wp, platform::os::lparam lp) {
  platform::os::post_message(app.main_window, id, wp, lp);
}

int program_harness::run_passes(int n) {
  int ran = 0;
  while (ran < n && !ended_) {
    ended_ = !loop_.pass();
    ++ran;
  }
  return ran;
}

bool program_harness::settle() {
  for (int i = 0; i < 1000 && !ended_; ++i) {
    const std::uint64_t frames = loop_.frames_run();
    run_passes(1);
    if (loop_.frames_run() != frames) return true;
  }
  return false;
}

void program_harness::finish() {
  if (finished_ || !started_) return;
  finished_ = true;
  world.shutdown();
}

}  // namespace test_support
