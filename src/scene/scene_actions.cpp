// Controller buttons into actions: the first slot bound to a button whose repeat interval has
// passed runs, the current vehicle's part of it first and then the scene's (view turning and
// night vision here; the window toggles, the external panel and the zoom join with the GUI,
// the panels and the camera).
#include "app/d3d_app.h"
#include "app/joystick_input.h"
#include "scene/scene.h"
#include "vehicles/vehicle.h"

namespace {

constexpr float view_step = 0.1f;  // radians a camera action turns

void run_scene_action(int slot) {
  ::mouse& m = world.mouse;
  switch (slot) {
    case joystick_input::action_boresight:
      m.pitch = m.yaw = 0.0f;
      break;
    case joystick_input::action_camera_left:
      m.yaw += view_step;
      break;
    case joystick_input::action_camera_right:
      m.yaw -= view_step;
      break;
    case joystick_input::action_camera_up:
      m.pitch += view_step;
      break;
    case joystick_input::action_camera_down:
      m.pitch -= view_step;
      break;
    case joystick_input::action_night_vision:
      app.night_vision = !app.night_vision;
      break;
    default:
      break;
  }
}

}  // namespace

int joystick_input::dispatch_action(std::uint16_t code, std::uint32_t elapsed_ms) {
  if (app.start_screen || code == 0) return no_action;  // 0 is no button; unbound slots hold it
  for (int slot = 0; slot < action_slots; ++slot) {
    // A slot still within its interval lets a later slot on the same button run instead.
    if (action_button[slot] != code || std::int64_t(repeat_ms[slot]) >= elapsed_ms) continue;
    if (world.current_vehicle) world.current_vehicle->do_action(slot);
    run_scene_action(slot);
    return slot;
  }
  return no_action;
}
