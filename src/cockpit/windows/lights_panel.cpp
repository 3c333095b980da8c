// "Lights Panel": the current vehicle's master light switch and its three light groups (strobe
// or anchor lights, navigation or running lights, cabin light), and a plan of where each light
// sits on the vehicle, lit or dark.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "app/d3d_app.h"
#include "app/graphics.h"
#include "app/gui.h"
#include "cockpit/windows/vehicle_panels.h"
#include "cockpit/windows/window_parts.h"
#include "scene/scene_proxie.h"
#include "scene_graph/mesh.h"
#include "vehicles/vehicle.h"
#include "windows/window_helpers.h"

namespace {

enum button { group_a, group_b, group_c, master, button_count };
constexpr float pi = 3.14159265f;
constexpr std::uint32_t silhouette = 0xC0FFFFFFu;
constexpr std::uint32_t bar = 0x80FFFFFFu;

// The vehicle the labels were made for, to relabel them when another becomes current.
const vehicle* labelled = nullptr;

gui_rect* button_of(const gui_window* w, int b) {
  return static_cast<gui_rect*>(w->handler_slots[b]);
}

std::uint8_t& flag_of(vehicle& v, int b) {
  switch (b) {
    case group_a:
      return v.anchor_lights;
    case group_b:
      return v.nav_lights;
    case group_c:
      return v.cabin_lights;
    default:
      return v.cockpit_light;
  }
}

void label(gui_window* w, const vehicle* v) {
  const bool boat = v && v->type == type_boat;
  button_of(w, group_a)->set_text(boat ? "Anchor Light" : "Strobe Light");
  button_of(w, group_b)->set_text(boat ? "Running Light" : "Nav Light");
  labelled = v;
}

void build(gui_window* w) {
  open_dark_dialog(w, -0.7f, -1.0f, 0.7f, 1.08f, "Lights Panel");
  const struct {
    float x1, y1, x2, y2;
    const char* text;
  } places[button_count] = {{-0.65f, -0.95f, -0.25f, -0.8f, ""},
                            {-0.2f, -0.95f, 0.2f, -0.8f, ""},
                            {0.25f, -0.95f, 0.65f, -0.8f, "Cabin Light"},
                            {0.25f, 0.8f, 0.65f, 0.95f, "Master"}};
  for (int b = 0; b < button_count; ++b) {
    gui_rect* r = add_control(w, places[b].x1, places[b].y1, places[b].x2, places[b].y2,
                              rect_button, places[b].text);
    r->toggleable = true;
    w->handler_slots[b] = r;
  }
  label(w, proxie.vehicle_by_number(0));
  w->wants_draw = true;
}

void show_switches(gui_window* w, vehicle& v) {
  for (int b = 0; b < button_count; ++b) button_of(w, b)->state = flag_of(v, b) != 0;
}

void click(gui_window* w) {
  vehicle* v = proxie.vehicle_by_number(0);
  const gui_rect* clicked = w->rect(w->clicked_rect);
  if (!v || !clicked) return;
  int b = 0;
  while (b < button_count && clicked != button_of(w, b)) ++b;
  if (b == button_count) return;
  const std::uint8_t state = clicked->state ? 1 : 0;
  if (b == master) {
    v->cockpit_light = state;
    v->set_lights(true);
  } else {
    // A group switched on turns the master on; switched off it leaves the master as it was.
    v->cockpit_light |= state;
    flag_of(*v, b) = state;
    v->set_lights(false);
  }
  show_switches(w, *v);
  proxie.play_sound(scene_proxie::beep_sound);
}

// A light's marker: filled in its colour while on, outlined while off.
void marker(graphics& g, platform::gfx::device& d, float x, float y, std::uint32_t colour,
            bool on) {
  constexpr float h = 0.02f;
  g.submit(d, on ? g.fill_rect(x - h, y - h, x + h, y + h, colour)
                 : g.draw_rect(x - h, y - h, x + h, y + h, colour));
}

float sign(float value) {
  return value < 0.0f ? -1.0f : 1.0f;
}

// The hull seen from above (a boat also from the side) with each light where it sits: across
// the beam by x, along the hull by z and, on a boat, up the mast by y.
void draw_plan(gui_window* w, const vehicle& v) {
  platform::gfx::device* d = app.device.get();
  if (!d) return;
  graphics& g = graphics_record;
  d->set_transform(platform::gfx::transform::world, w->world_transform);
  // The hull's extent: the box of the vehicle's main mesh, as its lamps are placed by.
  const platform::math::vector3 lo =
      v.body_mesh ? v.body_mesh->box_min : platform::math::vector3{};
  const platform::math::vector3 hi =
      v.body_mesh ? v.body_mesh->box_max : platform::math::vector3{};
  const float width = hi.x - lo.x, height = hi.y - lo.y, length = hi.z - lo.z;
  const bool boat = v.type == type_boat;
  if (boat) {
    g.submit(*d, g.fill_hull(0.0f, -0.4f, 0.1f, 0.6f, -pi / 2.0f, silhouette));
    g.submit(*d, g.fill_hull_half(0.0f, 0.4f, 0.1f, 0.6f, -pi / 2.0f, silhouette));
  } else {
    g.submit(*d, g.fill_hull(0.0f, 0.1f, 0.1f, 0.5f, 0.0f, silhouette));
  }
  // A vehicle of no extent has no place to put its lights on.
  constexpr float least = 1e-6f;
  if (width < least || length < least || (boat && height < least)) return;
  const int count = std::min(v.light_count, static_cast<int>(vehicle::max_lamps));
  for (int i = 0; i < count; ++i) {
    const platform::math::vector3& p = v.light_position[i];
    const std::uint32_t colour = v.light_color[i];
    const bool on = v.light_on[i] != 0;
    const float along = (p.z - (lo.z + hi.z) * 0.5f) / length;
    if (!boat) {
      const float across = p.x / width;
      const float s = sign(across);
      if (std::fabs(across) > 0.1f)
        g.submit(*d, g.fill_rect(s * 0.1f, along - 0.02f, across - s * 0.02f, along + 0.02f, bar));
      marker(g, *d, across, along, colour, on);
      continue;
    }
    const float up = 0.5f * p.y / height;
    const float across = -0.5f * p.x / width;
    const float s = sign(across);
    if (up > 0.05f) g.submit(*d, g.fill_rect(along - 0.01f, 0.4f, along + 0.01f, up + 0.4f, bar));
    if (std::fabs(across) > 0.1f)
      g.submit(*d, g.fill_rect(along - 0.01f, s * 0.1f - 0.4f, along + 0.01f,
                               across - 0.4f - s * 0.02f, bar));
    marker(g, *d, along, across - 0.4f, colour, on);
    marker(g, *d, along, up + 0.4f, colour, on);
  }
}

void draw(gui_window* w) {
  vehicle* v = proxie.vehicle_by_number(0);
  if (!v) return;
  show_switches(w, *v);
  if (v != labelled) label(w, v);
  draw_plan(w, *v);
}

}  // namespace

void lights_panel_handler(gui_window* w, int event) {
  switch (event) {
    case gui_create:
      build(w);
      return;
    case gui_click:
      click(w);
      return;
    case gui_draw:
      draw(w);
      return;
    default:
      return;
  }
}
