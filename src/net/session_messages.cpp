// The sizes of the session's messages and the checks a received one passes before it is copied.
#include "net/session_messages.h"

#include <cmath>
#include <cstring>

namespace {

namespace kind = net_message_kind;

// A number of the received bytes at its offset (the length is checked first).
template <class T>
T read_at(const std::uint8_t* bytes, std::size_t offset) {
  T value;
  // Copied bytewise because an offset in received bytes need not be aligned for T.
  std::memcpy(&value, bytes + offset, sizeof value);
  return value;
}
std::int32_t count_at(const std::uint8_t* bytes, std::size_t offset) {
  return read_at<std::int32_t>(bytes, offset);
}

bool within(std::int32_t value, std::int32_t low, std::int32_t high) {
  return value >= low && value <= high;
}

template <std::size_t n>
void terminate(char (&text)[n]) {
  // A text that fills its field loses its last character; a shorter one keeps all of its own.
  text[n - 1] = '\0';
}

}  // namespace

// Sizes are fixed, so a two-letter chat line still travels as 132 bytes. The 0 for an unknown kind
// makes message_fits() refuse it.
std::size_t message_size(int k) {
  switch (k) {
    case kind::chat:
    case kind::player_name:
      return sizeof(text_message);
    case kind::position:
      return sizeof(position_message);
    case kind::weather:
      return sizeof(weather_message);
    case kind::route:
      return sizeof(route_message);
    case kind::vehicle_list:
      return sizeof(vehicle_list_message);
    case kind::new_vehicle:
      return sizeof(new_vehicle_message);
    case kind::remove_vehicle:
      return sizeof(remove_vehicle_message);
    case kind::vehicle_state:
      return sizeof(vehicle_state_message);
    case kind::ping:
    case kind::pong:
    case kind::host_leaves:
      return sizeof(header_message);
    case kind::player_joined:
    case kind::player_left:
      return sizeof(player_event_message);
    case kind::player_table:
      return sizeof(player_table_message);
    default:
      return 0;
  }
}

bool message_fits(int k, const std::uint8_t* bytes, std::size_t length, int player_count) {
  const std::size_t size = message_size(k);
  // An exact match, not a minimum: the offsets read below then lie inside the bytes.
  if (size == 0 || length != size || !bytes) return false;
  switch (k) {
    case kind::position: {
      const float lon = read_at<float>(bytes, offsetof(position_message, longitude));
      const float lat = read_at<float>(bytes, offsetof(position_message, latitude));
      const float alt = read_at<float>(bytes, offsetof(position_message, altitude));
      // Longitudes counted -180..180 and 0..360 both pass, so 270 is taken and 361 refused.
      // Altitude has to be finite but has no range.
      return std::isfinite(lon) && std::isfinite(lat) && std::isfinite(alt) &&
             std::fabs(lat) <= 90.0f && std::fabs(lon) <= 360.0f;
    }
    case kind::route:
      // The count sits at the route's offset in the message plus its own offset within the route.
      return within(count_at(bytes, offsetof(route_message, route) + offsetof(::route, count)), 0,
                    ::route::capacity);
    case kind::vehicle_list:
      return within(count_at(bytes, offsetof(vehicle_list_message, count)), 0, max_listed_vehicles);
    case kind::player_table:
      return within(count_at(bytes, offsetof(player_table_message, count)), 0, max_players);
    case kind::player_joined:
      // Bounded by the table size rather than the current count, since a newcomer's place lies
      // past the entries the receiver already has.
      return within(count_at(bytes, offsetof(player_event_message, index)), 0, max_players - 1);
    case kind::player_left:
      // With an empty table the upper bound is -1, so every index is refused.
      return within(count_at(bytes, offsetof(player_event_message, index)), 0, player_count - 1);
    default:
      return true;
  }
}

void terminate_texts(int k, void* message) {
  switch (k) {
    case kind::chat:
    case kind::player_name:
      terminate(static_cast<text_message*>(message)->text);
      return;
    case kind::vehicle_list:
      // All 24 names are ended, those past the count too, since the whole record was copied.
      for (auto& name : static_cast<vehicle_list_message*>(message)->names) terminate(name);
      return;
    case kind::new_vehicle:
      terminate(static_cast<new_vehicle_message*>(message)->name);
      return;
    case kind::player_table:
      for (net_player& p : static_cast<player_table_message*>(message)->players) terminate(p.name);
      return;
    default:
      return;
  }
}
