// The instrument link table: the slots through which panels and instrument plug-ins read a
// vehicle's live values. Each slot's value type is checked against the shared slot table when
// this file compiles.
#include <cstdint>
#include <type_traits>

#include "plugins/plugin_abi.h"
#include "scene/scene_proxie.h"
#include "vehicles/vehicle.h"

namespace {

template <class value>
constexpr instrument_value value_type() {
  if constexpr (std::is_same_v<value, std::uint8_t>) return instrument_value::u8;
  if constexpr (std::is_same_v<value, std::int32_t>) return instrument_value::i32;
  if constexpr (std::is_same_v<value, float>) return instrument_value::f32;
  return instrument_value::text;
}

template <int slot, class value>
void link(instrument_inputs& table, value* target) {
  static_assert(value_type<value>() == instrument_slot_type(slot), "slot type mismatch");
  table.slots[slot] = target;
}

}  // namespace

void vehicle::get_instrument_links(instrument_inputs* table) {
  if (!table) return;
  instrument_inputs& t = *table;
  link<link_autopilot_on>(t, &autopilot_on);
  link<link_cockpit_light>(t, &cockpit_light);
  link<link_engine_on>(t, &engine_on);
  link<link_stall>(t, &stall);
  link<link_brakes_held>(t, &brakes_held);
  link<link_gear_down>(t, &gear_down);
  link<link_hook_down>(t, &hook_down);
  link<link_flaps>(t, &flaps);
  link<link_spoilers>(t, &spoilers);
  link<link_engine_rpm>(t, &engine_rpm);
  link<link_right_engine_rpm>(t, &right_engine_rpm);
  link<link_left_engine_rpm>(t, &left_engine_rpm);
  link<link_fuel_fraction>(t, &fuel_fraction);
  link<link_angle_of_attack>(t, &angle_of_attack);
  link<link_heading>(t, &heading);
  link<link_pitch>(t, &pitch);
  link<link_sideslip>(t, &sideslip);
  link<link_roll>(t, &roll);
  link<link_airspeed>(t, &airspeed);
  link<link_altitude>(t, &altitude);
  link<link_vertical_speed>(t, &vertical_speed);
  link<link_turn_rate>(t, &turn_rate);
  link<link_g_load>(t, &g_load);
  link<link_height_above_surface>(t, &height_above_surface);
  link<link_next_waypoint>(t, &next_waypoint);
  link<link_waypoint_bearing>(t, &waypoint_bearing);
  link<link_waypoint_distance>(t, &waypoint_distance);
  // The scene's own values: they outlive the vehicle.
  link<link_camera_longitude>(t, &proxie.camera_east);
  link<link_camera_latitude>(t, &proxie.camera_north);
  link<link_scenery_name>(t, proxie.scenery_name);
  link<link_vehicle_name>(t, name);
  link<link_flap_position>(t, &flap_position);
  link<link_brake>(t, &brake);
  link<link_spoiler_position>(t, &spoiler_position);
  link<link_trim>(t, &trim);
  link<link_gear_position>(t, &gear_position);
  link<link_rotor_speed>(t, &rotor_speed);
  link<link_rotor_torque>(t, &rotor_torque);
  link<link_roll_input>(t, &roll_input);
  link<link_pitch_input>(t, &pitch_input);
  link<link_yaw_input>(t, &yaw_input);
  link<link_throttle_1>(t, &throttle[0]);
  link<link_throttle_2>(t, &throttle[1]);
  link<link_throttle_3>(t, &throttle[2]);
  link<link_prop_pitch>(t, &prop_pitch);
  link<link_mixture>(t, &mixture);
  link<link_reverse>(t, &reverse);
  link<link_heat>(t, &heat);
  link<link_flow>(t, &flow);
  link<link_envelope_temperature>(t, &envelope_temperature);
  link<link_envelope_volume>(t, &volume);
  link<link_thruster_1>(t, &thrusters[0]);
  link<link_thruster_2>(t, &thrusters[1]);
  link<link_auto_sail_on>(t, &auto_sail_on);
  link<link_apparent_wind_angle>(t, &apparent_wind_angle);
  link<link_true_airspeed>(t, &true_airspeed);
  link<link_jib_sail>(t, &jib_sail);
  link<link_main_sail>(t, &main_sail);
  link<link_main_sail_drive>(t, &main_sail_drive);
  link<link_jib_drive>(t, &jib_drive);
  link<link_main_reef>(t, &main_reef);
  link<link_jib_reef>(t, &jib_reef);
  link<link_docked>(t, &docked);
  link<link_horn_until>(t, &horn_until);
  link<link_cabin_lights>(t, &cabin_lights);
  link<link_nav_lights>(t, &nav_lights);
  link<link_anchor_lights>(t, &anchor_lights);
  link<link_flight_mode>(t, &flight_mode);
  link<link_azimuth_1>(t, &azimuth_angles[0]);
  link<link_azimuth_2>(t, &azimuth_angles[1]);
}
