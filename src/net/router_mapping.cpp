// The session's router record over the platform's UPnP gateway.
#include "net/router_mapping.h"

#include "net/session_transport.h"
#include "platform/net/machine.h"

// Finds the router once and then passes port requests on to it. Add, remove and list go through
// reach_gateway(), which calls find_gateway() while `ready` is 0; the address chosen there becomes
// the internal client of new mappings. Ports arrive as text and are parsed before the router is
// approached.
int upnp::find_gateway() {
  if (!gateway.discover(search_time_ms)) return 0;
  internal_client =
      gateway.found() ? gateway.lan_address() : platform::net::local_ipv4_address();
  ready = 1;
  return 1;
}

bool upnp::reach_gateway() {
  // `ready` is set even when the search met no router, so a later request fails at found() without
  // spending search_time_ms again.
  if (!ready) find_gateway();
  return gateway.found();
}

int upnp::add_port_mapping(const char* external_port, const char* protocol,
                           const char* internal_port, const char* description) {
  std::uint16_t external = 0, internal = 0;
  if (!session_transport::parse_port(external_port, external) ||
      !session_transport::parse_port(internal_port, internal))
    return 0;
  if (!reach_gateway()) return 0;
  return gateway.add(external, protocol, internal, internal_client.c_str(), description) ? 1 : 0;
}

int upnp::remove_port_mapping(const char* external_port, const char* protocol) {
  std::uint16_t external = 0;
  if (!session_transport::parse_port(external_port, external) || !reach_gateway()) return 0;
  return gateway.remove(external, protocol) ? 1 : 0;
}

int upnp::list_port_mappings() {
  std::vector<platform::net::router_mapping_entry> entries;
  if (!reach_gateway() || !gateway.list(entries)) return 0;
  // The old list goes once the router has answered; a failed listing leaves it standing.
  mappings.clear();
  // The entry itself names only a remote host: the router's external address is asked once.
  const std::string external = entries.empty() ? std::string() : gateway.external_address();
  for (const platform::net::router_mapping_entry& e : entries) {
    port_mapping& m = mappings.emplace_back();
    m.external_address = external;
    m.external_port = std::to_string(e.external_port);
    m.internal_port = std::to_string(e.internal_port);
    m.protocol = e.protocol;
    m.internal_client = e.internal_client;
    m.enabled = e.enabled ? "Yes" : "No";
    m.description = e.description;
    // Set inside the loop, so an empty listing keeps the address from before.
    external_address = external;
  }
  listed = 1;
  return 1;
}
