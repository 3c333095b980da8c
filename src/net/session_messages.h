// The multiplayer session's messages as they travel between players: a 32-bit header (sender
// index << 16 | kind) and a payload whose size the kind fixes. Every record is little-endian
// with its fields back to back, so the layouts below are the wire format.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

#include "scene/route.h"

static_assert(std::endian::native == std::endian::little, "messages are copied as they travel");

namespace net_message_kind {
enum : int {
  chat = 10,
  position = 11,
  weather = 12,
  route = 13,
  vehicle_list = 14,
  new_vehicle = 15,
  remove_vehicle = 16,
  vehicle_state = 17,
  ping = 18,
  pong = 19,
  player_name = 20,
  player_joined = 21,
  player_left = 22,
  player_table = 23,
  host_leaves = 24,
};
inline constexpr int first = chat;
inline constexpr int last = host_leaves;
}  // namespace net_message_kind

// The destination that reaches every other player.
inline constexpr int all_players = 99;
inline constexpr int max_players = 24;
inline constexpr int max_listed_vehicles = 24;

constexpr std::uint32_t make_header(int kind, int sender = 0) {
  return static_cast<std::uint32_t>(sender) << 16 | static_cast<std::uint32_t>(kind & 0xFFFF);
}
constexpr int kind_of(std::uint32_t header) {
  return static_cast<int>(header & 0xFFFF);
}
constexpr int sender_of(std::uint32_t header) {
  return static_cast<int>(header >> 16);
}

// One entry of the player table, also sent whole in the player table message.
struct net_player {
  std::uint32_t address = 0;  // IPv4, network byte order: the first byte is the dotted form's first
  std::uint32_t port = 0;
  char name[24] = {};
};
static_assert(sizeof(net_player) == 32 && offsetof(net_player, name) == 8);

// The network id of a player's vehicles: address plus port as 32-bit numbers.
constexpr std::int32_t network_id(const net_player& p) {
  return static_cast<std::int32_t>(p.address + p.port);
}

// Kinds 18, 19 and 24.
struct header_message {
  std::uint32_t header = 0;
};
static_assert(sizeof(header_message) == 4);

// Kinds 10 (a chat line) and 20 (the sender's player name).
struct text_message {
  std::uint32_t header = 0;
  char text[128] = {};
};
static_assert(sizeof(text_message) == 132 && offsetof(text_message, text) == 4);

// Kind 11: the sender's camera, degrees east and north and metres above sea level.
struct position_message {
  std::uint32_t header = 0;
  float longitude = 0.0f;
  float latitude = 0.0f;
  float altitude = 0.0f;
};
static_assert(sizeof(position_message) == 16 && offsetof(position_message, altitude) == 12);

// Kind 12: the 37 weather values, in the order situations store them. A flag is a 32-bit slot
// read from its first byte.
struct weather_message {
  std::uint32_t header = 0;
  float hour = 0.0f;
  float day = 0.0f;
  float wind_dir = 0.0f;  // radians, where the wind blows toward
  float wind_speed = 0.0f;
  float fog_air = 0.0f;
  float fog_sea = 0.0f;
  float fog_max = 0.0f;
  float low_clouds = 0.0f;   // puff coverage 0..1
  float high_clouds = 0.0f;  // overcast 0..1
  std::int32_t volumetric = 0;
  float cloud_size = 0.0f;
  float cloud_suck = 0.0f;
  float fog_alt = 0.0f;
  float cloud_base = 0.0f;
  float cloud_high = 0.0f;
  float thermal_rd = 0.0f;
  float thermal_vy = 0.0f;
  std::int32_t thermal_num = 0;
  float buffet_cell_size = 0.0f;
  float buffet_scale_x = 0.0f;
  float buffet_scale_y = 0.0f;
  std::uint8_t use_buffet = 0;
  std::uint8_t unused_1[3] = {};
  float rain = 0.0f;
  float hail = 0.0f;
  float snow = 0.0f;
  std::uint8_t thunder = 0;
  std::uint8_t unused_2[3] = {};
  float k_fresn = 0.0f;
  float size_min = 0.0f;
  float k_bump = 0.0f;
  std::uint8_t use_waves = 0;
  std::uint8_t unused_3[3] = {};
  float sea_r = 0.0f;
  float sea_g = 0.0f;
  float sea_b = 0.0f;
  float wave_height = 0.0f;
  float tide_alt = 0.0f;
  float current_x = 0.0f;
  float current_z = 0.0f;
};
static_assert(sizeof(weather_message) == 152);
static_assert(offsetof(weather_message, volumetric) == 40);
static_assert(offsetof(weather_message, thermal_num) == 72);
static_assert(offsetof(weather_message, use_buffet) == 88);
static_assert(offsetof(weather_message, rain) == 92);
static_assert(offsetof(weather_message, thunder) == 104);
static_assert(offsetof(weather_message, use_waves) == 120);
static_assert(offsetof(weather_message, wave_height) == 136);
static_assert(offsetof(weather_message, current_z) == 148);

// Kind 13: the shared route, entries beyond its count as they stand.
struct route_message {
  std::uint32_t header = 0;
  ::route route;
};
static_assert(sizeof(route_message) == 776 && offsetof(route_message, route) == 4);

// Kind 14: the sender's vehicles in table order, each at its main frame's place.
struct vehicle_list_message {
  std::uint32_t header = 0;
  std::int32_t count = 0;
  char names[max_listed_vehicles][40] = {};
  float longitude[max_listed_vehicles] = {};
  float latitude[max_listed_vehicles] = {};
  float altitude[max_listed_vehicles] = {};
};
static_assert(sizeof(vehicle_list_message) == 1256);
static_assert(offsetof(vehicle_list_message, names) == 8);
static_assert(offsetof(vehicle_list_message, longitude) == 968);
static_assert(offsetof(vehicle_list_message, latitude) == 1064);
static_assert(offsetof(vehicle_list_message, altitude) == 1160);

// Kind 15: the vehicle the sender added last.
struct new_vehicle_message {
  std::uint32_t header = 0;
  char name[40] = {};
  float longitude = 0.0f;
  float latitude = 0.0f;
  float altitude = 0.0f;
};
static_assert(sizeof(new_vehicle_message) == 56 && offsetof(new_vehicle_message, longitude) == 44);

// Kind 16: a place in the vehicle table.
struct remove_vehicle_message {
  std::uint32_t header = 0;
  std::int32_t index = 0;
};
static_assert(sizeof(remove_vehicle_message) == 8);

// Kind 17: one replay frame of the sender's vehicle `index`, then eight zero bytes.
struct vehicle_state_message {
  std::uint32_t header = 0;
  std::int32_t index = 0;
  std::uint8_t frame[132] = {};
  std::uint8_t zero[8] = {};
};
static_assert(sizeof(vehicle_state_message) == 148);
static_assert(offsetof(vehicle_state_message, frame) == 8 &&
              offsetof(vehicle_state_message, zero) == 140);

// Kinds 21 (the newcomer, at the count before it joined) and 22 (the player who left).
struct player_event_message {
  std::uint32_t header = 0;
  std::uint32_t address = 0;
  std::uint32_t port = 0;
  std::int32_t index = 0;
};
static_assert(sizeof(player_event_message) == 16 && offsetof(player_event_message, index) == 12);

// Kind 23: the host's whole table, the newcomer its last used entry.
struct player_table_message {
  std::uint32_t header = 0;
  std::int32_t count = 0;
  net_player players[max_players] = {};
};
static_assert(sizeof(player_table_message) == 776 && offsetof(player_table_message, players) == 8);

// The size of a kind's message, header included; 0 for a kind outside 10..24.
std::size_t message_size(int kind);

// Whether a received message may be taken, before anything is copied: its length is its kind's
// size and its counts and indices fit the tables (`player_count` for a player who left); the
// position's numbers are finite and on the globe.
bool message_fits(int kind, const std::uint8_t* bytes, std::size_t length, int player_count);

// Ends every text of a taken message (the kind's record) within its field, so that each reads
// as a C string.
void terminate_texts(int kind, void* record);
