// The scene's message distribution: every main-window message goes to the GUI and the mouse,
// then, while no GUI control holds the keyboard, to the camera; activation re-acquires the
// joysticks; key presses run the scene's hot keys.
#include <algorithm>
#include <cmath>

#include "app/d3d_app.h"
#include "app/gui.h"
#include "app/joystick_input.h"
#include "app/sound_device.h"
#include "app/speech.h"
#include "net/session_messages.h"
#include "platform/os/keys.h"
#include "scene/scene.h"
#include "scene/scene_local.h"
#include "scene/scene_proxie.h"
#include "vehicles/vehicle.h"

namespace os = platform::os;

namespace {

// With `fine` the rate shows two decimals, otherwise its fraction is cut off, so 12.1 reads as 12.
void show_sim_rate(bool fine) {
  if (fine)
    proxie.set_status("Sim rate x %4.2f", static_cast<double>(proxie.sim_rate));
  else
    proxie.set_status("Sim rate x %d", static_cast<int>(proxie.sim_rate));
}

// Three ways to step the rate. With shift it changes by a tenth of itself and isn't clamped, which
// is how it gets below 1: 1.0 goes down to 0.9. Above 10 it also changes by a tenth but stays
// within 1 to 1024. Up to and including 10 it moves in whole numbers, so 10 goes up to 11 and the
// next step gives 12.1.
void step_sim_rate(bool up, bool shift) {
  float& r = proxie.sim_rate;
  if (shift) {
    r *= up ? 1.1f : 0.9f;
  } else if (r > 10.0f) {
    r = std::clamp(r * (up ? 1.1f : 0.9f), 1.0f, 1024.0f);
  } else {
    // Dropping the fraction first brings a finely set rate back to whole numbers: 2.7 goes up to 3
    // or down to 1. At 1 a step down gives 0, which the clamp returns to 1.
    r = std::clamp(std::trunc(r) + (up ? 1.0f : -1.0f), 1.0f, 1024.0f);
  }
  show_sim_rate(shift);
}

void toggle(gui_handler_name name) {
  toggle_window(name);
}

}  // namespace

bool toggle_window(gui_handler_name name) {
  gui_handler h = user_interface.named(name);
  return h && user_interface.toggle_dialog(h);
}

// The camera's switch has to flip first, because point_world_light reads flood_light_on to choose
// the light.
void scene::toggle_flood_light() {
  proxie.play_sound(click_sound);
  camera.toggle_flood_light();
  sky.update_lighting();
  point_world_light();
  proxie.set_status("%s", camera.flood_light_on ? "Flood light ON" : "Flood light OFF");
}

// The service object gets the address of the chosen light, not a copy, so this must run again
// whenever the choice changes. The flag alone isn't enough: without a flood light object the sun's
// light is used.
void scene::point_world_light() {
  const bool flood = camera.flood_light_on && camera.flood_light;
  proxie.sun_light = flood ? &camera.flood_light->d3d_light : &sky.sun_light.d3d_light;
}

void scene::handle_message(const os::message& m) {
  const mouse::camera_view view{camera.fov, &camera.view_pitch, &camera.view_yaw};
  user_interface.on_message(m.id, m.w);
  mouse.handle_message(m, view);
  // Done ahead of the returns below, so activation reaches the joysticks on the start screen and
  // while a control has the keyboard too.
  if (m.id == os::wm_activate) joysticks.acquire(m.w != 0);
  if (app.start_screen) return;
  // Tested after the GUI has handled the message, so a focus change it makes there already counts
  // for this same key.
  if (proxie.key_focus || proxie.edit_focus) return;
  camera.on_key(m.id, m.w, m.l);
  if (current_vehicle) current_vehicle->handle_key(m.id, m.w, m.l);
  if (m.id != os::wm_keydown) return;

  const bool shift = os::key_down(os::vk_shift);
  const bool control = os::key_down(os::vk_control);
  // Key-down messages carry virtual-key codes, in which letters are their capitals whatever shift
  // does, and F1 to F12 are consecutive.
  const int key = static_cast<int>(m.w);
  switch (key) {
    case os::vk_f1:
      if (camera.parent) {
        camera.set_position(0.0f, 0.0f, 0.0f);
        mouse.pitch = mouse.yaw = 0.0f;
      } else {
        // Without a current vehicle, -1 asks for the nearest one; mode 0 puts the camera inside.
        select_vehicle(current_vehicle ? current_vehicle->index : -1, 0);
      }
      proxie.play_sound(click_sound);
      return;
    case os::vk_f1 + 1:  // F2
      // Attached: the camera steps out and stays with the vehicle; free: the vehicle is let go.
      if (current_vehicle) leave_vehicle(camera.parent != nullptr);
      proxie.play_sound(click_sound);
      return;
    case os::vk_f1 + 4:  // F5
    case os::vk_f1 + 5:  // F6
      // Both keys switch the view; they differ only in auto zoom, which F6 turns on and F5 off.
      camera.auto_zoom = key == os::vk_f1 + 5 ? 1 : 0;
      toggle_view();
      proxie.play_sound(click_sound);
      return;
    case os::vk_tab:
      if (shift) return;
      select_next_vehicle(control ? 2 : 0);
      if (current_vehicle) proxie.set_status("Selected - %s", current_vehicle->name);
      return;
    case 'P':
      if (shift) {
        if (proxie.current_vehicle_is_surface())
          toggle(vehicle_parts_handler);
        else
          app.vehicle_option = !app.vehicle_option;
      } else if (control) {
        toggle(panel_selection_handler);
      } else {
        proxie.show_panel(!panel_on);
        // Reads panel_on again after the switch, so a panel is loaded only when it has just been
        // shown.
        if (panel_on) load_panel(nullptr);
      }
      proxie.play_sound(click_sound);
      return;
    case 'Q':
      toggle(vehicle_picker_handler_slot);
      proxie.play_sound(click_sound);
      return;
    case os::vk_f1 + 2:  // F3
    case os::vk_f1 + 3:  // F4
      step_sim_rate(key == os::vk_f1 + 3, shift);
      proxie.play_sound(click_sound);
      return;
    case os::vk_f1 + 7:  // F8
      proxie.play_sound(click_sound);
      toggle(shift ? script_manager_handler : instant_replay_handler);
      return;
    case os::vk_f1 + 8:  // F9
      proxie.play_sound(click_sound);
      proxie.show_message_history = !proxie.show_message_history;
      return;
    case os::vk_f1 + 11:  // F12
      if (shift) {
        proxie.send_scene_message(net_message_kind::ping, all_players);
        proxie.show_message_history = 1;
        return;
      }
      proxie.play_sound(click_sound);
      // Typing goes to the chat line while it is open.
      if (toggle_window(chat_input_handler_slot)) proxie.edit_focus = 1;
      return;
    case os::vk_prior:
    case os::vk_next:
      // Added rather than assigned, so two presses handled before the camera uses the move add up
      // to 4.
      if (!current_vehicle) camera.move[1] += key == os::vk_prior ? 2.0f : -2.0f;
      return;
    case 'A':
      if (control && !shift) {
        app.animation_on = !app.animation_on;
        proxie.set_status("%s", app.animation_on ? "Animation On" : "Animation Off");
        proxie.play_sound(change_sound);
      }
      return;
    case 'J':
      proxie.play_sound(click_sound);
      if (shift) {
        sound_card.sound_on = !sound_card.sound_on;
        // Looping sounds would go on playing: switching off stops them.
        if (!sound_card.sound_on) stop_all_sounds();
        proxie.set_status("%s", sound_card.sound_on ? "Sound Enabled" : "Sound Disabled");
      } else {
        app.use_joystick = !app.use_joystick;
        proxie.set_status("%s",
                          app.use_joystick ? "Joystick Control Enabled" : "Mouse Control Enabled");
      }
      // Speaks the line either branch has just set, so it must come after set_status.
      narrator.speak(proxie.status_line);
      return;
    case 'K':
      proxie.play_sound(click_sound);
      toggle(keys_and_controls_handler_slot);
      return;
    case 'L':
      // Plain L opens the lights panel once panels are part of the program.
      if (control && !shift) toggle_flood_light();
      return;
    case 'M':
      if (shift) {
        // Cycles 0, 1, 2 and back to 0.
        proxie.status_detail = (proxie.status_detail + 1) % 3;
        proxie.play_sound(click_sound);
      }
      return;
    case 'O':
      proxie.play_sound(click_sound);
      toggle(water_settings_handler);
      // These are closed rather than toggled, since a toggle would open one that was shut. The
      // lookup may find no window, hence the test.
      for (gui_handler_name n : {land_settings_handler, atmospheric_settings_handler})
        if (gui_handler h = user_interface.named(n)) user_interface.close_dialog(h);
      return;
    case 'T':
      if (control) {
        app.night_vision = !app.night_vision;
        proxie.play_sound(click_sound);
      }
      return;
    case 'V':
      proxie.play_sound(click_sound);
      if (shift) {
        toggle(vehicle_views_handler);
      } else {
        toggle(select_vehicle_handler_slot);
        for (gui_handler_name n : {manage_vehicles_handler, vehicle_options_handler})
          if (gui_handler h = user_interface.named(n)) user_interface.close_dialog(h);
      }
      return;
    case 'W':
      if (shift) {
        app.wireframe = !app.wireframe;
      } else {
        toggle(weather_and_time_handler);
        for (gui_handler_name n : {date_and_time_handler, advanced_weather_handler})
          if (gui_handler h = user_interface.named(n)) user_interface.close_dialog(h);
      }
      proxie.play_sound(click_sound);
      return;
    default:
      return;
  }
}
