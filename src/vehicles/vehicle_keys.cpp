// The current vehicle's keys and the wheel zoom of its remote camera, and its share of the
// controller actions: each press changes control inputs or switches of the record, writes the
// status line and plays one of the interface sounds.
#include <cmath>
#include <cstring>

#include "app/d3d_app.h"
#include "app/gui.h"
#include "app/speech.h"
#include "platform/os/keys.h"
#include "platform/os/messages.h"
#include "scene/scene_proxie.h"
#include "scene_graph/camera.h"
#include "scene_graph/frame.h"
#include "vehicles/vehicle.h"
#include "vehicles/vehicle_control_local.h"

namespace os = platform::os;
using namespace vehicle_control;

namespace {

constexpr float step_height = 30.48f;  // what Page Up and Page Down move, 100 ft

// Cuts the fraction off instead of rounding, so 0.999 shows as 99.
int percent(float value) { return static_cast<int>(value * 100.0f); }

float step_unit(float value, float delta) { return std::clamp(value + delta, 0.0f, 1.0f); }

void show_trim(const vehicle& v) {
  // The trim is kept in radians and shown in degrees: the limit of 0.2 reads 11.5.
  proxie.set_status("Trim %3.1f ~", static_cast<double>(v.trim * 57.29578f));
}

void show_percent(const char* format, float value) { proxie.set_status(format, percent(value)); }

// One status text of two by a switch's new state.
void show_switch(bool on, const char* on_text, const char* off_text) {
  proxie.set_status("%s", on ? on_text : off_text);
}

void toggle(std::uint8_t& flag) { flag = !flag; }

void step_common_throttle(vehicle& v, float delta) {
  v.throttle[0] = step_unit(v.throttle[0], delta);
  // Overwrites what the other two throttles were set to on their own.
  v.throttle[1] = v.throttle[2] = v.throttle[0];
}

// The automatic trim: a quarter of the way towards the stick's pitch times the control range.
void auto_trim(vehicle& v) {
  const float target = v.pitch_input * v.wing_alm;
  // With weight shift the trim heads for the negative of the target. From trim 0 and a target of
  // 0.1 one press gives -0.025, otherwise 0.025; each further press covers a quarter of what is
  // left.
  if (v.weight_shift)
    v.trim -= (v.trim + target) * 0.25f;
  else
    v.trim += (target - v.trim) * 0.25f;
  show_trim(v);
  play_once(v, change_slot);
}

void step_flaps(vehicle& v, int delta) {
  // Counted in steps of ten for the display, so 3 shows as 30 and the end stop as 40.
  v.flaps = std::clamp(v.flaps + delta, 0, 4);
  proxie.set_status("Flaps %d~", v.flaps * 10);
  play_once(v, change_slot);
}

void step_spoilers(vehicle& v, int delta) {
  v.spoilers = std::clamp(v.spoilers + delta, 0, 6);
  proxie.set_status("Spoilers %d~", v.spoilers * 10);
  play_once(v, change_slot);
}

void step_flow(vehicle& v, float delta) {
  v.flow = std::clamp(v.flow + delta, -1.0f, 1.0f);
  // Only the amount is shown: -0.3 and 0.3 read the same.
  show_percent("Flow %d%%", std::fabs(v.flow));
}

void step_trim(vehicle& v, float delta) {
  v.trim = std::clamp(v.trim + delta, -0.2f, 0.2f);
  show_trim(v);
  play_once(v, click_slot);
}

void toggle_engine(vehicle& v) {
  toggle(v.engine_on);
  show_switch(v.engine_on, "Engine ON", "Engine OFF");
  play_once(v, check_slot);
}

void toggle_reverse(vehicle& v) {
  toggle(v.reverse);
  show_switch(v.reverse, "Engine Reverse", "Engine Forward");
  play_once(v, check_slot);
}

void toggle_autopilot(vehicle& v) {
  toggle(v.autopilot_on);
  // Switching either way lets go of the control last moved by a key.
  v.clear_grabbed_control();
  show_switch(v.autopilot_on, "Auto Pilot ON", "Auto Pilot OFF");
  play_once(v, click_slot);
}

void toggle_cockpit_light(vehicle& v) {
  play_once(v, click_slot);
  toggle(v.cockpit_light);
  // Called after the toggle, when the record already holds the new state.
  v.set_lights(true);
  show_switch(v.cockpit_light, "Cockpit light ON", "Cockpit light OFF");
}

void show_view_point(vehicle& v, int i) {
  v.select_view_point(i);
  // The number is read back from selected_point, since select_view_point settles which point is in
  // use, and is shown counting from 1.
  proxie.set_status("Viewpoint %d", v.selected_point + 1);
  play_once(v, click_slot);
}

void toggle_gear(vehicle& v) {
  toggle(v.gear_down);
  show_switch(v.gear_down, "Gear Down", "Gear Up");
  play_once(v, change_slot);
}

void sound_horn(vehicle& v) {
  v.horn = 1;
  // Pressing again while it sounds moves the end to a second from now.
  v.horn_until = clock_now() + 1000;
}

// Looks the slot up by name and tells whether this vehicle has the part loaded there. An unknown
// name gives false, and slots without a name are passed over.
bool has_part(const vehicle& v, const char* name) {
  for (int slot = 0; slot < vehicle::named_part_count; ++slot) {
    const char* n = vehicle::part_name(slot);
    if (n && std::strcmp(n, name) == 0) return v.named_parts[slot] != nullptr;
  }
  return false;
}

// Up and Down: the azipods' throttles or the common throttle with Shift, the stick's pitch.
void arrow_up_down(vehicle& v, bool shift, float sign) {
  // Each branch notes the control it moved in grabbed_control. With azipods the plain keys drive
  // throttle 1 and Shift drives throttle 2, so the common throttle and the stick's pitch are out
  // of reach of these keys.
  const float d = 0.05f * sign;
  if (shift && v.has_azipods) {
    v.throttle[2] = step_unit(v.throttle[2], d);
    v.grabbed_control = 35;
    show_percent("Trottle2 %d%%", v.throttle[2]);
  } else if (shift) {
    step_common_throttle(v, d);
    v.grabbed_control = 2;
    show_percent("Trottle %d%%", v.throttle[0]);
  } else if (v.has_azipods) {
    v.throttle[1] = step_unit(v.throttle[1], d);
    v.grabbed_control = 34;
    show_percent("Trottle1 %d%%", v.throttle[1]);
  } else {
    // The step is subtracted, so Up lowers pitch_input and Down raises it.
    v.pitch_input = clamp_abs(v.pitch_input - d, 1.0f);
    v.grabbed_control = 1;
  }
}

// Left and Right: the azipods' angles, the pedals with Shift, the stick's roll.
void arrow_left_right(vehicle& v, bool shift, float sign) {
  const float d = 0.05f * sign;
  if (shift && v.has_azipods) {
    // Azimuth angles wrap and can go all the way round, while the pedals and the roll stop at 1
    // either way, 20 presses from the centre.
    v.azimuth_angles[1] = wrap_angle(v.azimuth_angles[1] + d);
    v.grabbed_control = 51;
  } else if (shift) {
    v.yaw_input = clamp_abs(v.yaw_input + d, 1.0f);
    v.grabbed_control = 3;
  } else if (v.has_azipods) {
    v.azimuth_angles[0] = wrap_angle(v.azimuth_angles[0] + d);
    v.grabbed_control = 50;
  } else {
    v.roll_input = clamp_abs(v.roll_input + d, 1.0f);
    v.grabbed_control = 1;
  }
}

// Shift resets the throttles only, to half on a boat and zero elsewhere. Without a modifier the
// throttles are evened out to the first one and the stick, pedals, flow, thrusters and azimuths
// are centred. With Control just the grabbed control is let go.
void reset_controls(vehicle& v, bool control, bool shift) {
  if (!control && shift) {
    const float t = v.type == type_boat ? 0.5f : 0.0f;
    v.throttle[0] = v.throttle[1] = v.throttle[2] = t;
  } else if (!control) {
    v.throttle[1] = v.throttle[2] = v.throttle[0];
    v.roll_input = v.pitch_input = v.yaw_input = v.flow = 0.0f;
    v.thrusters[0] = v.thrusters[1] = 0.0f;
    v.azimuth_angles[0] = v.azimuth_angles[1] = 0.0f;
    // Otherwise the flow and the thrusters would stay marked as automatic after being zeroed.
    v.automatic_controls[auto_flow] = v.automatic_controls[auto_thrusters] = 0;
  }
  v.grabbed_control = 0;
  proxie.set_status("Controls Reset");
  play_once(v, click_slot);
}

// Page Up and Page Down: the main sail's reef on a sailing vehicle that is whole, else up or
// down by 100 ft (onto the surface when nearer than that), repaired.
void page_key(vehicle& v, bool up) {
  // A crashed sailing vehicle falls through to the move below, which is how these keys repair it.
  if (v.has_sails && !v.crashed) {
    v.main_reef = step_unit(v.main_reef, up ? 0.1f : -0.1f);
    v.update_sails();
    show_percent("Main Sail %d%%", v.main_reef);
    play_once(v, change_slot);
    return;
  }
  if (!v.mass_frame) return;
  if (up) {
    v.mass_frame->move_by(0.0f, step_height, 0.0f);
  } else {
    const float clearance =
        v.mass_frame->world.m[3][1] - std::max(v.surface_height, v.water_height);
    // Keeps the step from ending below the higher of ground and water. At 20 above it the vehicle
    // is placed on the surface; at 50 it goes down to 19.52.
    if (clearance < step_height)
      v.place(v.heading, 0.0f, 0.0f, false);
    else
      v.mass_frame->move_by(0.0f, -step_height, 0.0f);
  }
  v.repair();
  play_once(v, click_slot);
}

void insert_delete_key(vehicle& v, bool insert) {
  if (v.has_sails) {
    v.jib_reef = step_unit(v.jib_reef, insert ? 0.1f : -0.1f);
    v.update_sails();
    show_percent("Jib Sail %d%%", v.jib_reef);
    play_once(v, change_slot);
  } else {
    // A step is about 0.11 degrees, so it takes 100 presses from the centre to the limit.
    step_trim(v, insert ? -0.002f : 0.002f);
  }
}

void thruster_or_lever(vehicle& v, int thruster, float push, const char* text, float& lever,
                       float delta, const char* lever_text) {
  // Boats and submarines have the thruster set to a fixed push, so repeated presses do not add up,
  // and plain Space returns it to zero. On other types the same key moves the lever passed in,
  // prop_pitch or mixture.
  if (v.type == type_boat || v.type == type_sub) {
    v.thrusters[thruster] = push;
    proxie.set_status("%s", text);
  } else {
    lever = step_unit(lever, delta);
    show_percent(lever_text, lever);
  }
}

// Control works the doors on every type, so it is tested before the type. A boat then needs Shift
// to dock or undock, submarines and balloons change their flow, and the rest use the parachute
// with or without Shift.
void key_d(vehicle& v, bool control, bool shift) {
  if (control) {
    toggle(v.doors_open);
    show_switch(v.doors_open, "Doors Open", "Doors Closed");
    play_once(v, change_slot);
  } else if (v.type == type_boat) {
    if (!shift) return;
    v.docked = v.docked ? 0 : 1;
    // The lines are refreshed from the record, so docked has to change first.
    v.refresh_dock_lines();
    show_switch(v.docked, "Boat is docked, press C to release", "Boat is undocked");
    play_once(v, check_slot);
  } else if (v.type == type_sub || v.type == type_balloon) {
    step_flow(v, shift ? 0.1f : -0.1f);
    // Stays set until plain Space clears it.
    v.automatic_controls[auto_flow] = 1;
  } else {
    toggle(v.parachute_open);
    // Called for the release as well as the opening, after the flag has changed.
    v.deploy_parachute();
    show_switch(v.parachute_open, "Parachute Deployed", "Parachute Released");
    play_once(v, chuter_slot);
  }
}

// The type decides before the modifiers do: surface types never reach the spoilers, and a quad
// rotor changes its mode whatever is held down.
void key_s(vehicle& v, bool control, bool shift) {
  if (v.is_surface_type()) {
    if (shift && !control) {
      toggle(v.auto_sail_on);
      show_switch(v.auto_sail_on, "Auto Sail ON", "Auto Sail OFF");
      play_once(v, click_slot);
    } else if (control && has_part(v, "spin")) {
      toggle(v.spinnaker_up);
      v.update_spinnaker();
      show_switch(v.spinnaker_up, "Spinnaker ON", "Spinnaker OFF");
    }
  } else if (v.type == type_quad_rotor) {
    // Goes round 0, 1, 3 and back to 0; a value outside these three also returns to 0.
    v.flight_mode = v.flight_mode == 0 ? 1 : v.flight_mode == 1 ? 3 : 0;
    if (v.pov_camera) v.pov_camera->level_parent = v.flight_mode == 3;
    proxie.set_status("%s", v.flight_mode == 1   ? "Angle Mode"
                            : v.flight_mode == 3 ? "GPS Mode"
                                                 : "Acro Mode");
    play_once(v, check_slot);
  } else if (control) {
    // One flag serves both sweep and smoke. Sweeping parts take precedence for the message, and a
    // vehicle with neither changes the flag without text or sound.
    toggle(v.sweep_on);
    if (has_part(v, "sweepl") || has_part(v, "sweepr")) {
      show_switch(v.sweep_on, "Sweep On", "Sweep Off");
      play_once(v, change_slot);
    } else if (v.smoke_entry_count > 0) {
      show_switch(v.sweep_on, "Smoke On", "Smoke Off");
      play_once(v, check_slot);
    }
  } else {
    step_spoilers(v, shift ? -1 : 1);
  }
}

}  // namespace

void vehicle::handle_key(std::uint32_t message, std::uintptr_t wparam, std::intptr_t) {
  if (message == os::wm_mousewheel) {
    // The wheel is ignored until the clock has passed wheel_until, even with the zoom enabled and
    // a camera present.
    if (!app.remote_camera_zoom || !pov_camera ||
        proxie.wheel_until >= static_cast<std::int32_t>(proxie.clock_ms))
      return;
    // The high word is signed. Without the 16-bit cast a notch backwards, -120, would read as
    // 65416 and zoom in instead of out.
    const auto delta = static_cast<std::int16_t>((wparam >> 16) & 0xFFFF);
    const float normal = view_frame::default_fov;
    // A notch of 120 takes 0.06 off the field of view. It never gets wider than the default nor
    // narrower than a tenth of it.
    pov_camera->fov = std::clamp(pov_camera->fov - static_cast<float>(delta) * 0.0005f,
                                 0.1f * normal, normal);
    return;
  }
  if (message != os::wm_keydown) return;
  const bool control = os::key_down(os::vk_control);
  // Shift counts only without Control, so exactly one of control, shift and plain is true and the
  // cases below need not test for both keys.
  const bool shift = !control && os::key_down(os::vk_shift);
  const bool plain = !control && !shift;
  const int key = static_cast<int>(wparam);
  switch (key) {
    case os::vk_back:
      if (plain) {
        fire_selected_store();
      } else if (shift) {
        select_next_station();
      } else if (control) {
        refuel();
        proxie.set_status("Vehicle Reloaded");
        // Speaks the status line just written, so set_status must come first.
        narrator.speak(proxie.status_line);
        play_once(*this, check_slot);
      }
      break;
    case os::vk_tab:
      if (shift) show_view_point(*this, selected_point + 1);
      break;
    case '1':
    case '2':
    case '3':
    case '4':
      // The digit becomes an index from 0: '3' asks for index 2.
      show_view_point(*this, key - '1');
      break;
    case os::vk_space:
      reset_controls(*this, control, shift);
      break;
    case os::vk_prior:
    case os::vk_next:
      page_key(*this, key == os::vk_prior);
      break;
    case os::vk_insert:
    case os::vk_delete:
      insert_delete_key(*this, key == os::vk_insert);
      break;
    case os::vk_up:
    case os::vk_down:
      if (!control) arrow_up_down(*this, shift, key == os::vk_up ? 1.0f : -1.0f);
      break;
    case os::vk_left:
    case os::vk_right:
      if (!control) arrow_left_right(*this, shift, key == os::vk_right ? 1.0f : -1.0f);
      break;
    case '5':
    case '6':
      step_common_throttle(*this, key == '6' ? 0.05f : -0.05f);
      show_percent("Throttle %d%%", throttle[0]);
      break;
    case '7':
      thruster_or_lever(*this, 0, -1.5f, "Bow Thruster Left", prop_pitch, -0.02f, "Pitch %d%%");
      break;
    case '8':
      thruster_or_lever(*this, 0, 1.5f, "Bow Thruster Right", prop_pitch, 0.02f, "Pitch %d%%");
      break;
    case '9':
      thruster_or_lever(*this, 1, -1.5f, "Stern Thruster Left", mixture, -0.02f, "Mixture %d%%");
      break;
    case '0':
      thruster_or_lever(*this, 1, 1.5f, "Stern Thruster Right", mixture, 0.02f, "Mixture %d%%");
      break;
    case 219:  // [
      // The bracket keys move one throttle apart from the others, up alone and down with Shift.
      // The keys 5 and 6 level all three again.
      throttle[2] = step_unit(throttle[2], shift ? -0.05f : 0.05f);
      show_percent("Throttle 2 %d%%", throttle[2]);
      break;
    case 221:  // ]
      throttle[1] = step_unit(throttle[1], shift ? -0.05f : 0.05f);
      show_percent("Throttle 1 %d%%", throttle[1]);
      break;
    case 'A':
      if (control) {
        toggle(animation_on);
        show_switch(animation_on, "Animation On", "Animation Off");
        play_once(*this, change_slot);
      } else if (shift) {
        toggle_autopilot(*this);
      }
      break;
    case 'B':
      // Plain B also releases a parked brake, as Shift is then up. Either way push_pending is
      // cleared, so a glider pilot stops running.
      brakes_held = shift;
      push_pending = 0;
      if (shift) {
        proxie.set_status("Parking Brakes ON, Press B to release");
      } else {
        // Plain B sets the force once per key message; brakes_held marks the lasting brake.
        brake = gear_max_kf;
        proxie.set_status("Brakes");
      }
      break;
    case 'C':
      if (control) {
        toggle(canopy_open);
        show_switch(canopy_open, "Canopy Open", "Canopy Closed");
        play_once(*this, change_slot);
      } else if (!shift) {
        // Works the hook on every type, while the anchor below is kept to vehicles without a
        // camera.
        toggle_hook();
      } else if (!has_camera) {
        drop_anchor();
        proxie.set_status("Anchor Attached, Press C to release");
      }
      break;
    case 'D':
      key_d(*this, control, shift);
      break;
    case 'E':
      if (!has_engine) break;
      if (shift)
        toggle_reverse(*this);
      else
        toggle_engine(*this);
      break;
    case 'F':
      if (control) {
        toggle(folding_on);
        show_switch(folding_on, "Folding On", "Folding Off");
        play_once(*this, change_slot);
      } else if (has_flaps) {
        step_flaps(*this, shift ? -1 : 1);
      }
      break;
    case 'G':
      if (shift) break;
      if (type == type_hang_glider || type == type_para_glider) {
        toggle(push_pending);
        // Running and parked brakes exclude each other: G drops the brakes, and B ends the run.
        brakes_held = 0;
        show_switch(push_pending, "Pilot is running", "Pilot has stopped");
        play_once(*this, click_slot);
      } else if (has_gear) {
        toggle_gear(*this);
      }
      break;
    case 'H':
      if (shift && is_surface_type()) sound_horn(*this);
      break;
    case 'L':
      if (shift) toggle_cockpit_light(*this);
      break;
    case 'S':
      key_s(*this, control, shift);
      break;
    case 'T':
      if (plain) auto_trim(*this);
      break;
    case os::vk_f1 + 10:  // F11
      eject();
      break;
    default:
      break;
  }
}

// The controller's counterpart to handle_key. It goes through the same helpers but reads no
// modifier keys, so each direction or switch position has a number of its own; numbers not listed
// do nothing.
void vehicle::do_action(int action) {
  switch (action) {
    case 0:
      fire_selected_store();
      break;
    case 1:
      select_next_station();
      break;
    case 3:
      auto_trim(*this);
      break;
    case 6:
      brake = gear_max_kf;
      // Braking from the controller ends a parked brake too, like plain B.
      brakes_held = 0;
      proxie.set_status("Brakes");
      break;
    case 7:
      // Stricter than the G key: the gear cannot be changed while standing on it.
      if (has_gear && !on_ground) toggle_gear(*this);
      break;
    case 11:
      toggle_cockpit_light(*this);
      break;
    case 12:
    case 13:
      if (has_flaps) step_flaps(*this, action == 12 ? -1 : 1);
      break;
    case 14:
    case 15:
      // Needs has_brakes, a test the S key does not make.
      if (has_brakes) step_spoilers(*this, action == 14 ? -1 : 1);
      break;
    case 16:
      toggle_autopilot(*this);
      break;
    case 17:
      // If no dialog goes by that name only the click is heard.
      if (gui_handler h = user_interface.named(is_surface_type() ? marine_autopilot_handler
                                                                 : aviation_autopilot_handler))
        user_interface.toggle_dialog(h);
      play_once(*this, click_slot);
      break;
    case 18:
      if (has_engine) toggle_engine(*this);
      break;
    case 19:
    case 20:
      step_common_throttle(*this, action == 19 ? 0.05f : -0.05f);
      show_percent("Throttle %d%%", throttle[0]);
      break;
    case 21:
    case 22:
      prop_pitch = step_unit(prop_pitch, action == 21 ? 0.05f : -0.05f);
      show_percent("Pitch %d%%", prop_pitch);
      break;
    case 23:
    case 24:
      mixture = step_unit(mixture, action == 23 ? 0.05f : -0.05f);
      show_percent("Mixture %d%%", mixture);
      break;
    case 25:
      toggle_reverse(*this);
      break;
    case 26:
    case 27:
      step_flow(*this, action == 26 ? -0.05f : 0.05f);
      break;
    case 28:
    case 29:
      step_trim(*this, action == 28 ? 0.002f : -0.002f);
      break;
    case 30:
      sound_horn(*this);
      break;
    case 10:
      toggle_hook();
      break;
    case 31:
      // Set rather than toggled, so repeating the action leaves the boat docked.
      docked = 1;
      refresh_dock_lines();
      proxie.set_status("Boat is docked");
      play_once(*this, check_slot);
      break;
    case 32:
      // Leaves the dock before the anchor drops, so docked is already 0 when drop_anchor runs.
      docked = 0;
      refresh_dock_lines();
      drop_anchor();
      proxie.set_status("Anchor Attached");
      break;
    case 33:
      // Lets go of everything that can hold the boat: the cable, the dock and the hook. The lines
      // are refreshed once the flags are down.
      release_cable(true);
      docked = 0;
      hook_down = 0;
      refresh_dock_lines();
      proxie.set_status("Boat is undocked");
      play_once(*this, check_slot);
      break;
    case 40:
    case 41:
      // The same push as the number keys give, but without a status text or a test of the type.
      thrusters[0] = action == 40 ? -1.5f : 1.5f;
      break;
    case 42:
    case 43:
      thrusters[1] = action == 42 ? -1.5f : 1.5f;
      break;
    case 44:
    case 45:
      roll_input = clamp_abs(roll_input + (action == 44 ? -0.05f : 0.05f), 1.0f);
      break;
    default:
      break;
  }
}
