// UPnP over miniupnpc. Its records stay in this file; what the program gets is texts and numbers
// checked and cut to the sizes it keeps.
#include "platform/net/upnp.h"

#include <miniupnpc/miniupnpc.h>
#include <miniupnpc/upnpcommands.h>

#include <charconv>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace platform::net {

namespace {

constexpr std::size_t address_length = 15;
constexpr std::size_t description_length = 63;

// The host part of an http address ("http://host:port/path" gives "host").
std::string_view host_of(const char* url) {
  // A null address becomes an empty text, which has no "://" and so gives an empty host.
  std::string_view u = url ? url : "";
  const std::size_t scheme = u.find("://");
  if (scheme == std::string_view::npos) return {};
  u.remove_prefix(scheme + 3);
  const std::size_t end = u.find_first_of(":/?#");
  return end == std::string_view::npos ? u : u.substr(0, end);
}

// Reads at most length characters, so the text needs no terminating zero within that range.
std::string cut(const char* text, std::size_t length) {
  return std::string(text, strnlen(text, length));
}

// A port as the router wrote it: a decimal number 0..65535, nothing else.
bool read_port(const char* text, int& port) {
  const char* end = text + std::strlen(text);
  unsigned value = 0;
  const auto [stop, error] = std::from_chars(text, end, value);
  // The whole text must be consumed: "80 " stops before the end, "" and "-1" give an error, and
  // "70000" parses but is out of range. port is left untouched on failure.
  if (error != std::errc() || stop != end || text == end || value > 65535) return false;
  port = static_cast<int>(value);
  return true;
}

}  // namespace

// Owns the strings miniupnpc allocates inside urls. Starting them zeroed lets the destructor run
// even when the library filled nothing in.
struct upnp_gateway::igd {
  UPNPUrls urls = {};
  IGDdatas data = {};
  ~igd() { FreeUPNPUrls(&urls); }
};

// Defined here, where igd is a complete type, because unique_ptr needs that to delete it.
upnp_gateway::upnp_gateway() = default;
upnp_gateway::~upnp_gateway() = default;

void upnp_gateway::forget() {
  igd_.reset();
  lan_address_.clear();
}

bool upnp_gateway::found() const {
  return igd_ != nullptr;
}

bool upnp_gateway::discover(int wait_ms) {
  forget();
  int error = 0;
  UPNPDev* devices = upnpDiscoverDevice(gateway_type, wait_ms, nullptr, nullptr, 0, 0, 2, &error);
  // No device list has two meanings: a search that ran without answers gives true, and a search
  // that could not run gives false.
  if (!devices) return error == UPNPDISCOVER_SUCCESS;
  // Takes the first device whose description is accepted. The list is freed after the loop because
  // descURL points into it.
  for (const UPNPDev* d = devices; d && !found(); d = d->pNext) use_description(d->descURL);
  freeUPNPDevlist(devices);
  return true;
}

bool upnp_gateway::use_description(const char* url) {
  forget();
  if (!url || std::strncmp(url, "http://", 7) != 0) return false;
  auto g = std::make_unique<igd>();
  char lan[64] = {};
  // Nonzero means success. g stays local until the checks below pass, so a rejected gateway is
  // freed on return and igd_ remains null.
  if (!UPNP_GetIGDFromUrl(url, &g->urls, &g->data, lan, sizeof lan)) return false;
  // Control requests go only where the description came from.
  const std::string_view host = host_of(url);
  // The host texts must match exactly, but ports are not compared. An empty host is refused
  // because two addresses without a readable host would otherwise compare equal.
  if (!g->urls.controlURL || !g->data.first.servicetype[0] || host.empty() ||
      host_of(g->urls.controlURL) != host)
    return false;
  igd_ = std::move(g);
  lan_address_ = cut(lan, address_length);
  return true;
}

bool upnp_gateway::add(int external_port, const char* protocol, int internal_port,
                       const char* client, const char* description) {
  if (!igd_) return false;
  const std::string external = std::to_string(external_port);
  const std::string internal = std::to_string(internal_port);
  // The null remote host admits any sender, and the lease "0" asks for a mapping without an expiry
  // time.
  return UPNP_AddPortMapping(igd_->urls.controlURL, igd_->data.first.servicetype, external.c_str(),
                             internal.c_str(), client, description, protocol, nullptr,
                             "0") == UPNPCOMMAND_SUCCESS;
}

bool upnp_gateway::remove(int external_port, const char* protocol) {
  if (!igd_) return false;
  const std::string external = std::to_string(external_port);
  return UPNP_DeletePortMapping(igd_->urls.controlURL, igd_->data.first.servicetype,
                                external.c_str(), protocol, nullptr) == UPNPCOMMAND_SUCCESS;
}

bool upnp_gateway::list(std::vector<router_mapping_entry>& out) {
  out.clear();
  if (!igd_) return false;
  // The router is asked by index from 0, with no count known beforehand. A failed request marks
  // the end of the list, so it ends the loop and the result is still true.
  for (int i = 0; i < most_mappings; ++i) {
    // Room beyond what the library says it writes into each.
    char index[16], external[16] = {}, client[32] = {}, internal[16] = {}, protocol[16] = {},
                    description[96] = {}, enabled[16] = {}, remote[80] = {}, lease[32] = {};
    std::snprintf(index, sizeof index, "%d", i);
    if (UPNP_GetGenericPortMappingEntry(igd_->urls.controlURL, igd_->data.first.servicetype, index,
                                        external, client, internal, protocol, description,
                                        enabled, remote, lease) != UPNPCOMMAND_SUCCESS)
      break;
    router_mapping_entry e;
    // An unreadable port ends the listing, but the entries already added to out are kept.
    if (!read_port(external, e.external_port) || !read_port(internal, e.internal_port)) break;
    e.remote_host = cut(remote, address_length);
    e.protocol = cut(protocol, 3);
    e.internal_client = cut(client, address_length);
    e.enabled = std::strcmp(enabled, "1") == 0;
    e.description = cut(description, description_length);
    out.push_back(std::move(e));
  }
  return true;
}

std::string upnp_gateway::external_address() {
  if (!igd_) return "";
  char address[40] = {};
  if (UPNP_GetExternalIPAddress(igd_->urls.controlURL, igd_->data.first.servicetype, address) !=
      UPNPCOMMAND_SUCCESS)
    return "";
  return cut(address, address_length);
}

}  // namespace platform::net
