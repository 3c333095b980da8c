// The 132-byte state of a vehicle at one moment: a replay file holds a run of them, the replay
// buffer keeps them every 200 ms, and the multiplayer session sends them as the vehicle state
// message. Little-endian, fields back to back.
#pragma once

#include <cstddef>
#include <cstdint>

struct replay_frame {
  std::int32_t time = 0;  // ms of the recording clock
  float heading = 0.0f;
  float pitch = 0.0f;
  float roll = 0.0f;
  float surface_angle[2] = {};  // control deflections, or the azimuth-thruster angles
  float velocity[3] = {};
  float position[3] = {};  // world position plus the origin offset
  float roll_input = 0.0f;
  float pitch_input = 0.0f;
  float yaw_input = 0.0f;
  float throttle = 0.0f;     // twin: the second throttle
  float pitch_lever = 0.0f;  // sails: the jib reef, minus 1 while the spinnaker is up
  float mixture = 0.0f;      // sails: the main sail reef
  float raw_g = 0.0f;
  float rotor = 0.0f;         // twin: the third throttle
  float rotor_torque = 0.0f;  // twin: the right engine rpm
  float rpm = 0.0f;           // twin: the left engine rpm
  float fuel = 0.0f;          // sails: the main sail
  float trim = 0.0f;          // sails: the jib
  float aim[2] = {};
  std::uint8_t engine_on = 0;
  std::uint8_t gear_down = 0;
  std::uint8_t hook_down = 0;
  std::uint8_t horn = 0;
  std::uint8_t cockpit_light = 0;
  std::uint8_t on_ground = 0;
  std::uint8_t in_water = 0;
  std::uint8_t stall = 0;
  std::uint8_t crashed = 0;
  std::uint8_t afterburner_on = 0;
  std::uint8_t store_fired = 0;
  std::uint8_t reserved = 0;
  std::int32_t flaps = 0;
  std::int32_t spoilers = 0;  // boat: the three light switches as bits 0, 1, 2
  std::int32_t next_waypoint = 0;
  std::int32_t station = 0;
};
static_assert(sizeof(replay_frame) == 132);
static_assert(offsetof(replay_frame, velocity) == 24);
static_assert(offsetof(replay_frame, position) == 36);
static_assert(offsetof(replay_frame, aim) == 96);
static_assert(offsetof(replay_frame, engine_on) == 104);
static_assert(offsetof(replay_frame, flaps) == 116);
static_assert(offsetof(replay_frame, station) == 128);

namespace replay_codec {

inline constexpr std::size_t frame_bytes = 132;

// The frame as its 132 little-endian bytes, whatever the host's byte order.
void encode(const replay_frame& frame, std::uint8_t* out);
// The frame from its 132 little-endian bytes.
replay_frame decode(const std::uint8_t* bytes);

// What a frame from a file or a peer may name on the vehicle it is applied to.
struct frame_limits {
  bool boat = false;  // the notch at offset 120 carries light switches
  int route_count = 0;
  int station_count = 0;
};

// Makes a received frame safe to apply: false (the frame refused) when any float is not
// finite; otherwise the notches, light bits, waypoint and station are brought into range.
bool check(replay_frame& frame, const frame_limits& limits);

}  // namespace replay_codec
