// The pointer on a cockpit panel: picking an embedded window or an instrument with the ray
// through the pressed pixel, turning a radio card's knob while the press lasts, letting go, and
// the tooltip of what is held.
#include "cockpit/panel.h"

#include <cctype>
#include <cmath>
#include <cstdio>

#include "app/gui.h"
#include "platform/math/types.h"
#include "scene/scene_proxie.h"
#include "scene_graph/frame.h"

namespace {

constexpr float pi = 3.14159265f;

// Whole degrees toward zero, a negative result taken once round the circle.
int shown_degrees(float angle) {
  // An angle of -1 radian is -57.3 degrees, cut to -57 and shown as 303. Only one turn is added,
  // which is enough for angles down to minus one turn.
  const int degrees = static_cast<int>(angle * 180.0f / pi);
  return degrees < 0 ? degrees + 360 : degrees;
}

}  // namespace

// Lets go of the last pick, then tries the windows before the instruments. The first hit in array
// order wins, not the nearest: the distance is not compared. Picks are stored as index + 1, so
// that 0 means nothing is held.
bool panel::pick(int x, int y) {
  unpick();
  platform::math::vector3 direction;
  platform::math::vector3 origin;
  proxie.pick_ray(direction, origin, static_cast<float>(x), static_cast<float>(y),
                  root && root->parent);
  for (int i = 0; i < window_count; ++i) {
    if (!windows[i] || !windows[i]->on_mouse_down_3d(direction, origin)) continue;
    picked_window = i + 1;
    const panel_instrument* owner = window_owner(i);
    // A window without an owning instrument is still picked, with kind 0.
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
  // The pick is checked against the present count and pointer, as these may have changed since the
  // press.
  if (picked_window > 0 && picked_window <= window_count && windows[picked_window - 1]) {
    platform::math::vector3 direction;
    platform::math::vector3 origin;
    proxie.pick_ray(direction, origin, static_cast<float>(x), static_cast<float>(y),
                    root && root->parent);
    windows[picked_window - 1]->drag_3d(direction, origin);
  }
  // After a window pick picked_instrument is 0, so a window drag ends here and turns no card.
  if (picked_instrument <= 0 || picked_instrument > instrument_count ||
      !instruments[picked_instrument - 1]) {
    return;
  }
  hover_text[0] = '\0';
  float& offset = instruments[picked_instrument - 1]->offset;
  // A dx of 10 with a frame_time of 0.01 gives 0.314 radians, about 18 degrees.
  const float step = dx * pi * proxie.frame_time;
  const auto show = [this](const char* format, float angle) {
    std::snprintf(hover_text, sizeof hover_text, format, shown_degrees(angle));
  };
  switch (picked_kind) {
    case kind_code::adf:
      offset = wrapped(offset - step);
      show("Heading %03d~", offset);
      break;
    case kind_code::vor:
    case kind_code::ils:
      offset = wrapped(offset - step);
      show("OBS %03d~", offset);
      break;
    case kind_code::nsd:
    case kind_code::hsi:
      // These two kinds add the step where the others subtract it, so the same drag turns their
      // offset the other way.
      offset = wrapped(offset + step);
      show("OBS %03d~", offset);
      break;
    case kind_code::gyro:
    case kind_code::rmi:
      offset = wrapped(offset - step);
      // Only the offset is stored and wrapped; the heading shown is that offset added to beta.
      show("Heading %03d~", beta + offset);
      break;
    // Other kinds have no knob to turn. hover_text stays empty, so the tooltip falls back to the
    // instrument's name.
    default:
      break;
  }
}

void panel::unpick() {
  picked_instrument = picked_kind = picked_window = 0;
  hover_text[0] = '\0';
  // Every window gets on_click, not just the picked one, and since pick starts with unpick, this
  // also happens at the start of each press.
  for (int i = 0; i < window_count; ++i) {
    if (windows[i]) windows[i]->on_click();
  }
}

bool panel::tooltip(char* out, std::size_t size) const {
  if (!out || size == 0) return false;
  out[0] = '\0';
  // The reading of a card being turned comes before the name of what is held.
  if (hover_text[0] != '\0') {
    std::snprintf(out, size, "%s", hover_text);
    return true;
  }
  const panel_instrument* held = nullptr;
  bool nav_1_held = false;
  bool nav_2_held = false;
  if (picked_window > 0 && picked_window <= window_count) {
    held = window_owner(picked_window - 1);
  } else if (picked_instrument > 0 && picked_instrument <= instrument_count) {
    held = instruments[picked_instrument - 1];
    // receivers holds indices from 0 while the pick counts from 1: for the third instrument,
    // picked as 3, the comparison is with 2. One instrument can carry both marks.
    nav_1_held = receivers[nav_1] == picked_instrument - 1;
    nav_2_held = receivers[nav_2] == picked_instrument - 1;
  }
  if (!held) return false;
  std::snprintf(out, size, "%s%s%s", held->name, nav_1_held ? " - N1" : "",
                nav_2_held ? " - N2" : "");
  // toupper is undefined for negative values, which a plain char above 127 may have, hence the
  // cast to unsigned char.
  for (char* c = out; *c != '\0'; ++c)
    *c = static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
  return true;
}

// Takes a window index from 0 that the callers have already checked against window_count. An entry
// outside the instruments, such as a negative one, means the window has no owner and gives null.
const panel_instrument* panel::window_owner(int window) const {
  const int index = window_instruments[window];
  return index >= 0 && index < instrument_count ? instruments[index] : nullptr;
}
