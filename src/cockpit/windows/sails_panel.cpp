// "Sails Panel": the current vehicle's auto sail and spinnaker, its reefs and sheets on four
// sliders, the apparent wind as a read-out and as a wedge beside the two sails, and the button
// that brings up the hand compass over the view.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <iterator>

#include "app/d3d_app.h"
#include "app/graphics.h"
#include "app/gui.h"
#include "cockpit/windows/vehicle_panels.h"
#include "cockpit/windows/window_parts.h"
#include "scene/scene_proxie.h"
#include "vehicles/vehicle.h"
#include "windows/window_helpers.h"

namespace {

constexpr float pi = 3.14159265f;
constexpr float quarter_turn = pi / 2.0f;
constexpr float knots_per_mps = 1.945f;
constexpr float degrees_per_radian = 57.29578f;
constexpr int sailboat_picture = 278;
// While a slider is dragged the periodic refresh waits, so that it does not pull the thumb back.
constexpr std::uint32_t drag_hold_ms = 200;
constexpr std::uint32_t refresh_ms = 100;

enum slot { auto_sail_slot, spinnaker_slot, compass_slot, wind_slot };
// The children in the order they are added.
enum slider { main_reef, jib_reef, main_sheet, jib_sheet, slider_count };

// The clock time from which the controls show the vehicle's values again.
std::uint32_t next_refresh = 0;

gui_rect* slot_rect(const gui_window* w, int s) {
  return static_cast<gui_rect*>(w->handler_slots[s]);
}

void build(gui_window* w) {
  open_dark_dialog(w, -0.7f, -1.0f, 0.7f, 0.88f, "Sails Panel");
  gui_rect* auto_sail = add_control(w, 0.25f, -0.95f, 0.65f, -0.8f, rect_button, "Auto Sail");
  gui_rect* spinnaker = add_control(w, 0.25f, -0.77f, 0.65f, -0.62f, rect_button, "Spinnaker");
  auto_sail->toggleable = spinnaker->toggleable = true;
  w->handler_slots[auto_sail_slot] = auto_sail;
  w->handler_slots[spinnaker_slot] = spinnaker;
  w->handler_slots[compass_slot] =
      add_control(w, 0.25f, -0.59f, 0.65f, -0.44f, rect_button, "Hand Compass");
  const auto note = [w](float y1, float y2, const char* text) {
    gui_rect* r = add_control(w, -0.65f, y1, 0.65f, y2, rect_caption, text);
    std::fill(r->text_colour, r->text_colour + 3, 255);
  };
  note(0.68f, 0.78f, "To control the sails - turn off auto sail");
  note(0.28f, 0.38f, "To change sides - drag the sail itself");
  const struct {
    float y1, y2;
    const char* label;
  } sliders[slider_count] = {{0.55f, 0.65f, "Main Reef"},
                             {0.4f, 0.5f, "Jib Reef"},
                             {0.15f, 0.25f, "Main Sheet"},
                             {0.0f, 0.1f, "Jib Sheet"}};
  for (const auto& s : sliders) {
    w->add_window()->create(-0.3f, s.y1, 0.65f, s.y2, window_h_slider);
    gui_rect* label = add_control(w, -0.65f, s.y1, -0.35f, s.y2, rect_caption, s.label);
    std::fill(label->text_colour, label->text_colour + 3, 255);
  }
  // Five lines from the read-out's top.
  gui_rect* wind = add_control(w, 0.25f, -0.4f, 0.65f, -0.02f, rect_note, "");
  wind->filled = true;
  std::copy(std::begin(dark_body), std::end(dark_body), wind->fill_colour);
  std::fill(wind->text_colour, wind->text_colour + 3, 255);
  w->handler_slots[wind_slot] = wind;
  gui_rect* picture = add_control(w, -0.52f, -0.95f, 0.2f, 0.0f, rect_box, "");
  picture->filled = false;
  if (gui_texture_source) picture->texture = gui_texture_source(sailboat_picture, false);
  next_refresh = 0;
  w->wants_draw = true;
}

void click(gui_window* w) {
  vehicle* v = proxie.vehicle_by_number(0);
  const gui_rect* clicked = w->rect(w->clicked_rect);
  if (!v || !clicked) return;
  if (clicked == slot_rect(w, auto_sail_slot)) {
    v->auto_sail_on = clicked->state ? 1 : 0;
  } else if (clicked == slot_rect(w, spinnaker_slot)) {
    v->spinnaker_up = clicked->state ? 1 : 0;
    v->update_spinnaker();
  } else if (clicked == slot_rect(w, compass_slot)) {
    proxie.load_panel("panels\\compass.cfg");
    proxie.show_panel(true);
    proxie.play_sound(scene_proxie::click_sound);
  }
}

// A sheet's new angle keeps the side the sail is on (none counts as the positive side).
float sheet(float value, float current) {
  const float angle = value * quarter_turn / 255.0f;
  return current < 0.0f ? -angle : angle;
}

void slider_moved(gui_window* w) {
  vehicle* v = proxie.vehicle_by_number(0);
  const int s = w->active_child - 1;
  if (!v || s < 0 || s >= slider_count) return;
  next_refresh = proxie.clock_ms + drag_hold_ms;
  const float value = w->children[s]->slider_value();
  switch (s) {
    case main_reef:
      v->main_reef = value / 255.0f;
      v->update_sails();
      return;
    case jib_reef:
      v->jib_reef = value / 255.0f;
      v->update_sails();
      return;
    case main_sheet:
      v->main_sail = sheet(value, v->main_sail);
      return;
    default:
      v->jib_sail = sheet(value, v->jib_sail);
      return;
  }
}

void refresh(gui_window* w, const vehicle& v) {
  slot_rect(w, auto_sail_slot)->state = v.auto_sail_on != 0;
  slot_rect(w, spinnaker_slot)->state = v.spinnaker_up != 0;
  const float values[slider_count] = {v.main_reef * 255.0f, v.jib_reef * 255.0f,
                                      std::fabs(v.main_sail) * 255.0f / quarter_turn,
                                      std::fabs(v.jib_sail) * 255.0f / quarter_turn};
  for (int s = 0; s < slider_count; ++s) w->children[s]->set_slider_value(values[s]);
  int from = static_cast<int>(-v.apparent_wind_angle * degrees_per_radian);
  if (from < 0) from += 360;
  char text[64];
  std::snprintf(text, sizeof text, "Apparent\nWind\n\n%4.2f kts\nFrom %03d~",
                static_cast<double>(v.true_airspeed * knots_per_mps), from);
  slot_rect(w, wind_slot)->set_text(text);
  next_refresh = proxie.clock_ms + refresh_ms;
}

// The apparent wind and the two sails as wedges from the boat's mast in the picture.
void draw_wedges(gui_window* w, const vehicle& v) {
  platform::gfx::device* d = app.device.get();
  if (!d) return;
  graphics& g = graphics_record;
  d->set_transform(platform::gfx::transform::world, w->world_transform);
  constexpr float x = -0.16f, y = -0.47f;
  g.submit(*d, g.fill_sector(x, y, std::min(v.true_airspeed * 0.035f, 0.4f), v.apparent_wind_angle,
                             0xC0FFA000u, 3.0f, 0.35f));
  g.submit(*d, g.fill_sector(x, y, std::max(0.0f, v.main_sail_drive * 0.35f), pi - v.main_sail,
                             0xC0008000u, 3.0f, 0.35f));
  g.submit(*d, g.fill_sector(x, y, std::max(0.0f, v.jib_drive * 0.35f), pi - v.jib_sail,
                             0xC000FF00u, 3.05f, 0.35f));
}

void draw(gui_window* w) {
  const vehicle* v = proxie.vehicle_by_number(0);
  if (!v) return;
  if (static_cast<std::int32_t>(proxie.clock_ms - next_refresh) > 0) refresh(w, *v);
  draw_wedges(w, *v);
}

}  // namespace

void sails_panel_handler(gui_window* w, int event) {
  switch (event) {
    case gui_create:
      build(w);
      return;
    case gui_click:
      click(w);
      return;
    case gui_child_dragged:
      slider_moved(w);
      return;
    case gui_draw:
      draw(w);
      return;
    default:
      return;
  }
}
