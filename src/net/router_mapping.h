// Port forwarding on the home router: the session's `upnp` record finds the UPnP gateway, adds and
// removes the session port's mappings and lists what the router holds. Every call waits for the
// router on the main thread (seconds, as the Router Settings window tells the user). Mappings
// outlive the program; the Router Settings window removes them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/net/upnp.h"

inline constexpr const char* mapping_description = "Kestrune";

// A mapping as the router lists it, every field as text.
struct port_mapping {
  std::string external_address;
  std::string external_port;  // decimal
  std::string internal_port;  // decimal
  std::string protocol;       // "UDP" or "TCP"
  std::string internal_client;
  std::string enabled;  // "Yes" or "No"
  std::string description;
};

class upnp {
 public:
  static constexpr int search_time_ms = 2000;

  // Searches the network for the gateway; 1 when the search ran (the record is then ready, even
  // when no router answered), 0 when it could not. This machine's address is taken either way.
  int find_gateway();
  // The requests search for the gateway first while the record is not ready.
  // 1 when the router took the mapping of the external port (decimal text, 1..65535) to this
  // machine's internal port, else 0.
  int add_port_mapping(const char* external_port, const char* protocol, const char* internal_port,
                       const char* description);
  int remove_port_mapping(const char* external_port, const char* protocol);
  // The router's mappings into `mappings`; 1 when the listing ran (then `listed`), else 0.
  int list_port_mappings();

  std::uint32_t ready = 0;
  std::uint32_t listed = 0;
  std::string external_address;  // as the last listing that read a mapping reported it
  std::string internal_client;   // this machine, the internal client of new mappings
  std::vector<port_mapping> mappings;

  platform::net::upnp_gateway gateway;

 private:
  bool reach_gateway();
};
