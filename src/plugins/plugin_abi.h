// What the program shares with its plug-in libraries: the record of an animal and the three
// exports of an animal plug-in, and the block of instrument inputs a cockpit panel hands to an
// instrument plug-in, the numbers of its vehicle slots and the type of the value behind each
// slot. Plug-ins build against this header alone; the sizes are asserted here, so both sides
// agree on them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

// One animal's record, shared with its behaviour plug-in ("animals\<name>\animal64.so"). The
// program allocates it zeroed, fills it, passes the same record to every call and frees it after
// delete_animal; a plug-in keeps the pointer no longer. Plain little-endian data without
// pointers, laid out alike in every build. Heights and positions are world metres, angles
// radians.
struct animal_data {
  // Written by the program before every update_animal.
  float dt;             // the frame time, s
  float time_of_day;    // hours
  float water_height;   // the sea's surface under the animal
  float ground_height;  // the ground (or sea bed) under the animal
  float wind[3];        // the local wind above the water, else the water current (x, 0, z)
  std::uint8_t night;
  std::uint8_t has_sets;  // at creation: the skinned mesh has its walk, pause and loiter sets
  std::uint8_t unused_30[2];
  float viewer[3];    // the camera, at creation and every update
  float position[3];  // the animal, before every call; the plug-in moves it
  // Answered by the plug-in and applied after every update_animal.
  float pitch;
  float heading;       // 0 along +z, positive toward +x
  float roll;
  std::int32_t state;  // 0 walk, 1 pause (alarmed), 2 loiter: the animation set of a skinned mesh
  float phase;         // the animation's phase; the program's posing may take a period off it
  std::uint8_t alarmed;  // the program plays the animal's sound in every update it is set
  std::uint8_t remove;   // the program removes the animal
  std::uint8_t unused_78[2];
  // The animal's animal.cfg values, written at creation.
  float fps;
  float homing_constant;
  float min_angle_flap;
  float change_time;  // s
  float loiter_prob;
  float min_alt;
  float max_alt;
  float min_vel;
  float max_vel;
  float rmin;
  float rmax;
  // The plug-in's own; the program never reads or writes it after zeroing.
  std::uint8_t plugin_state[1024];
};
static_assert(std::is_standard_layout_v<animal_data> && std::is_trivially_copyable_v<animal_data>);
static_assert(sizeof(animal_data) == 1148);
static_assert(offsetof(animal_data, dt) == 0);
static_assert(offsetof(animal_data, time_of_day) == 4);
static_assert(offsetof(animal_data, water_height) == 8);
static_assert(offsetof(animal_data, ground_height) == 12);
static_assert(offsetof(animal_data, wind) == 16);
static_assert(offsetof(animal_data, night) == 28);
static_assert(offsetof(animal_data, has_sets) == 29);
static_assert(offsetof(animal_data, viewer) == 32);
static_assert(offsetof(animal_data, position) == 44);
static_assert(offsetof(animal_data, pitch) == 56);
static_assert(offsetof(animal_data, heading) == 60);
static_assert(offsetof(animal_data, roll) == 64);
static_assert(offsetof(animal_data, state) == 68);
static_assert(offsetof(animal_data, phase) == 72);
static_assert(offsetof(animal_data, alarmed) == 76);
static_assert(offsetof(animal_data, remove) == 77);
static_assert(offsetof(animal_data, fps) == 80);
static_assert(offsetof(animal_data, homing_constant) == 84);
static_assert(offsetof(animal_data, min_angle_flap) == 88);
static_assert(offsetof(animal_data, change_time) == 92);
static_assert(offsetof(animal_data, loiter_prob) == 96);
static_assert(offsetof(animal_data, min_alt) == 100);
static_assert(offsetof(animal_data, max_alt) == 104);
static_assert(offsetof(animal_data, min_vel) == 108);
static_assert(offsetof(animal_data, max_vel) == 112);
static_assert(offsetof(animal_data, rmin) == 116);
static_assert(offsetof(animal_data, rmax) == 120);
static_assert(offsetof(animal_data, plugin_state) == 124);

// An animal plug-in's exports, with C linkage and undecorated names; the program binds all three
// before its first call. create_animal runs once with the filled record, update_animal in every
// frame the simulation runs, delete_animal before the record is freed.
extern "C" {
void create_animal(animal_data* data);
void update_animal(animal_data* data);
void delete_animal();
}

// The panel's leading slots, each pointing at one live value; slots 0..69 follow the vehicle
// the panel is linked to, the others hold neutral values.
inline constexpr int instrument_slot_count = 324;
inline constexpr int vehicle_link_count = 70;

struct instrument_inputs {
  void* slots[instrument_slot_count];
};
static_assert(sizeof(instrument_inputs) == instrument_slot_count * sizeof(void*));

// The vehicle slots. Angles are radians, speeds m/s, heights m, times ms of the program clock.
enum instrument_link : int {
  link_autopilot_on = 0,
  link_cockpit_light = 1,
  link_engine_on = 2,
  link_stall = 3,
  link_brakes_held = 4,
  link_gear_down = 5,
  link_hook_down = 6,
  link_flaps = 7,     // notch
  link_spoilers = 8,  // notch
  link_engine_rpm = 9,
  link_right_engine_rpm = 10,  // twin: the motor on the positive x side
  link_left_engine_rpm = 11,
  link_fuel_fraction = 12,
  link_angle_of_attack = 13,
  link_heading = 14,
  link_pitch = 15,
  link_sideslip = 16,
  link_roll = 17,
  link_airspeed = 18,
  link_altitude = 19,
  link_vertical_speed = 20,
  link_turn_rate = 21,
  link_g_load = 22,
  link_height_above_surface = 23,
  link_next_waypoint = 24,  // 1-based, 0 none
  link_waypoint_bearing = 25,
  link_waypoint_distance = 26,
  link_camera_longitude = 27,  // degrees, of the scene's camera
  link_camera_latitude = 28,
  link_scenery_name = 29,
  link_vehicle_name = 30,
  link_flap_position = 31,  // 0..1
  link_brake = 32,
  link_spoiler_position = 33,
  link_trim = 34,
  link_gear_position = 35,
  link_rotor_speed = 36,
  link_rotor_torque = 37,
  link_roll_input = 38,
  link_pitch_input = 39,
  link_yaw_input = 40,
  link_throttle_1 = 41,
  link_throttle_2 = 42,
  link_throttle_3 = 43,
  link_prop_pitch = 44,
  link_mixture = 45,
  link_reverse = 46,
  link_heat = 47,
  link_flow = 48,
  link_envelope_temperature = 49,
  link_envelope_volume = 50,
  link_thruster_1 = 51,
  link_thruster_2 = 52,
  link_auto_sail_on = 53,
  link_apparent_wind_angle = 54,  // relative to the heading
  link_true_airspeed = 55,
  link_jib_sail = 56,
  link_main_sail = 57,
  link_main_sail_drive = 58,  // forward share of the sail's force
  link_jib_drive = 59,
  link_main_reef = 60,
  link_jib_reef = 61,
  link_docked = 62,
  link_horn_until = 63,
  link_cabin_lights = 64,   // the cockpit lamp switch
  link_nav_lights = 65,     // the sector lamps
  link_anchor_lights = 66,  // the all-round lamps
  link_flight_mode = 67,    // quad rotor: 0 acro, 1 angle, 3 GPS
  link_azimuth_1 = 68,
  link_azimuth_2 = 69,
};
static_assert(link_azimuth_2 == vehicle_link_count - 1);

// The type behind a slot: u8 flags (0 or 1), 32-bit integers, floats, or zero-terminated text.
enum class instrument_value : std::uint8_t { u8, i32, f32, text };

constexpr instrument_value instrument_slot_type(int slot) {
  switch (slot) {
    case link_autopilot_on:
    case link_cockpit_light:
    case link_engine_on:
    case link_stall:
    case link_brakes_held:
    case link_gear_down:
    case link_hook_down:
    case link_reverse:
    case link_auto_sail_on:
    case link_docked:
    case link_cabin_lights:
    case link_nav_lights:
    case link_anchor_lights:
      return instrument_value::u8;
    case link_flaps:
    case link_spoilers:
    case link_next_waypoint:
    case link_horn_until:
    case link_flight_mode:
      return instrument_value::i32;
    case link_scenery_name:
    case link_vehicle_name:
      return instrument_value::text;
    default:
      return instrument_value::f32;
  }
}
static_assert(instrument_slot_type(link_flaps) == instrument_value::i32);
static_assert(instrument_slot_type(link_gear_down) == instrument_value::u8);
static_assert(instrument_slot_type(link_vehicle_name) == instrument_value::text);
static_assert(instrument_slot_type(link_heading) == instrument_value::f32);
