// The headless program harness.
#include "support/program_harness.h"

#include <cstdlib>
#include <filesystem>

#include "app/d3d_app.h"
#include "app/graphics.h"
#include "app/gui.h"
#include "scene/scene.h"
#include "scene/scene_proxie.h"

namespace test_support {

std::string small_window_settings() {
  return "1\t[window_mode]\n320\t[window_width]\n240\t[window_height]\n";
}

std::filesystem::path default_world_folder() {
  return KS_DEFAULT_WORLD;
}

void enter_running_scene() {
  app.start_screen = 0;
  user_interface.create(-1.0f, -1.0f, 1.0f, 1.0f, window_menu_bar);
}

program_harness::program_harness(const std::string& settings, bool write_settings,
                                 platform::gfx::device_type type, start_folder where) {
  if (where == start_folder::default_world) {
    std::filesystem::copy(default_world_folder(), folder_.path(),
                          std::filesystem::copy_options::recursive);
  }
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  app.device_type = static_cast<std::uint32_t>(type);
  if (write_settings) folder_.write("qzt.ini", settings);
  started_ = start_program();
  if (started_) settle();  // the window system's own start-up events
}

program_harness::program_harness(start_folder where, const std::string& settings)
    : program_harness(settings, true, platform::gfx::device_type::software, where) {}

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
