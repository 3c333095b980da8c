// The program started headless in a copy of the default world at a given window size, with
// pointer messages posted to its main window at points in overlay units and the pixels of the
// last frame read back.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "app/d3d_app.h"
#include "app/graphics.h"
#include "app/gui.h"
#include "platform/gfx/device.h"
#include "platform/math/math.h"
#include "platform/os/messages.h"
#include "support/program_harness.h"

namespace windows_test {

namespace gfx = platform::gfx;
namespace os = platform::os;

class program_view {
 public:
  // The window is sized as a user sizes it after the start, which resets the device to the
  // new client size and builds the GUI's root again.
  program_view(int width, int height, const std::string& settings = "")
      : program(test_support::default_world{}, test_support::small_window_settings() + settings) {
    if (!started()) return;
    const os::rect r = os::window_rect(app.main_window);
    os::set_window_rect(app.main_window, r.left, r.top, width + 2 * os::frame_width(),
                        height + 2 * os::frame_width() + os::caption_height());
    settle();
  }

  bool started() const { return program.started() && app.device != nullptr; }
  int width() const { return static_cast<int>(app.device->parameters().back_buffer_width); }
  int height() const { return static_cast<int>(app.device->parameters().back_buffer_height); }

  // The pixel of an overlay point.
  int px(float x) const {
    return static_cast<int>((x / graphics_record.screen_scale_x + 1.0f) * 0.5f *
                            static_cast<float>(width()));
  }
  int py(float y) const {
    return static_cast<int>((1.0f - y / graphics_record.screen_scale_y) * 0.5f *
                            static_cast<float>(height()));
  }
  os::lparam at(float x, float y) const {
    return static_cast<os::lparam>(static_cast<std::uint32_t>(py(y)) << 16 |
                                   static_cast<std::uint32_t>(px(x)));
  }

  void move(float x, float y) { send(os::wm_mousemove, 0, x, y); }
  // The pointer comes to the point; no frame runs.
  void point_at(float x, float y) {
    program.post(os::wm_mousemove, 0, at(x, y));
    program.run_passes(1);
  }
  void press(float x, float y) { send(os::wm_lbuttondown, os::mk_lbutton, x, y); }
  void release(float x, float y) { send(os::wm_lbuttonup, 0, x, y); }
  // The pointer moves with the left button held.
  void drag_to(float x, float y) { send(os::wm_mousemove, os::mk_lbutton, x, y); }
  // The pointer comes to the point, then presses and releases there.
  void click(float x, float y) {
    move(x, y);
    press(x, y);
    release(x, y);
  }
  void click(const gui_rect* r) { click((r->x1 + r->x2) * 0.5f, (r->y1 + r->y2) * 0.5f); }
  // The centre of a control of window w (a list's item as scrolled, a thumb as moved) in overlay
  // units, through the window's transform as last drawn.
  static platform::math::vector3 centre_of(const gui_window* w, const gui_rect* r) {
    const platform::math::vector3 local{(r->x1 + r->x2) * 0.5f + r->shift_x(),
                                        (r->y1 + r->y2) * 0.5f + r->shift_y(), 0.0f};
    return platform::math::vec3_transform_coord(local, w->world_transform);
  }
  void click(const gui_window* w, const gui_rect* r) {
    const platform::math::vector3 p = centre_of(w, r);
    click(p.x, p.y);
  }
  // A thumb of window w pressed, dragged by (dx, dy) overlay units and released there.
  void drag_thumb(const gui_window* w, const gui_rect* thumb, float dx, float dy) {
    const platform::math::vector3 p = centre_of(w, thumb);
    move(p.x, p.y);
    press(p.x, p.y);
    drag_to(p.x + dx, p.y + dy);
    release(p.x + dx, p.y + dy);
  }
  // Item `index` of a list window.
  void click_item(const gui_window* list, int index) { click(list, list->rects[5 + index]); }
  // The same click handled at once by the main window, with no frame after it: what the click
  // asked of the next frame is still pending.
  void click_now(const gui_window* w, const gui_rect* r) {
    const platform::math::vector3 p = centre_of(w, r);
    for (const auto& [id, button] :
         {std::pair{os::wm_mousemove, os::wparam{0}}, std::pair{os::wm_lbuttondown, os::mk_lbutton},
          std::pair{os::wm_lbuttonup, os::wparam{0}}})
      os::send_message(app.main_window, id, button, at(p.x, p.y));
  }
  void key(int k) {
    program.post(os::wm_keydown, static_cast<os::wparam>(k));
    program.settle();
  }
  // Runs until a frame has run after the messages posted so far.
  void settle() { ASSERT_TRUE(program.settle()); }
  void frames(int n) {
    for (int i = 0; i < n; ++i) settle();
  }
  // Runs the message loop for a while of real time, as the program runs between messages.
  void run_ms(int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end && !program.ended()) program.run_passes(1);
  }

  // The pixel at (x, y) as 0xRRGGBB.
  std::uint32_t pixel(int x, int y) const {
    gfx::surface* bb = nullptr;
    app.device->get_back_buffer(&bb);
    std::vector<gfx::argb> out;
    EXPECT_EQ(app.device->read_pixels(bb, {x, y, x + 1, y + 1}, out), os::s_ok);
    bb->release();
    return out.empty() ? 0 : out[0] & 0xFFFFFFu;
  }
  // How many pixels of the overlay rectangle are dark, as black text is on a light face.
  int dark_pixels(float x1, float y1, float x2, float y2) const {
    gfx::surface* bb = nullptr;
    app.device->get_back_buffer(&bb);
    std::vector<gfx::argb> out;
    EXPECT_EQ(app.device->read_pixels(bb, {px(x1), py(y2), px(x2), py(y1)}, out), os::s_ok);
    bb->release();
    int n = 0;
    for (gfx::argb p : out)
      n += ((p >> 16) & 255) < 90 && ((p >> 8) & 255) < 90 && (p & 255) < 90 ? 1 : 0;
    return n;
  }
  // How many pixels of the row band [y1, y2) look yellow.
  int yellow_pixels(int y1, int y2) const {
    gfx::surface* bb = nullptr;
    app.device->get_back_buffer(&bb);
    std::vector<gfx::argb> out;
    EXPECT_EQ(app.device->read_pixels(bb, {0, y1, width(), y2}, out), os::s_ok);
    bb->release();
    int n = 0;
    for (gfx::argb p : out)
      n += ((p >> 16) & 255) > 180 && ((p >> 8) & 255) > 180 && (p & 255) < 90 ? 1 : 0;
    return n;
  }

  test_support::program_harness program;

 private:
  // Handles the message and runs a frame, unless the program ends on it.
  void send(std::uint32_t id, os::wparam w, float x, float y) {
    program.post(id, w, at(x, y));
    program.settle();
  }
};

// The window of a handler while it is shown, else null.
inline gui_window* shown(gui_handler h) {
  gui_window* w = user_interface.find_child(h);
  return w && w->visible ? w : nullptr;
}

// Control `nth` (from 0) of the window's controls of a kind with the text; null for none.
inline gui_rect* control(gui_window* w, int kind, const char* text, int nth = 0) {
  for (int i = 0; i < w->rect_count; ++i)
    if (w->rects[i]->kind == kind && w->rects[i]->text &&
        std::strcmp(w->rects[i]->text, text) == 0 && nth-- == 0)
      return w->rects[i];
  return nullptr;
}

inline void expect_near_colour(std::uint32_t got, std::uint32_t want, int tolerance,
                               const std::string& what) {
  for (int shift : {16, 8, 0}) {
    const int g = static_cast<int>((got >> shift) & 255),
              w = static_cast<int>((want >> shift) & 255);
    EXPECT_NEAR(g, w, tolerance) << what << std::hex << ": got " << got << ", want " << want;
  }
}

}  // namespace windows_test
