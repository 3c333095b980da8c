// Feeds packets to a fresh session's receive, as the host or as a client. The first byte is the
// role (bit 0: client). Then packets follow, each a byte naming the peer it comes from (0 to 3;
// 3 is a peer that never connected) and a little-endian u16 length. The session is never
// opened, so its answers and relays go nowhere. Kinds whose handling changes the scene's world
// (11 to 17) arrive while the program counts as minimised: the world is not loaded here, and
// the injected tests cover it; the reader's checks and the player table run for every kind.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "app/d3d_app.h"
#include "net/session.h"
#include "net/session_messages.h"

namespace {

net_peer* peer_at(int i) {
  return reinterpret_cast<net_peer*>(static_cast<std::uintptr_t>(0x1000 + 0x100 * i));
}

void connect(session& s, int i) {
  transport_event e;
  e.kind = transport_event::connect;
  e.peer = peer_at(i);
  e.address = 0x0100007Fu;
  e.port = 3000u + static_cast<std::uint16_t>(i);
  s.handle(e);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  auto s = std::make_unique<session>();
  const bool client = (data[0] & 1) != 0;
  s->is_host = client ? 0 : 1;
  connect(*s, 0);
  if (!client) {
    connect(*s, 1);
    connect(*s, 2);
  }
  std::size_t at = 1;
  std::vector<std::uint8_t> packet;
  while (at + 3 <= size) {
    const int from = data[at] & 3;
    const std::size_t length = data[at + 1] | static_cast<std::size_t>(data[at + 2]) << 8;
    at += 3;
    const std::size_t taken = length < size - at ? length : size - at;
    // A copy of exactly the packet's bytes, so that a read past its end is caught.
    packet.assign(data + at, data + at + taken);
    at += taken;
    std::uint32_t header = 0;
    if (taken >= 4) std::memcpy(&header, packet.data(), 4);
    const int k = kind_of(header);
    app.minimised = k >= net_message_kind::position && k <= net_message_kind::vehicle_state;
    transport_event e;
    e.kind = transport_event::receive;
    e.peer = peer_at(from);
    e.data = packet.empty() ? nullptr : packet.data();
    e.length = taken;
    s->handle(e);
    if (s->player_count() < 0 || s->player_count() > max_players) __builtin_trap();
    if (s->own_index() >= max_players) __builtin_trap();
    for (int i = 0; i < s->player_count(); ++i)
      if (std::strlen(s->player_name(i)) >= sizeof(net_player::name)) __builtin_trap();
    if (!client && s->player_count() != 3) __builtin_trap();  // only connections change it
  }
  app.minimised = 0;
  return 0;
}
