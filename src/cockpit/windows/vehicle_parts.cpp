// "Vehicle Parts": eight toggle buttons that move the current vehicle's animated parts (gear,
// flaps, spoilers, doors, wings, free animations), always showing the vehicle's own state.
#include "cockpit/windows/vehicle_panels.h"

#include <cstdint>

#include "app/graphics.h"
#include "app/gui.h"
#include "scene/scene_proxie.h"
#include "vehicles/vehicle.h"
#include "windows/window_helpers.h"

namespace {

enum part {
  gear,
  flaps,
  spoilers,
  push_doors,
  slide_doors,
  sweep,
  folding,
  animations,
  part_count
};
constexpr const char* captions[part_count] = {"Toggle Gear",   "Toggle Flaps", "Toggle Spoilers",
                                              "Push Doors",    "Slide Doors",  "Sweep Wings",
                                              "Folding Wings", "Animations"};

// The switch behind a part that is only on or off.
std::uint8_t* flag_of(vehicle& v, int p) {
  switch (p) {
    case gear:
      return &v.gear_down;
    case push_doors:
      return &v.doors_open;
    case slide_doors:
      return &v.canopy_open;
    case sweep:
      return &v.sweep_on;
    case folding:
      return &v.folding_on;
    case animations:
      return &v.animation_on;
    default:
      return nullptr;
  }
}

bool pressed(vehicle& v, int p) {
  if (p == flaps) return v.flaps != 0;
  if (p == spoilers) return v.spoilers != 0;
  return *flag_of(v, p) != 0;
}

gui_rect* button(const gui_window* w, int p) {
  return static_cast<gui_rect*>(w->handler_slots[p]);
}

void build(gui_window* w) {
  w->clear();
  w->visible = true;
  w->create(-0.25f, -0.9f, 0.25f, 0.98f, window_framed);
  w->set_title("Vehicle Parts");
  w->set_position(graphics_record.screen_scale_x - 0.3f, graphics_record.screen_scale_y - 1.2f);
  for (int p = 0; p < part_count; ++p) {
    const float top = 0.84f - 0.22f * static_cast<float>(p);
    gui_rect* r = add_control(w, -0.2f, top - 0.14f, 0.2f, top, rect_button, captions[p]);
    r->toggleable = true;
    w->handler_slots[p] = r;
  }
  w->wants_tick = true;
}

void click(gui_window* w) {
  vehicle* v = proxie.vehicle_by_number(0);
  const gui_rect* clicked = w->rect(w->clicked_rect);
  if (!v || !clicked) return;
  for (int p = 0; p < part_count; ++p) {
    if (clicked != button(w, p)) continue;
    if (p == flaps) {
      v->flaps = (v->flaps + 1) % 5;
    } else if (p == spoilers) {
      v->spoilers = (v->spoilers + 1) % 7;
    } else {
      std::uint8_t& flag = *flag_of(*v, p);
      flag = flag ? 0 : 1;
    }
    button(w, p)->state = pressed(*v, p);
    proxie.play_sound(scene_proxie::check_sound);
  }
}

// Keys, scripts and other windows move the parts too: the buttons follow every tick.
void follow(gui_window* w) {
  vehicle* v = proxie.vehicle_by_number(0);
  if (!v) return;
  for (int p = 0; p < part_count; ++p) button(w, p)->state = pressed(*v, p);
}

}  // namespace

void vehicle_parts_handler(gui_window* w, int event) {
  switch (event) {
    case gui_create:
      build(w);
      return;
    case gui_click:
      click(w);
      return;
    case gui_tick:
      follow(w);
      return;
    default:
      return;
  }
}
