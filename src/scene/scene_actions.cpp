// Controller buttons into actions: the first slot bound to a button whose repeat interval has
// passed runs, the current vehicle's part of it first and then the scene's: window toggles,
// the external panel, view turning and zoom, night vision.
#include <algorithm>

#include "app/d3d_app.h"
#include "app/joystick_input.h"
#include "scene/scene.h"
#include "scene/scene_local.h"
#include "vehicles/vehicle.h"

namespace {

constexpr float view_step = 0.1f;  // radians a camera action turns
constexpr float zoom_step = 0.01f;

void click() {
  proxie.play_sound(scene::click_sound);
}

void zoom_by(float step) {
  ::camera& c = world.camera;
  c.fov = std::clamp(c.fov + step, camera::min_fov, camera::max_fov);
  proxie.set_status("Zoom = %4.2f", static_cast<double>(c.normal_fov / c.fov));
}

// The external panel's switch; switched on, the panel is loaded first.
void flip_panel(const char* selection) {
  proxie.show_panel(!world.panel_on);
  if (world.panel_on) world.load_panel(selection);
  click();
}

void run_scene_action(int slot) {
  ::mouse& m = world.mouse;
  switch (slot) {
    case joystick_input::action_hud:
      click();
      app.hud_shown = toggle_window(hud_handler) ? 1 : 0;
      break;
    case joystick_input::action_map:
      click();
      toggle_window(map_handler);
      break;
    case joystick_input::action_gps:
      click();
      toggle_window(gps_map_handler);
      break;
    case joystick_input::action_keys:
      click();
      toggle_window(keys_and_controls_handler_slot);
      break;
    case joystick_input::action_telescope:
      click();
      toggle_window(telescope_handler);
      break;
    case joystick_input::action_echo:
      click();
      toggle_window(echo_sound_handler);
      break;
    case joystick_input::action_marine_radar:
      click();
      toggle_window(marine_radar_handler);
      break;
    case joystick_input::action_air_radar:
      click();
      toggle_window(mfd_radar_handler);
      break;
    case joystick_input::action_panel:
      flip_panel(nullptr);
      break;
    case joystick_input::action_compass:
      flip_panel("panels\\compass.cfg");
      break;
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
    case joystick_input::action_camera_zoom:
      zoom_by(-zoom_step);
      break;
    case joystick_input::action_camera_unzoom:
      zoom_by(zoom_step);
      break;
    case joystick_input::action_camera_reset:
      world.camera.fov = world.camera.normal_fov;
      m.pitch = m.yaw = 0.0f;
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
