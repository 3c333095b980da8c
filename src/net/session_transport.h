// The session's transport: one UDP host with reliable and unreliable datagrams to its peers on
// channel 0. It stands in front of the ENet library, which only its source file includes.
#pragma once

#include <cstddef>
#include <cstdint>

// A connection to another machine; the transport owns it.
struct net_peer;

struct transport_event {
  enum kind_code { none, connect, disconnect, receive };
  kind_code kind = none;
  net_peer* peer = nullptr;
  std::uint32_t address = 0;  // the peer's IPv4 address, network byte order
  std::uint16_t port = 0;
  const std::uint8_t* data = nullptr;  // a received packet, until release
  std::size_t length = 0;
  void* packet = nullptr;
};

class session_transport {
 public:
  session_transport() = default;
  ~session_transport() { destroy(); }
  session_transport(const session_transport&) = delete;
  session_transport& operator=(const session_transport&) = delete;

  // The library's start and end around a session.
  static bool initialize();
  static void deinitialize();
  // The dotted form or a host name as an IPv4 address in network byte order.
  static bool resolve(const char* text, std::uint32_t& address);

  // A host accepting `peers` connections on every local address at the port, or a client's
  // host with one peer; two channels, no bandwidth limits. False when it cannot be made.
  bool create_host(std::uint16_t port, int peers);
  bool create_client();
  bool exists() const { return host_ != nullptr; }
  std::uint16_t bound_port() const;
  // Starts a connection (two channels, data 0); null when no peer is free.
  net_peer* connect(std::uint32_t address, std::uint16_t port);

  // One event, waiting up to `timeout_ms` for it; false when none came. A received packet
  // stays valid until `release`.
  bool service(transport_event& e, std::uint32_t timeout_ms);
  void release(transport_event& e);

  // One packet to each of the peers that is connected; a packet no peer took is freed.
  void send(net_peer* const* peers, int count, const void* data, std::size_t length, bool reliable);
  // Sends what is queued now.
  void flush();
  // Asks the peer to disconnect (an event follows), or drops it at once without one.
  void disconnect(net_peer* p);
  void disconnect_now(net_peer* p);
  // Forgets the peer without telling it.
  void reset(net_peer* p);
  // Whether any peer is still connecting, connected or disconnecting.
  bool any_peer_linked() const;
  // The host and its peers go.
  void destroy();

 private:
  void* host_ = nullptr;
};
