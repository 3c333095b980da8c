// The session's transport over ENet: the only file of the program that includes the library.
#include "net/session_transport.h"

#include <enet/enet.h>

namespace {

ENetHost* host_of(void* h) {
  return static_cast<ENetHost*>(h);
}
// The header only declares net_peer, so a net_peer pointer is an ENetPeer pointer under another
// name. It may only be cast back here, never read through as its own type.
ENetPeer* enet(net_peer* p) {
  return reinterpret_cast<ENetPeer*>(p);
}
net_peer* ours(ENetPeer* p) {
  return reinterpret_cast<net_peer*>(p);
}

constexpr std::size_t channels = 2;

}  // namespace

bool session_transport::initialize() {
  return enet_initialize() == 0;
}

void session_transport::deinitialize() {
  enet_deinitialize();
}

// Name resolution may block while the system looks the name up. On a null or unresolvable text,
// address keeps its old value.
bool session_transport::resolve(const char* text, std::uint32_t& address) {
  ENetAddress a = {};
  if (!text || enet_address_set_host(&a, text) != 0) return false;
  address = a.host;
  return true;
}

// An earlier host is destroyed first, so every net_peer pointer taken from it is invalid after
// this call, even when the new host cannot be made. With port 0 the system picks a port, which
// bound_port then reports.
bool session_transport::create_host(std::uint16_t port, int peers) {
  destroy();
  ENetAddress a = {};
  a.host = ENET_HOST_ANY;
  a.port = port;
  host_ = enet_host_create(&a, static_cast<std::size_t>(peers), channels, 0, 0);
  return host_ != nullptr;
}

bool session_transport::create_client() {
  destroy();
  host_ = enet_host_create(nullptr, 1, channels, 0, 0);
  return host_ != nullptr;
}

std::uint16_t session_transport::bound_port() const {
  return host_ ? host_of(host_)->address.port : 0;
}

net_peer* session_transport::connect(std::uint32_t address, std::uint16_t port) {
  if (!host_) return nullptr;
  ENetAddress a = {};
  a.host = address;
  a.port = port;
  return ours(enet_host_connect(host_of(host_), &a, channels, 0));
}

// Clearing e first drops the pointer to a packet still in it, so release a received event before
// passing it in again. A timeout and a library error both return false.
bool session_transport::service(transport_event& e, std::uint32_t timeout_ms) {
  e = {};
  if (!host_) return false;
  ENetEvent event = {};
  if (enet_host_service(host_of(host_), &event, timeout_ms) <= 0) return false;
  e.peer = ours(event.peer);
  e.address = event.peer->address.host;
  e.port = event.peer->address.port;
  switch (event.type) {
    case ENET_EVENT_TYPE_CONNECT:
      e.kind = transport_event::connect;
      return true;
    case ENET_EVENT_TYPE_DISCONNECT:
      e.kind = transport_event::disconnect;
      return true;
    case ENET_EVENT_TYPE_RECEIVE:
      e.kind = transport_event::receive;
      // The caller now owns the packet, and data points into it, so both end together in release.
      e.packet = event.packet;
      e.data = event.packet->data;
      e.length = event.packet->dataLength;
      return true;
    default:
      return false;
  }
}

// Clearing the event afterwards makes a second release do nothing. Events without a packet may be
// passed too.
void session_transport::release(transport_event& e) {
  if (e.packet) enet_packet_destroy(static_cast<ENetPacket*>(e.packet));
  e = {};
}

void session_transport::send(net_peer* const* peers, int count, const void* data,
                             std::size_t length, bool reliable) {
  if (!host_) return;
  // The library copies data into the packet, so the caller's buffer is free again on return.
  ENetPacket* packet = enet_packet_create(data, length, reliable ? ENET_PACKET_FLAG_RELIABLE : 0);
  if (!packet) return;
  for (int i = 0; i < count; ++i) {
    ENetPeer* p = enet(peers[i]);
    if (p && p->state == ENET_PEER_STATE_CONNECTED) enet_peer_send(p, 0, packet);
  }
  // Each successful enet_peer_send adds a reference and the library frees the packet when the last
  // one goes. A count of 0 means no peer queued it, so it must be freed here.
  if (packet->referenceCount == 0) enet_packet_destroy(packet);
}

void session_transport::flush() {
  if (host_) enet_host_flush(host_of(host_));
}

// The request is only queued; it leaves with the next service or flush, and service later reports
// the disconnect event.
void session_transport::disconnect(net_peer* p) {
  if (p) enet_peer_disconnect(enet(p), 0);
}

void session_transport::disconnect_now(net_peer* p) {
  if (p) enet_peer_disconnect_now(enet(p), 0);
}

void session_transport::reset(net_peer* p) {
  if (p) enet_peer_reset(enet(p));
}

bool session_transport::any_peer_linked() const {
  if (!host_) return false;
  const ENetHost* h = host_of(host_);
  for (std::size_t i = 0; i < h->peerCount; ++i) {
    const ENetPeerState s = h->peers[i].state;
    // A zombie peer's link has already ended and only its event is left to deliver, so it does not
    // count as linked.
    if (s != ENET_PEER_STATE_DISCONNECTED && s != ENET_PEER_STATE_ZOMBIE) return true;
  }
  return false;
}

// Remote machines are not told, so disconnect the peers and flush first if they should know.
// Clearing host_ lets the create functions and the destructor call this at any time.
void session_transport::destroy() {
  if (host_) enet_host_destroy(host_of(host_));
  host_ = nullptr;
}
