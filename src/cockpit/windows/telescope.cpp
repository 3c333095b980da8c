// The telescope window: the knob narrows the main camera's field of view, the draw adopts a field
// of view changed elsewhere (the camera's zoom keys), and closing restores the normal one.
#include "cockpit/windows/telescope.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/d3d_app.h"
#include "app/d3d_font.h"
#include "app/graphics.h"
#include "app/gui.h"
#include "platform/gfx/device.h"
#include "scene/scene_proxie.h"
#include "scene_graph/camera.h"

namespace {

enum slot { knob_slot };

constexpr float radians_to_degrees = 57.29578f;
constexpr int max_sight_lines = 64;

float saved_fov = 0.0f;
float magnification = 1.0f;
// The sight's lines, built each draw without allocating.
std::array<coloured_vertex, 2 * max_sight_lines> sight_lines;

gui_rect* knob(gui_window* w) {
  return static_cast<gui_rect*>(w->handler_slots[knob_slot]);
}

// The knob's value for a field of view: wider than normal gives a value below 0, kept as it is.
float knob_value(const ::camera& c) {
  return (1.0f - c.fov / c.normal_fov) / 0.9f;
}

void show_magnification(gui_window* w, const ::camera& c) {
  magnification = c.normal_fov / c.fov;
  char text[24];
  std::snprintf(text, sizeof text, "X %3.1f", static_cast<double>(magnification));
  if (gui_rect* k = knob(w)) k->set_text(text);
}

void adopt_fov(gui_window* w) {
  const ::camera& c = proxie.scene_camera();
  show_magnification(w, c);
  if (gui_rect* k = knob(w)) k->offset_x = knob_value(c);
  saved_fov = c.fov;
}

gui_rect* add(gui_window* w, float x1, float y1, float x2, float y2, int kind, const char* text) {
  gui_rect* r = w->add_rect();
  r->create(x1, y1, x2, y2, kind);
  if (text) r->set_text(text);
  r->centred = true;
  return r;
}

void build(gui_window* w) {
  w->clear();
  w->visible = true;
  w->create_plain(-0.95f, 0.61f, 0.95f, 0.84f, window_framed);
  const float s = std::min(graphics_record.screen_scale_x, graphics_record.screen_scale_y);
  w->set_scale(s, s);
  w->handler_slots[knob_slot] = add(w, 0.74f, -0.1f, 0.94f, 0.1f, rect_knob, nullptr);
  add(w, 0.76f, -0.3f, 0.92f, -0.2f, rect_button, "Night Vis");
  add(w, 0.76f, 0.2f, 0.92f, 0.3f, rect_button, "OFF");
  w->wants_draw = true;
  adopt_fov(w);
}

void turn_knob(gui_window* w) {
  gui_rect* k = knob(w);
  if (!k || w->rect(w->clicked_rect) != k) return;
  ::camera& c = proxie.scene_camera();
  c.fov = c.normal_fov * (1.0f - 0.9f * k->offset_x);
  saved_fov = c.fov;
  show_magnification(w, c);
}

void click(gui_window* w) {
  const gui_rect* r = w->rect(w->clicked_rect);
  if (!r || !r->text) return;
  if (std::strcmp(r->text, "Night Vis") == 0) {
    app.night_vision = !app.night_vision;
    proxie.play_sound(scene_proxie::beep_sound);
  } else if (std::strcmp(r->text, "OFF") == 0) {
    w->close();
  }
}

void restore_fov() {
  ::camera& c = proxie.scene_camera();
  c.fov = c.normal_fov;
}

class sight {
 public:
  explicit sight(std::uint32_t colour) : colour_(colour) {}
  void line(float x1, float y1, float x2, float y2) {
    if (n_ + 2 > static_cast<int>(sight_lines.size())) return;
    sight_lines[static_cast<std::size_t>(n_++)] = {x1, y1, 0.0f, colour_};
    sight_lines[static_cast<std::size_t>(n_++)] = {x2, y2, 0.0f, colour_};
  }
  void box(float x1, float y1, float x2, float y2) {
    line(x1, y1, x2, y1);
    line(x2, y1, x2, y2);
    line(x2, y2, x1, y2);
    line(x1, y2, x1, y1);
  }
  std::span<const coloured_vertex> lines() const {
    return {sight_lines.data(), static_cast<std::size_t>(n_)};
  }

 private:
  std::uint32_t colour_;
  int n_ = 0;
};

void draw(gui_window* w) {
  if (proxie.scene_camera().fov != saved_fov) adopt_fov(w);
  platform::gfx::device* d = app.device.get();
  if (!d) return;
  graphics& g = graphics_record;
  g.submit(*d, g.fill_ring(0.0f, 0.0f, 1.0f, 5.0f, 0x80000000u, 36.0f, 0.0f));
  telescope_draw_overlay();
}

}  // namespace

void telescope_draw_overlay() {
  platform::gfx::device* d = app.device.get();
  if (!d) return;
  graphics& g = graphics_record;
  // Dark marks in daylight, light ones at night.
  const float k = 1.0f - proxie.sun_color[1];
  const auto grey = static_cast<std::uint32_t>(std::clamp(k, 0.0f, 1.0f) * 255.0f);
  sight s(0xFF000000u | grey << 16 | grey << 8 | grey);
  g.begin_text(0);
  const auto label = [&](float x1, float y1, float x2, float y2, const char* text) {
    g.queue_text_rgba(x1, y1, x2, y2, text, k, k, k, 1.0f, false, text_flags::centre);
  };
  const platform::math::matrix& m = proxie.scene_camera().world;
  const float fx = m.m[2][0], fy = m.m[2][1], fz = m.m[2][2];
  char text[24];

  // The heading tape, 0.016 units a degree, 25 degrees either side of the centre.
  const float h = std::atan2(fx, fz) * radians_to_degrees;
  float t = h - 25.0f;
  t -= 360.0f * std::floor(t / 360.0f);
  int value = static_cast<int>(t * 0.1f) * 10;
  const float first_x = -0.4f - (t - static_cast<float>(value)) * 0.016f;
  for (float x = first_x; x <= 0.4f; x += 0.16f) {
    if (x >= -0.4f) {
      s.line(x, 0.7f, x, 0.75f);
      std::snprintf(text, sizeof text, "%03d", value);
      label(x - 0.05f, 0.6f, x + 0.05f, 0.7f, text);
    }
    value = (value + 10) % 360;
  }
  for (float x = first_x + 0.08f; x <= 0.4f; x += 0.16f)
    if (x >= -0.4f) s.line(x, 0.7f, x, 0.73f);
  s.line(0.0f, 0.6f, 0.0f, 0.78f);
  std::snprintf(text, sizeof text, "%05.1f", static_cast<double>(h < 0.0f ? h + 360.0f : h));
  label(-0.06f, 0.82f, 0.06f, 0.9f, text);
  s.box(-0.06f, 0.82f, 0.06f, 0.9f);

  s.line(-0.075f, 0.0f, 0.075f, 0.0f);
  s.line(0.0f, -0.1f, 0.0f, 0.1f);

  // The pitch tape beside the centre.
  const float p = std::atan2(fy, std::sqrt(fx * fx + fz * fz)) * radians_to_degrees;
  t = p - 25.0f;
  t -= 360.0f * std::floor((t + 180.0f) / 360.0f);
  value = static_cast<int>(t * 0.1f) * 10;
  const float first_y = -0.4f - (t - static_cast<float>(value)) * 0.016f;
  for (float y = first_y; y <= 0.4f; y += 0.16f) {
    if (y >= -0.4f) {
      s.line(0.55f, y, 0.58f, y);
      std::snprintf(text, sizeof text, "%02d", std::abs(value));
      label(0.45f, y - 0.05f, 0.55f, y + 0.05f, text);
    }
    value += 10;
  }
  for (float y = first_y + 0.08f; y <= 0.4f; y += 0.16f)
    if (y >= -0.4f) s.line(0.55f, y, 0.565f, y);
  s.line(0.45f, 0.0f, 0.58f, 0.0f);
  std::snprintf(text, sizeof text, "%c %05.1f", p > 0.0f ? '+' : '-',
                static_cast<double>(std::fabs(p)));
  label(0.6f, -0.04f, 0.72f, 0.04f, text);
  s.box(0.6f, -0.04f, 0.72f, 0.04f);

  graphics::submit_lines(*d, s.lines());
  g.submit_text(*d, 0, g.end_text(0));
}

void telescope_handler(gui_window* w, int event) {
  switch (event) {
    case gui_create:
      build(w);
      return;
    case gui_click:
      click(w);
      return;
    case gui_drag:
      turn_knob(w);
      return;
    case gui_draw:
      draw(w);
      return;
    case gui_reshow:
      if (w->visible) {
        if (gui_rect* k = knob(w)) k->offset_x = knob_value(proxie.scene_camera());
      } else {
        restore_fov();
      }
      return;
    case gui_close:
      restore_fov();
      return;
    default:
      return;
  }
}
