// The scene's lines of the frame that drive its vehicles: the mouse's left drag and the
// controller axes into the current vehicle's inputs, and every vehicle's step.
#include <algorithm>
#include <cmath>

#include "app/d3d_app.h"
#include "app/joystick_input.h"
#include "scene/scene.h"
#include "vehicles/vehicle.h"

namespace {

// Writes the player's input into the current vehicle's fields, then steps the vehicle table. The
// mouse and the controller exclude each other through app.use_joystick. A controller axis counts
// only while it is driven and its automatic control is not locked; otherwise the field keeps its
// value. Several axes write the same field, so their order in apply_joystick_axes decides which
// one wins.
constexpr float pi = 3.14159265f;

// Maps an axis from -1..1 to 0..1 without clamping: -1 gives 0, a centred axis 0.5.
float unit(float v) { return (v + 1.0f) * 0.5f; }

}  // namespace

void scene::steer_vehicle_with_mouse() {
  if (proxie.gui_pressed || proxie.panel_pressed || proxie.control_pressed) return;
  if (!current_vehicle || app.use_joystick || !(mouse.buttons & platform::os::mk_lbutton)) return;
  // The floor of 1 keeps an empty viewport from causing a division by zero.
  const float width = std::max(1.0f, static_cast<float>(camera.viewport.width));
  const float height = std::max(1.0f, static_cast<float>(camera.viewport.height));
  // A drag over a third of the viewport is full deflection: 200 pixels of 800 give 0.75, and 400
  // are clamped to 1.
  current_vehicle->roll_input = std::clamp(mouse.drag_dx * 3.0f / width, -1.0f, 1.0f);
  current_vehicle->pitch_input = std::clamp(mouse.drag_dy * 3.0f / height, -1.0f, 1.0f);
}

void scene::apply_joystick_axes() {
  vehicle* v = current_vehicle;
  if (!v || !app.use_joystick) return;
  using j = joystick_input;
  const std::uint8_t* driven = joysticks.axis_action_driven;
  const float* value = joysticks.axis_action_values;
  const std::uint8_t* locked = v->automatic_controls;
  // A lock_slot of -1 marks an axis without an automatic control; it is tested first, so locked is
  // never indexed with it.
  const auto axis = [&](int a, int lock_slot, auto&& apply) {
    if (driven[a] && (lock_slot < 0 || !locked[lock_slot])) apply(value[a]);
  };
  const float inverted = v->weight_shift ? -1.0f : 1.0f;
  axis(j::axis_ailerons, auto_roll, [&](float x) { v->roll_input = inverted * x; });
  axis(j::axis_elevator, auto_pitch, [&](float x) { v->pitch_input = -inverted * x; });
  // This axis sets all three throttles, so a lock on any one of them blocks it.
  if (driven[j::axis_engine] && !locked[auto_throttle] && !locked[auto_throttle2] &&
      !locked[auto_throttle3]) {
    const float x = value[j::axis_engine];
    float t = unit(x);
    // Half throttle is the limit between the directions here: going forward, x from -1 to 1 gives
    // 0.5 to 1; in reverse it gives 0.5 down to 0.
    if (v->type == type_boat && app.prevent_reverse)
      t = v->reverse ? (x - 1.0f) * -0.25f : (x + 3.0f) * 0.25f;
    v->throttle[0] = v->throttle[1] = v->throttle[2] = t;
  }
  axis(j::axis_rudder, auto_yaw, [&](float x) { v->yaw_input = x; });
  axis(j::axis_engine_mixture, auto_mixture, [&](float x) { v->mixture = unit(x); });
  axis(j::axis_prop_pitch, auto_prop_pitch, [&](float x) { v->prop_pitch = unit(x); });
  axis(j::axis_right_engine, auto_throttle2, [&](float x) { v->throttle[1] = unit(x); });
  axis(j::axis_left_engine, auto_throttle3, [&](float x) { v->throttle[2] = unit(x); });
  // Without a common engine axis the first throttle is the mean of the other two: 0.4 and 0.8 give
  // 0.6. A locked side still counts with the value it holds.
  if (driven[j::axis_right_engine] && driven[j::axis_left_engine] && !driven[j::axis_engine] &&
      !locked[auto_throttle])
    v->throttle[0] = 0.5f * (v->throttle[1] + v->throttle[2]);
  // Runs after the ailerons and elevator and replaces their values. Both brakes at 1 give roll 0
  // and pitch -1; right 1 with left -1 gives roll -1 and pitch 0.
  if (driven[j::axis_para_right_brake] && driven[j::axis_para_left_brake]) {
    const float right = value[j::axis_para_right_brake], left = value[j::axis_para_left_brake];
    if (!locked[auto_roll]) v->roll_input = (right - left) * -0.5f;
    if (!locked[auto_pitch]) v->pitch_input = (left + right) * -0.5f;
  }
  axis(j::axis_bow_thruster, auto_thrusters, [&](float x) { v->thrusters[0] = x; });
  axis(j::axis_stern_thruster, auto_thrusters, [&](float x) { v->thrusters[1] = x; });
  // Both sails turn the way the main sail's side of the wind says.
  const float side = wrap_angle(v->apparent_wind_angle + pi + v->main_sail) < 0.0f ? -1.0f : 1.0f;
  // The axis sets a turning rate, not a position: a held axis keeps moving the sail, in proportion
  // to frame_time.
  axis(j::axis_boat_main_sail, auto_sails,
       [&](float x) { v->main_sail += side * x * proxie.frame_time; });
  axis(j::axis_boat_jib_sail, auto_sails,
       [&](float x) { v->jib_sail += side * x * proxie.frame_time; });
  axis(j::axis_wheel_brakes, auto_brake, [&](float x) {
    v->brake = unit(x);
    v->brakes_held = v->brake > 0.1f;
  });
  axis(j::axis_spoilers, auto_spoilers, [&](float x) {
    v->spoiler_position = unit(x);
    // The cast truncates, so the extra 0.1 lets a position just short of 1 still reach step 6; a
    // centred axis gives 3.
    v->spoilers = static_cast<std::int32_t>(v->spoiler_position * 6.1f);
  });
  axis(j::axis_flaps, auto_flaps, [&](float x) {
    v->flap_position = unit(x);
    v->flaps = static_cast<std::int32_t>(v->flap_position * 4.1f);
  });
  axis(j::axis_weight_shift, -1, [&](float x) { v->weight_shift_inputs[0] = x; });
  axis(j::axis_speed_bar, -1, [&](float x) { v->weight_shift_inputs[1] = x; });
  // Shares its field and lock with the propeller pitch axis above, so it wins when both are
  // driven.
  axis(j::axis_jet_bucket, auto_prop_pitch, [&](float x) { v->prop_pitch = unit(x); });
  axis(j::axis_right_azipod, -1, [&](float x) { v->azimuth_angles[0] = x * pi; });
  axis(j::axis_left_azipod, -1, [&](float x) { v->azimuth_angles[1] = x * pi; });
}

void scene::step_vehicles() {
  if (app.paused) return;
  const bool camera_inside = camera.parent != nullptr;
  for (int i = 0; i < vehicle_count && i < table_size; ++i) {
    vehicle* v = vehicles[i];
    if (!v) continue;
    proxie.stepping_vehicle = i;
    contacts.hold(i);
    v->step(v == current_vehicle && camera_inside);
  }
  // Outside the loop no vehicle is being stepped, and -1 keeps the last index from lingering.
  proxie.stepping_vehicle = -1;
  contacts.release();
}
