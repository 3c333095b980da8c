// Binds the settings windows to their names; the making of their controls and their fitting to
// the screen they are built on.
#include "windows/settings_windows.h"

#include <algorithm>

#include "app/graphics.h"
#include "app/gui.h"
#include "windows/settings_windows_local.h"

void install_settings_windows(gui& g) {
  const struct {
    gui_handler_name name;
    gui_handler handler;
  } windows[] = {{video_properties_handler_slot, video_properties_handler},
                 {sound_properties_handler_slot, sound_properties_handler},
                 {joystick_properties_handler_slot, joystick_properties_handler},
                 {joystick_buttons_handler_slot, joystick_buttons_handler}};
  for (const auto& w : windows)
    if (!g.hooks.handlers[w.name]) g.hooks.handlers[w.name] = w.handler;
}

gui_rect* add_control(gui_window* w, float x1, float y1, float x2, float y2, int kind,
                      const char* text) {
  gui_rect* r = w->add_rect();
  r->create(x1, y1, x2, y2, kind);
  r->set_text(text);
  return r;
}

gui_window* add_child(gui_window* w, float x1, float y1, float x2, float y2, int kind) {
  gui_window* child = w->add_window();
  child->create(x1, y1, x2, y2, kind);
  return child;
}

void fit_to_screen(gui_window* w) {
  float reach_x = 0.0f, reach_y = 0.0f;
  for (int i = 0; i < w->rect_count; ++i) {
    const gui_rect* r = w->rects[i];
    reach_x = std::max({reach_x, -r->x1, r->x2});
    reach_y = std::max({reach_y, -r->y1, r->y2});
  }
  const graphics& g = graphics_record;
  float s = 1.0f;
  if (reach_x > g.screen_scale_x) s = g.screen_scale_x / reach_x;
  if (reach_y > g.screen_scale_y) s = std::min(s, g.screen_scale_y / reach_y);
  if (s < 1.0f) w->set_scale(s, s);
}
