// The pointer on a cockpit panel: picking an embedded window or an instrument with the ray
// through the pressed pixel, turning a radio card's knob while the press lasts, and letting go.
#include "cockpit/panel.h"

#include <cmath>
#include <cstdio>

#include "app/gui.h"
#include "platform/math/types.h"
#include "scene/scene_proxie.h"
#include "scene_graph/frame.h"

namespace {

constexpr float pi = 3.14159265f;

float wrapped(float angle) {
  if (angle > pi) return angle - 2.0f * pi;
  if (angle < -pi) return angle + 2.0f * pi;
  return angle;
}

// Whole degrees toward zero, a negative result taken once round the circle.
int shown_degrees(float angle) {
  const int degrees = static_cast<int>(angle * 180.0f / pi);
  return degrees < 0 ? degrees + 360 : degrees;
}

}  // namespace

panel::~panel() {
  for (int i = 0; i < max_instruments; ++i) {
    delete instruments[i];
    if (gui_window* w = windows[i]) {
      w->send(gui_close);
      delete w;
    }
  }
  release_frame(&root);
}

bool panel::pick(int x, int y) {
  unpick();
  platform::math::vector3 direction;
  platform::math::vector3 origin;
  proxie.pick_ray(direction, origin, static_cast<float>(x), static_cast<float>(y),
                  root && root->parent);
  for (int i = 0; i < window_count; ++i) {
    if (!windows[i] || !windows[i]->on_mouse_down_3d(direction, origin)) continue;
    picked_window = i + 1;
    const panel_instrument* owner = instruments[window_instruments[i]];
    picked_kind = owner ? owner->kind : 0;
    return true;
  }
  for (int i = 0; i < instrument_count; ++i) {
    panel_instrument* instrument = instruments[i];
    if (!instrument || !instrument->root) continue;
    frame* hit = nullptr;
    float distance = 0.0f;
    if (!instrument->root->hit_ray(direction, origin, hit, distance)) continue;
    picked_instrument = i + 1;
    picked_kind = instrument->kind;
    hover_text[0] = '\0';
    return true;
  }
  return false;
}

void panel::move(int x, int y, float dx, float /*dy*/) {
  if (window_count > 0 && picked_window > 0 && windows[picked_window - 1]) {
    platform::math::vector3 direction;
    platform::math::vector3 origin;
    proxie.pick_ray(direction, origin, static_cast<float>(x), static_cast<float>(y),
                    root && root->parent);
    windows[picked_window - 1]->drag_3d(direction, origin);
  }
  if (picked_instrument <= 0 || !instruments[picked_instrument - 1]) return;
  hover_text[0] = '\0';
  float& offset = instruments[picked_instrument - 1]->offset;
  const float step = dx * pi * proxie.frame_time;
  const auto show = [this](const char* format, float angle) {
    std::snprintf(hover_text, sizeof hover_text, format, shown_degrees(angle));
  };
  switch (picked_kind) {
    case instrument_kind::adf:
      offset = wrapped(offset - step);
      show("Heading %03d~", offset);
      break;
    case instrument_kind::vor:
    case instrument_kind::ils:
      offset = wrapped(offset - step);
      show("OBS %03d~", offset);
      break;
    case instrument_kind::nsd:
    case instrument_kind::hsi:
      offset = wrapped(offset + step);
      show("OBS %03d~", offset);
      break;
    case instrument_kind::gyro:
    case instrument_kind::rmi:
      offset = wrapped(offset - step);
      show("Heading %03d~", beta + offset);
      break;
    default: break;
  }
}

void panel::unpick() {
  picked_instrument = picked_kind = picked_window = 0;
  hover_text[0] = '\0';
  for (int i = 0; i < window_count; ++i) {
    if (windows[i]) windows[i]->on_click();
  }
}
