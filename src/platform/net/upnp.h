// A UPnP Internet gateway (a home router) over miniupnpc: found by a search of the local network
// or from its description's address, then asked to add, remove and list port mappings. Every
// call waits for the router's answer on the calling thread. Requests go only to the host that
// served the gateway's description: a control address elsewhere leaves no gateway.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace platform::net {

// One port mapping as the router reports it. Ports are decimal numbers without leading zeros;
// texts are cut (addresses to 15 characters, the description to 63).
struct router_mapping_entry {
  std::string remote_host;
  int external_port = 0;
  int internal_port = 0;
  std::string protocol;
  std::string internal_client;
  bool enabled = false;
  std::string description;
};

class upnp_gateway {
 public:
  static constexpr int most_mappings = 1024;
  static constexpr const char* gateway_type = "urn:schemas-upnp-org:device:InternetGatewayDevice:1";

  upnp_gateway();
  ~upnp_gateway();
  upnp_gateway(const upnp_gateway&) = delete;
  upnp_gateway& operator=(const upnp_gateway&) = delete;

  // Searches the network for a gateway, waiting `wait_ms` for answers. True when the search
  // ran, even when nothing answered (found() then stays false); false when it could not run.
  bool discover(int wait_ms);
  // The gateway whose description is at `url` (an http address), without a search.
  bool use_description(const char* url);
  bool found() const;
  // This machine's address on the interface that reached the gateway; empty without one.
  const std::string& lan_address() const { return lan_address_; }

  // True when the router took the request.
  bool add(int external_port, const char* protocol, int internal_port, const char* client,
           const char* description);
  bool remove(int external_port, const char* protocol);
  // The router's mappings in its order, stopping at the first it cannot report whole or with a
  // port that is not a number, and after most_mappings. False without a gateway.
  bool list(std::vector<router_mapping_entry>& out);
  // The router's external address ("" when it gives none).
  std::string external_address();

 private:
  struct igd;
  void forget();
  std::unique_ptr<igd> igd_;
  std::string lan_address_;
};

}  // namespace platform::net
