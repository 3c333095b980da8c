// What the session tests share: a free UDP port on loopback, a raw ENet client that speaks the
// wire format by hand (an honest player or a hostile one), and bounded service loops that turn
// the session and the clients over until something holds.
#pragma once

#include <enet/enet.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "net/session.h"
#include "net/session_messages.h"
#include "support/free_port.h"

namespace net_test {

// A UDP port nothing on loopback uses at the moment, as decimal text.
inline std::string free_udp_port() { return std::to_string(test_support::free_udp_port()); }

// A message record's bytes with the header for `kind` (and sender bits) written in.
template <class Record>
std::vector<std::uint8_t> message(int kind, Record r, int sender = 0) {
  r.header = make_header(kind, sender);
  std::vector<std::uint8_t> bytes(sizeof r);
  std::memcpy(bytes.data(), &r, sizeof r);
  return bytes;
}
// `size` bytes of zero with the header for `kind`.
inline std::vector<std::uint8_t> sized(int kind, std::size_t size, int sender = 0) {
  std::vector<std::uint8_t> bytes(size, 0);
  const std::uint32_t header = make_header(kind, sender);
  std::memcpy(bytes.data(), &header, std::min(size, sizeof header));
  return bytes;
}

// One player's machine written by hand with ENet: it connects to the host at the port, sends
// what the test gives it and keeps every packet it receives.
class raw_client {
 public:
  explicit raw_client(const std::string& port) {
    host_ = enet_host_create(nullptr, 1, 2, 0, 0);
    ENetAddress a{};
    enet_address_set_host(&a, "127.0.0.1");
    a.port = static_cast<enet_uint16>(std::stoi(port));
    if (host_) peer_ = enet_host_connect(host_, &a, 2, 0);
  }
  ~raw_client() {
    if (host_) enet_host_destroy(host_);
  }
  raw_client(const raw_client&) = delete;
  raw_client& operator=(const raw_client&) = delete;

  // Takes what arrived, waiting up to `timeout_ms` for the first event.
  void pump(std::uint32_t timeout_ms = 0) {
    if (!host_) return;
    ENetEvent e;
    while (enet_host_service(host_, &e, timeout_ms) > 0) {
      timeout_ms = 0;
      if (e.type == ENET_EVENT_TYPE_CONNECT) connected = true;
      if (e.type == ENET_EVENT_TYPE_DISCONNECT) disconnected = true;
      if (e.type == ENET_EVENT_TYPE_RECEIVE) {
        received.emplace_back(e.packet->data, e.packet->data + e.packet->dataLength);
        enet_packet_destroy(e.packet);
      }
    }
  }
  void send(const std::vector<std::uint8_t>& bytes, bool reliable = true) {
    if (!peer_) return;
    ENetPacket* p = enet_packet_create(bytes.empty() ? nullptr : bytes.data(), bytes.size(),
                                       reliable ? ENET_PACKET_FLAG_RELIABLE : 0);
    if (enet_peer_send(peer_, 0, p) != 0) enet_packet_destroy(p);
    enet_host_flush(host_);
  }
  void leave() {
    if (peer_) enet_peer_disconnect(peer_, 0);
    enet_host_flush(host_);
  }

  // The received packets of a kind, and the sender index of each.
  std::vector<std::vector<std::uint8_t>> of_kind(int kind) const {
    std::vector<std::vector<std::uint8_t>> found;
    for (const auto& r : received) {
      std::uint32_t header = 0;
      if (r.size() >= 4) std::memcpy(&header, r.data(), 4);
      if (r.size() >= 4 && kind_of(header) == kind) found.push_back(r);
    }
    return found;
  }
  static int sender(const std::vector<std::uint8_t>& packet) {
    std::uint32_t header = 0;
    std::memcpy(&header, packet.data(), 4);
    return sender_of(header);
  }

  bool connected = false;
  bool disconnected = false;
  std::vector<std::vector<std::uint8_t>> received;

 private:
  ENetHost* host_ = nullptr;
  ENetPeer* peer_ = nullptr;
};

// Services the session and the clients, a millisecond's wait each round, until `done` holds;
// at most `rounds` rounds. True when it held.
inline bool turn_over(session& s, const std::vector<raw_client*>& clients,
                      const std::function<bool()>& done, int rounds = 3000) {
  for (int i = 0; i < rounds; ++i) {
    s.service();
    for (raw_client* c : clients) c->pump(1);
    if (done()) return true;
  }
  return false;
}

}  // namespace net_test
