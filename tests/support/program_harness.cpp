// The headless program harness.
#include "support/program_harness.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "app/d3d_app.h"
#include "app/graphics.h"
#include "app/gui.h"
#include "platform/os/keys.h"
#include "platform/os/time.h"
#include "scene/scene.h"
#include "scene/scene_proxie.h"
#include "windows/situation_windows.h"

namespace test_support {

namespace {

// The program's clock in a harness run: it moves on by the frame time after each frame the loop
// runs, and never waits, so a run's simulated seconds, and what happens in them, are the same
// however long its frames take to draw. One clock serves every run of the process, so that
// time only moves forward, as the system's does.
class fixed_frame_clock final : public platform::os::time_source {
 public:
  std::uint32_t tick_count() override {
    return static_cast<std::uint32_t>(microseconds_.load() / 1000);
  }
  void sleep_ms(int) override {}  // the frame's pause is part of its fixed time
  void next_frame() { microseconds_ += frame_microseconds_; }
  void pass(float seconds) {
    microseconds_ += static_cast<std::uint64_t>(std::lround(seconds * 1e6f));
  }
  void set_frame_time(float seconds) {
    frame_microseconds_ = static_cast<std::uint64_t>(std::lround(seconds * 1e6f));
  }

 private:
  // An hour in, as a machine's tick count stands when a user starts the program: what the
  // program times from the clock's zero (the lockout after a crash) is long past.
  std::atomic<std::uint64_t> microseconds_{3'600'000'000};
  std::uint64_t frame_microseconds_ = 0;
};

// The computer's date and time as the program under test reads them: a start without a saved
// time takes them for the sun and the sky, which must not follow the hour a test runs at.
constexpr platform::os::local_date_time harness_date{2026, 12, 17, 3, 0};

fixed_frame_clock& harness_clock() {
  static fixed_frame_clock clock;
  return clock;
}

}  // namespace

std::string small_window_settings() {
  return "1\t[window_mode]\n320\t[window_width]\n240\t[window_height]\n";
}

std::string client_size_settings(int width, int height) {
  const int frame = platform::os::frame_width();
  return "1\t[window_mode]\n" + std::to_string(width + 2 * frame) + "\t[window_width]\n" +
         std::to_string(height + 2 * frame + platform::os::caption_height()) +
         "\t[window_height]\n";
}

void enter_running_scene() {
  app.start_screen = 0;
  user_interface.set_handler(user_interface.named(main_menu_handler_slot));
}

program_harness::program_harness(const std::string& settings, bool write_settings,
                                 platform::gfx::device_type type) {
  start(write_settings ? &settings : nullptr, type);
}

program_harness::program_harness(default_world w, const std::string& settings) {
  std::error_code error;
  std::filesystem::copy(KS_WORLD_DIR, folder_.path(), std::filesystem::copy_options::recursive,
                        error);
  if (error) return;
  if (w.change) w.change(folder_);
  start(&settings, platform::gfx::device_type::software);
}

void program_harness::start(const std::string* settings, platform::gfx::device_type type) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  set_frame_time(default_frame_time);
  platform::os::use_time_source(&harness_clock());
  platform::os::use_local_time(&harness_date);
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
  platform::os::use_time_source(nullptr);
  platform::os::use_local_time(nullptr);
}

void program_harness::set_frame_time(float seconds) {
  harness_clock().set_frame_time(seconds);
}

void program_harness::use_real_time() {
  real_time_ = true;
  platform::os::use_time_source(nullptr);
}

void program_harness::post(std::uint32_t id, platform::os::wparam wp, platform::os::lparam lp) {
  platform::os::post_message(app.main_window, id, wp, lp);
}

int program_harness::run_passes(int n) {
  int ran = 0;
  while (ran < n && !ended_) {
    const std::uint64_t frames = loop_.frames_run();
    ended_ = !loop_.pass();
    if (loop_.frames_run() != frames && !real_time_) harness_clock().next_frame();
    ++ran;
  }
  return ran;
}

bool program_harness::run_for(float seconds) {
  const std::uint32_t start = platform::os::tick_count();
  const auto wanted = static_cast<std::uint32_t>(std::lround(seconds * 1000.0f));
  while (platform::os::tick_count() - start < wanted) {
    if (!settle()) return false;
  }
  return true;
}

void program_harness::pass_time(float seconds) {
  harness_clock().pass(seconds);
}

bool program_harness::settle() {
  for (int i = 0; i < 1000 && !ended_; ++i) {
    const std::uint64_t frames = loop_.frames_run();
    run_passes(1);
    if (loop_.frames_run() != frames) return true;
  }
  return false;
}

void program_harness::click(float x, float y) {
  namespace os = platform::os;
  const auto& p = app.device->parameters();
  const int px = static_cast<int>((x / graphics_record.screen_scale_x + 1.0f) * 0.5f *
                                  static_cast<float>(p.back_buffer_width));
  const int py = static_cast<int>((1.0f - y / graphics_record.screen_scale_y) * 0.5f *
                                  static_cast<float>(p.back_buffer_height));
  const os::lparam at = os::make_lparam(px, py);
  post(os::wm_mousemove, 0, at);
  settle();
  post(os::wm_lbuttondown, os::mk_lbutton, at);
  settle();
  post(os::wm_lbuttonup, 0, at);
  settle();
}

void program_harness::click_last_position() {
  // The second picture button down the left side of the start screen's 4:3 area.
  const float sy = graphics_record.screen_scale_y;
  const float s = std::min(graphics_record.screen_scale_x, sy);
  click(-0.796f * s, 0.58f * sy);
}

namespace {

const gui_rect* control(const gui_window* w, int kind, const char* text) {
  for (int i = 0; i < w->rect_count; ++i) {
    const gui_rect* r = w->rects[i];
    if (r->kind == kind && r->text && std::strcmp(r->text, text) == 0) return r;
  }
  return nullptr;
}

}  // namespace

void program_harness::click_rect(const gui_rect* r) {
  click((r->x1 + r->x2) * 0.5f, (r->y1 + r->y2) * 0.5f + r->shift_y());
}

bool program_harness::click_button(gui_handler handler, const std::string& text) {
  const gui_window* w = user_interface.find_child(handler);
  const gui_rect* button = w && w->visible ? control(w, rect_button, text.c_str()) : nullptr;
  if (!button) return false;
  click_rect(button);
  return true;
}

bool program_harness::start_situation(const std::string& name) {
  const gui_rect* load_button = user_interface.rect(4);
  if (!app.start_screen || !load_button) return false;
  click_rect(load_button);
  const gui_window* load = user_interface.find_child(load_situation_handler);
  if (!load || !load->visible) return false;
  // The situation list is the window's second list.
  const gui_window* list = nullptr;
  for (int i = 0, lists = 0; i < load->child_count && !list; ++i)
    if (load->children[i]->kind == window_list_box && ++lists == 2) list = load->children[i];
  if (!list || !control(list, rect_item, name.c_str())) return false;
  // A click on the selected item gives the list the keys; Down walks to the situation, which
  // scrolls an item below the list's end into view as a user would.
  for (int i = 0; i < list->rect_count; ++i) {
    const gui_rect* r = list->rects[i];
    if (r->kind == rect_item && r->text && std::strcmp(r->text, list->list_selected_text()) == 0)
      click_rect(r);
  }
  for (int i = 0; i < list->list_count() && name != list->list_selected_text(); ++i)
    key(platform::os::vk_down);
  if (name != list->list_selected_text()) return false;
  const gui_rect* start = control(load, rect_button, "Start >>");
  if (!start) return false;
  click_rect(start);
  return settle() && !app.start_screen;
}

void program_harness::key(int virtual_key, bool shift) {
  namespace os = platform::os;
  if (shift) post(os::wm_keydown, os::vk_shift);
  post(os::wm_keydown, static_cast<os::wparam>(virtual_key));
  post(os::wm_keyup, static_cast<os::wparam>(virtual_key));
  if (shift) post(os::wm_keyup, os::vk_shift);
  settle();
}

void program_harness::size_client(int width, int height) {
  namespace os = platform::os;
  const os::rect r = os::window_rect(app.main_window);
  os::set_window_rect(app.main_window, r.left, r.top, width + 2 * os::frame_width(),
                      height + 2 * os::frame_width() + os::caption_height());
  settle();
}

std::vector<std::uint32_t> program_harness::back_buffer_pixels() const {
  std::vector<std::uint32_t> pixels;
  platform::gfx::surface* back = nullptr;
  if (!app.device || app.device->get_back_buffer(&back) != platform::os::s_ok) return pixels;
  const auto& p = app.device->parameters();
  const platform::os::rect all{0, 0, static_cast<int>(p.back_buffer_width),
                               static_cast<int>(p.back_buffer_height)};
  if (app.device->read_pixels(back, all, pixels) != platform::os::s_ok) pixels.clear();
  back->release();
  return pixels;
}

void program_harness::finish() {
  if (finished_ || !started_) return;
  finished_ = true;
  end_program();
}

}  // namespace test_support
