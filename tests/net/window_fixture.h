// What the tests that drive the network windows share: controls by their text, shown windows,
// what the status line said, and Network menu items as the pointer chooses them.
#pragma once

#include <cstring>
#include <string>

#include "app/graphics.h"
#include "app/gui.h"
#include "platform/os/keys.h"
#include "scene/scene_proxie.h"
#include "windows/program_view.h"

namespace net_test {

inline constexpr int f12 = platform::os::vk_f1 + 11;

inline gui_rect* control(const gui_window* w, const char* text) {
  for (int i = 0; w && i < w->rect_count; ++i)
    if (w->rects[i]->text && std::strcmp(w->rects[i]->text, text) == 0) return w->rects[i];
  return nullptr;
}
inline gui_window* shown(gui_handler_name name) {
  gui_window* w = user_interface.find_child(user_interface.named(name));
  return w && w->visible ? w : nullptr;
}
inline const char* title_of(const gui_window* w) {
  const gui_rect* r = w->first_rect_of_kind(rect_title);
  return r && r->text ? r->text : "";
}
// The status line shows a text that begins so, or it has moved on into the message history.
inline bool said(const std::string& start) {
  if (std::string(proxie.status_line).rfind(start, 0) == 0) return true;
  for (int i = 0; i < scene_proxie::history_lines; ++i)
    if (history_line(i).rfind(start, 0) == 0) return true;
  return false;
}
// Network > item n (from 1), as the pointer opens the menu and clicks the item.
inline void choose_network(windows_test::program_view& view, int item) {
  const float sx = graphics_record.screen_scale_x, sy = graphics_record.screen_scale_y;
  const float x = -sx + 0.3f * 4.0f + 0.15f;
  view.move(x, sy - 0.05f);
  const float y = sy - 0.05f - 0.1f * static_cast<float>(item);
  view.move(x, y);
  view.press(x, y);
  view.release(x, y);
}

}  // namespace net_test
