// The instrument link table: the slots through which panels and instrument plug-ins read a
// vehicle's live values. Each slot's value type is checked against the shared slot table when
// this file compiles.
#include "cockpit/panel.h"
#include "plugins/plugin_abi.h"
#include "scene/scene_proxie.h"
#include "vehicles/vehicle.h"

// Fills the caller's table with addresses of fields, so a reader follows later changes without
// another call. The vehicle's own slots point into this object and must not be read once it is
// destroyed. A null table is ignored.
void vehicle::get_instrument_links(instrument_inputs* table) {
  if (!table) return;
  instrument_inputs& t = *table;
  // The template argument selects the slot, so changing a field's type means changing the shared
  // slot table too, or the link no longer compiles.
  link_input<link_autopilot_on>(t, &autopilot_on);
  link_input<link_cockpit_light>(t, &cockpit_light);
  link_input<link_engine_on>(t, &engine_on);
  link_input<link_stall>(t, &stall);
  link_input<link_brakes_held>(t, &brakes_held);
  link_input<link_gear_down>(t, &gear_down);
  link_input<link_hook_down>(t, &hook_down);
  link_input<link_flaps>(t, &flaps);
  link_input<link_spoilers>(t, &spoilers);
  // With twin engines this is the mean of the next two values; with a single engine those two are
  // copies of it.
  link_input<link_engine_rpm>(t, &engine_rpm);
  link_input<link_right_engine_rpm>(t, &right_engine_rpm);
  link_input<link_left_engine_rpm>(t, &left_engine_rpm);
  // Derived as fuel / fuel_time on each flight state update, so it follows the fuel with at most
  // one update's delay.
  link_input<link_fuel_fraction>(t, &fuel_fraction);
  link_input<link_angle_of_attack>(t, &angle_of_attack);
  link_input<link_heading>(t, &heading);
  link_input<link_pitch>(t, &pitch);
  link_input<link_sideslip>(t, &sideslip);
  link_input<link_roll>(t, &roll);
  link_input<link_airspeed>(t, &airspeed);
  link_input<link_altitude>(t, &altitude);
  // This and the turn rate are the smoothed values, which approach a sudden change over many
  // updates.
  link_input<link_vertical_speed>(t, &vertical_speed);
  link_input<link_turn_rate>(t, &turn_rate);
  link_input<link_g_load>(t, &g_load);
  // Leaves the water level out: over deep water it counts from surface_height, not from the waves.
  link_input<link_height_above_surface>(t, &height_above_surface);
  link_input<link_next_waypoint>(t, &next_waypoint);
  link_input<link_waypoint_bearing>(t, &waypoint_bearing);
  link_input<link_waypoint_distance>(t, &waypoint_distance);
  // The scene's own values: they outlive the vehicle.
  link_input<link_camera_longitude>(t, &proxie.camera_east);
  link_input<link_camera_latitude>(t, &proxie.camera_north);
  // The two names are passed without an address operator, as they already convert to text
  // pointers.
  link_input<link_scenery_name>(t, proxie.scenery_name);
  link_input<link_vehicle_name>(t, name);
  link_input<link_flap_position>(t, &flap_position);
  link_input<link_brake>(t, &brake);
  link_input<link_spoiler_position>(t, &spoiler_position);
  link_input<link_trim>(t, &trim);
  link_input<link_gear_position>(t, &gear_position);
  link_input<link_rotor_speed>(t, &rotor_speed);
  link_input<link_rotor_torque>(t, &rotor_torque);
  link_input<link_roll_input>(t, &roll_input);
  link_input<link_pitch_input>(t, &pitch_input);
  link_input<link_yaw_input>(t, &yaw_input);
  // Slot names count from 1 and the array from 0: throttle 1 is the common lever, 2 and 3 belong
  // to the separate engines. With a single engine all three read alike.
  link_input<link_throttle_1>(t, &throttle[0]);
  link_input<link_throttle_2>(t, &throttle[1]);
  link_input<link_throttle_3>(t, &throttle[2]);
  link_input<link_prop_pitch>(t, &prop_pitch);
  link_input<link_mixture>(t, &mixture);
  // For a boat this follows from the throttle: below half means astern, and with twin engines one
  // such lever is enough.
  link_input<link_reverse>(t, &reverse);
  link_input<link_heat>(t, &heat);
  link_input<link_flow>(t, &flow);
  link_input<link_envelope_temperature>(t, &envelope_temperature);
  // The field behind the envelope volume slot is plainly called volume.
  link_input<link_envelope_volume>(t, &volume);
  link_input<link_thruster_1>(t, &thrusters[0]);
  link_input<link_thruster_2>(t, &thrusters[1]);
  link_input<link_auto_sail_on>(t, &auto_sail_on);
  link_input<link_apparent_wind_angle>(t, &apparent_wind_angle);
  link_input<link_true_airspeed>(t, &true_airspeed);
  link_input<link_jib_sail>(t, &jib_sail);
  link_input<link_main_sail>(t, &main_sail);
  link_input<link_main_sail_drive>(t, &main_sail_drive);
  link_input<link_jib_drive>(t, &jib_drive);
  link_input<link_main_reef>(t, &main_reef);
  link_input<link_jib_reef>(t, &jib_reef);
  link_input<link_docked>(t, &docked);
  // A clock time and not a switch: a reader has to compare it with the current clock to know
  // whether the horn still sounds.
  link_input<link_horn_until>(t, &horn_until);
  link_input<link_cabin_lights>(t, &cabin_lights);
  link_input<link_nav_lights>(t, &nav_lights);
  link_input<link_anchor_lights>(t, &anchor_lights);
  link_input<link_flight_mode>(t, &flight_mode);
  link_input<link_azimuth_1>(t, &azimuth_angles[0]);
  link_input<link_azimuth_2>(t, &azimuth_angles[1]);
}
