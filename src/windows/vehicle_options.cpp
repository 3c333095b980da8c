// "Vehicle Options" and "Vehicle Options Other": switches of vehicles, views and the screen in
// columns of check boxes, each explained in a pale box under it while the pointer is over it.
// Every switch takes effect at once and is kept in the settings, but for the flight path shown
// and the camera's zoom, which belong to the run.
#include <cstdint>
#include <cstring>
#include <iterator>
#include <span>

#include "app/d3d_app.h"
#include "app/graphics.h"
#include "app/gui.h"
#include "scene/scene_proxie.h"
#include "scene_graph/camera.h"
#include "vehicles/vehicle.h"
#include "windows/options_windows.h"
#include "windows/options_windows_local.h"

namespace {

constexpr int vehicle_options_command = 18;
constexpr int vehicle_options_other_command = 19;
constexpr float wide_fov = 1.0f;          // radians
constexpr float normal_fov = 0.785398f;  // pi / 4

// A box: its caption, the switch it shows (null for those the window handles itself) and the
// explanation shown while the pointer is over it.
struct option_box {
  const char* text;
  std::uint8_t* setting;
  const char* explanation;
};

constexpr option_box vehicle_boxes[] = {
    {"Vehicle Shadow", &app.use_vhc_shadow, "Render vehicle self shadows"},
    {"Vehicle Shaders", &app.use_vhc_shaders, "Render bump and reflection on vehicles"},
    {"Vehicle Labels", &app.see_labels, "Show vehicle names in 3D view"},
    {"Show Waypoint", &app.see_waypoints, "Show waypoints data in 3D view"},
    {"Tool Tips", &app.see_tips, "Show tooltips on panels and screen"},
    {"G Effects", &app.see_g_effect, "Show grey or red layer upon screen"},
    {"Check Limits", &app.check_limits, "Break vehicle when limitation is reached"},
    {"Check Collision", &app.check_collision, "Detect collision with objects and trees"},
    {"Helicopter Effects", &app.real_effects, "Rotor momenet and translational lift effect"},
    {"Show Flight Path", &proxie.show_path, "Show vehicle path in 3D view"},
    {"Loop Waypoints", &app.loop_waypoints, "Select first waypoint when last waypoint reached"},
    {"See Radio Beacons", &app.see_navaids, "Show selected VOR, ILS, NBD visually in 3D view"},
    {"See Panel Outside", &app.panels_outside, "Show and update vehicle panel in chase view"},
    {"Camera Upright", &app.camera_upright, "Keep camera aligned to horizon on boats"},
    {"Dampen Rotations", &app.use_dampening, "Dampen yaw and pitch rotations on boats"},
    {"Land On Objects", &app.check_interface, "Allow vehicle to land or drive on 3D objects"},
    {"Heat Plume", &app.see_heat_plume, "Show hot air effects behind jet engines"},
    {"See Controls", &app.see_controls, "Show control input indicators and radar on screen"},
    {"Full Color", &app.use_full_color, "Load vehicles PNG files using original color depth"},
    {"Simple Chase", &app.use_simple_chase, "Rotate camera in yaw only in chase view"},
    {"Collision Horn", &app.collision_horn, "Sound horn when collision in imminent for boats"},
    {"Wind Shadows", &app.use_wind_shadow, "Calculate wind obstruction between adjacent boats"},
    {"Positive Throttle", &app.prevent_reverse, "Joystick throttle range is between idle and full"},
    {"Simple Mesh", &app.use_simple_mesh,
     "Load boats as a single mesh and minimize mesh memory use."},
};
constexpr int camera_upright_box = 13;

constexpr option_box other_boxes[] = {
    {"Wide FOV", nullptr, "Use 90 degree field of view by default"},
    {"Auto Zoom", nullptr, "Zoom camera by distance in remote view"},
    {"Free View HUD", &app.free_view_hud, "Show HUD angles using to camera direction"},
    {"Limited Ammo", &app.limited_ammo, "Ammunition is limited and is added to mass of vehicle"},
    {"Weapon Smoke", &app.see_weapon_smoke, "Show smoke trails for bombs and shells"},
    {"Round Waypoints", &app.round_waypoints, "Navigate around waypoints in sailboat auto pilot"},
    {"Hide Water in Cabin", &app.hide_water, "Render vehicle ontop of water in pilot view"},
    {"Hit Vehicle To Tow", &app.hit_to_attach, "Hit other car to attach tow to it"},
};
constexpr int wide_fov_box = 0;
constexpr int auto_zoom_box = 1;

constexpr int max_boxes = static_cast<int>(std::size(vehicle_boxes));
enum slot : int {
  first_box_slot,
  other_options_slot = first_box_slot + max_boxes,
  first_tab_slot,
};

gui_rect* box_at(gui_window* w, int b) {
  return static_cast<gui_rect*>(w->handler_slots[first_box_slot + b]);
}

// The columns of eight rows, from the top down, then left to right.
constexpr float column_x[3][2] = {{-0.8f, -0.3f}, {-0.2f, 0.3f}, {0.35f, 0.8f}};

// A box lights up pale yellow with black text and outline while the pointer is over it, its
// other colours opaque.
void restyle_for_hover(gui_rect* box) {
  for (int c = 0; c < 3; ++c) {
    box->hover_fill[c] = c < 2 ? 255 : 192;
    box->hover_line[c] = box->hover_text[c] = 0;
  }
  box->fill_colour[3] = box->line_colour[3] = box->text_colour[3] = 255;
  box->hoverable = true;
}

// The boxes with their states (from their switches, unless given), the button and the tabs.
void build(gui_window* w, const char* title, std::span<const option_box> boxes,
           const bool* states) {
  create_options_window(w, title);
  for (int b = 0; b < static_cast<int>(boxes.size()); ++b) {
    const float* x = column_x[b / 8];
    const float y = 0.65f - 0.15f * static_cast<float>(b % 8);
    gui_rect* box = add_control(w, x[0], y, x[1], y + 0.1f, rect_check, boxes[b].text);
    box->state = boxes[b].setting ? *boxes[b].setting != 0 : states[b];
    restyle_for_hover(box);
    w->handler_slots[first_box_slot + b] = box;
  }
  w->handler_slots[other_options_slot] =
      add_control(w, -0.8f, -0.7f, -0.35f, -0.58f, rect_button, "Other Options >>");
  finish_options_window(w, first_tab_slot);
  w->wants_draw = true;
}

// The explanation of the box under the pointer, in a box ending 0.1 inside the box's right
// edge, just under it.
void draw_explanation(gui_window* w, std::span<const option_box> boxes) {
  const gui_rect* hovered = w->rect(w->hovered_rect);
  if (!hovered || !app.device) return;
  for (int b = 0; b < static_cast<int>(boxes.size()); ++b) {
    if (box_at(w, b) != hovered) continue;
    const float width = 0.02f * static_cast<float>(std::strlen(boxes[b].explanation));
    if (width > 0.0f)
      graphics_record.draw_button(*app.device, hovered->x2 - 0.1f - width, hovered->y1 - 0.07f,
                                  hovered->x2 - 0.1f, hovered->y1 + 0.01f, boxes[b].explanation);
    return;
  }
}

// The switches of the boxes but one follow their boxes.
void follow_boxes(gui_window* w, std::span<const option_box> boxes, int except) {
  for (int b = 0; b < static_cast<int>(boxes.size()); ++b)
    if (b != except && boxes[b].setting) *boxes[b].setting = box_at(w, b)->state ? 1 : 0;
}

// The tabs and the button: true when the click was one of them.
bool click_away(gui_window* w, int other_options_command) {
  if (click_tab_strip(w, options_tab_strip, first_tab_slot)) return true;
  if (w->rect(w->clicked_rect) != w->handler_slots[other_options_slot]) return false;
  graphics_record.pending_command = other_options_command;
  w->visible = false;
  return true;
}

void click_vehicle_options(gui_window* w) {
  if (click_away(w, vehicle_options_other_command)) return;
  const gui_rect* r = w->rect(w->clicked_rect);
  if (!r) return;
  if (r != box_at(w, camera_upright_box)) {
    follow_boxes(w, vehicle_boxes, camera_upright_box);
    return;
  }
  app.camera_upright = r->state ? 1 : 0;
  // A camera that rides a boat stays level with the horizon; the others are left as they are.
  camera& c = proxie.scene_camera();
  if (const vehicle* v = proxie.vehicle_by_number(0); v && c.parent)
    c.level_parent = v->type == type_boat && app.camera_upright ? 1 : 0;
}

void click_vehicle_options_other(gui_window* w) {
  if (click_away(w, vehicle_options_command)) return;
  const gui_rect* r = w->rect(w->clicked_rect);
  if (!r) return;
  camera& c = proxie.scene_camera();
  if (r == box_at(w, wide_fov_box)) {
    c.fov = c.normal_fov = r->state ? wide_fov : normal_fov;
  } else if (r == box_at(w, auto_zoom_box)) {
    c.auto_zoom = r->state ? 1 : 0;
    c.fov = c.normal_fov;
  } else {
    follow_boxes(w, other_boxes, -1);
  }
}

}  // namespace

void vehicle_options_handler(gui_window* w, int event) {
  switch (event) {
    case gui_create:
      build(w, "Vehicle Options", vehicle_boxes, nullptr);
      return;
    case gui_click:
      click_vehicle_options(w);
      return;
    case gui_draw:
      draw_explanation(w, vehicle_boxes);
      return;
    default:
      return;
  }
}

void vehicle_options_other_handler(gui_window* w, int event) {
  switch (event) {
    case gui_create: {
      const camera& c = proxie.scene_camera();
      const bool states[std::size(other_boxes)] = {c.normal_fov > 0.8f, c.auto_zoom != 0};
      build(w, "Vehicle Options Other", other_boxes, states);
      return;
    }
    case gui_click:
      click_vehicle_options_other(w);
      return;
    case gui_draw:
      draw_explanation(w, other_boxes);
      return;
    default:
      return;
  }
}
