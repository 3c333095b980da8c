// "Vehicle Views": the pilot, chase and remote views of the current vehicle, and the editing of
// its cockpit view points: the list, three spring-centred sliders that move the pilot's eye
// while held off centre, and adding, deleting and saving the points.
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "app/d3d_app.h"
#include "app/graphics.h"
#include "app/gui.h"
#include "cockpit/windows/vehicle_panels.h"
#include "cockpit/windows/window_parts.h"
#include "scene/scene_proxie.h"
#include "scene_graph/camera.h"
#include "scene_graph/frame.h"
#include "vehicles/vehicle.h"
#include "windows/window_helpers.h"

namespace {

constexpr float centre = 127.5f;
constexpr float top_speed = 10.0f;  // metres a second, a slider at its end
constexpr std::uint32_t yellow = 0xFFFFFF00u;

enum button { pilot, chase, remote, add_point, delete_point, save_points, button_count };
constexpr const char* captions[button_count] = {
    "Pilot View", "Chase View", "Remote View", "Add position", "Delete position", "Save positions"};
constexpr float button_tops[button_count] = {0.85f, 0.7f, 0.55f, 0.39f, 0.24f, 0.08f};
// The children in the order they are added: the list, then the X, Y and Z sliders.
enum child { list_child, x_slider, y_slider, z_slider, child_count };
constexpr float slider_tops[3] = {-0.1f, -0.25f, -0.4f};

// The table index of the vehicle whose points the list shows, -1 none.
int shown = -1;

gui_window* child_of(const gui_window* w, int c) {
  return c < w->child_count ? w->children[c] : nullptr;
}

void build(gui_window* w) {
  shown = -1;
  open_dark_dialog(w, -0.83f, -0.55f, 0.25f, 0.98f, "Vehicle Views");
  w->add_window()->create(-0.75f, -0.02f, -0.33f, 0.85f, window_list_box);
  for (float top : slider_tops) {
    gui_window* slider = w->add_window();
    slider->create(-0.55f, top - 0.1f, 0.15f, top, window_h_colour_slider);
    slider->set_slider_value(centre);
  }
  for (int b = 0; b < button_count; ++b) {
    w->handler_slots[b] = add_control(w, -0.25f, button_tops[b] - 0.1f, 0.15f, button_tops[b],
                                      rect_button, captions[b]);
  }
  w->wants_draw = true;
}

void click(gui_window* w) {
  vehicle* v = proxie.vehicle_by_number(0);
  const gui_rect* clicked = w->rect(w->clicked_rect);
  if (!v || !clicked) return;
  int b = 0;
  while (b < button_count && clicked != w->handler_slots[b]) ++b;
  switch (b) {
    case add_point:
      v->add_view_point();
      shown = -1;
      return;
    case delete_point:
      if (const int selected = child_of(w, list_child)->list_selected(); selected >= 0)
        v->remove_view_point(selected);
      shown = -1;
      return;
    case save_points:
      v->save_views_cfg();
      shown = -1;
      return;
    case pilot:
      proxie.select_vehicle(v->index, 0);
      return;
    case chase:
      proxie.leave_vehicle(true);
      return;
    case remote:
      proxie.toggle_view();
      proxie.scene_camera().auto_zoom = 1;
      return;
    default:
      return;
  }
}

// The list and the title follow the current vehicle; the points' marker shows while one is
// listed.
void follow_vehicle(gui_window* w, const vehicle* v) {
  gui_window* list = child_of(w, list_child);
  if (!v) {
    if (shown != -1) {
      list->list_clear();
      w->set_title("Vehicle Views");
      shown = -1;
      proxie.show_vehicle_points = 0;
    }
    return;
  }
  if (v->index == shown) return;
  list->list_clear();
  char text[64];
  for (int i = 0; i < v->view_point_count; ++i) {
    std::snprintf(text, sizeof text, "Viewpoint %d", i + 1);
    list->list_add(text);
  }
  std::snprintf(text, sizeof text, "Views for - %s", v->name);
  w->set_title(text);
  shown = v->index;
  proxie.show_vehicle_points = 1;
}

void draw(gui_window* w) {
  vehicle* v = proxie.vehicle_by_number(0);
  follow_vehicle(w, v);
  if (!v || !v->view_frame) return;
  platform::math::vector3 eye = v->view_frame->local_position();
  // A slider held off centre moves the eye with a cubic response, up to 10 m/s at its ends.
  float* axes[3] = {&eye.x, &eye.y, &eye.z};
  for (int a = 0; a < 3; ++a) {
    const float u = (child_of(w, x_slider + a)->slider_value() - centre) / centre;
    if (std::fabs(u) > 0.01f) *axes[a] += u * u * u * proxie.frame_time * top_speed;
  }
  v->view_frame->set_position(eye.x, eye.y, eye.z);

  graphics& g = graphics_record;
  platform::gfx::device* d = app.device.get();
  if (!d) return;
  d->set_transform(platform::gfx::transform::world, w->world_transform);
  g.begin_text(0);
  const char* formats[3] = {"X = %4.2f", "Y = %4.2f", "Z = %4.2f"};
  char text[32];
  for (int a = 0; a < 3; ++a) {
    std::snprintf(text, sizeof text, formats[a], static_cast<double>(*axes[a]));
    const float top = -0.15f * static_cast<float>(a);
    g.queue_text(-0.75f, top - 0.15f, -0.55f, top, text, yellow, 1.0f, 1.0f, 0, 0);
  }
  g.submit_text(*d, 0, g.end_text(0));
}

void committed(gui_window* w) {
  vehicle* v = proxie.vehicle_by_number(0);
  const int c = w->active_child - 1;
  gui_window* list = child_of(w, list_child);
  if (c == list_child) {
    if (v) v->select_view_point(list->list_selected());
    return;
  }
  if (c < x_slider || c >= child_count) return;
  // A released slider springs back; the eye it moved goes into the selected point.
  child_of(w, c)->set_slider_value(centre);
  const int selected = list->list_selected();
  if (v && v->view_frame && selected >= 0 && selected < v->view_point_count)
    v->view_points[selected] = v->view_frame->local_position();
}

}  // namespace

void vehicle_views_handler(gui_window* w, int event) {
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
    case gui_reshow:
      shown = -1;
      return;
    case gui_close:
      proxie.show_vehicle_points = 0;
      return;
    case gui_child_committed:
      committed(w);
      return;
    default:
      return;
  }
}
