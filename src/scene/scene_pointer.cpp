// The scene's pointer dispatch: a press goes to the GUI first; whoever takes it keeps the moves
// until the release. Presses the GUI leaves go on to the external panel while it is shown, then to
// the current vehicle's cockpit and the designer as they come.
#include "app/gui.h"
#include "app/mouse.h"
#include "platform/os/keys.h"
#include "platform/os/messages.h"
#include "scene/scene.h"
#include "scene/scene_proxie.h"
#include "vehicles/vehicle.h"

namespace os = platform::os;

void scene_proxie::on_mouse_down(mouse& m, int x, int y) {
  if (!(m.buttons & os::mk_lbutton)) return;
  press_is_double_click = m.double_click;
  gui_pressed = user_interface.on_mouse_down(x, y);
  if (gui_pressed) return;
  vehicle* v = world.current_vehicle;
  if (world.panel_on) panel_pressed = world.external_panel.pick(x, y) ? 1 : 0;
  if (panel_pressed) {
    // The vehicle's control the picked instrument names follows it.
    if (v) v->set_control_by_pick_id(world.external_panel.picked_kind);
    return;
  }
  if (v) control_pressed = v->pick_cockpit_control(x, y, m.buttons) ? 1 : 0;
}

void scene_proxie::on_mouse_move(mouse& m, int x, int y) {
  user_interface.on_mouse_move(x, y, m.buttons);
  if (gui_pressed || !(m.buttons & os::mk_lbutton)) return;
  vehicle* v = world.current_vehicle;
  // The panel's knob turns with the vertical drag.
  if (panel_pressed) world.external_panel.move(x, y, m.scaled_dy, m.scaled_dx);
  if ((panel_pressed || control_pressed) && v) {
    v->drag_grabbed_control(x, y, m.buttons, m.scaled_dy, m.scaled_dx);
    return;
  }
  if (design_mode != 0 && os::key_down(os::vk_shift)) rubber_band_on = 1;
}

void scene_proxie::on_mouse_up(mouse& m) {
  user_interface.on_mouse_up();
  if (world.panel_on) world.external_panel.unpick();
  if (vehicle* v = world.current_vehicle) v->release_grabbed_control(m.double_click != 0);
  gui_pressed = panel_pressed = control_pressed = 0;
  rubber_band_on = 0;
}
