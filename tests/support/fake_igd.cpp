// A home router for the UPnP tests, run in its own network namespace (tests/support/netns-run):
// it answers the gateway search on 239.255.255.250:1900 with its description's address, serves
// the description and the SOAP actions of a WANIPConnection (status, external address, add,
// delete and list mappings), and appends each HTTP request it takes to a log file as
// "<address reached> <request line> <action>". It prints "ready" once both sockets listen.
//
//   fake_igd <log file> [mode ...]
//     many       3,000 mappings before any is added
//     padded     a first mapping whose external port reads "0099"
//     bad-port   a second mapping whose external port is "x"
//     long       a first mapping with 10 KB texts
//     foreign    the control address names 10.9.0.3 instead of 10.9.0.1
//     refuse     every AddPortMapping fails with error 718
//     silent     HTTP requests are taken but never answered
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "small_http_server.h"

namespace {

// The same address picks the interface for the group membership and goes into LOCATION, so the
// namespace must have it on an interface before this program starts.
constexpr const char* igd_address = "10.9.0.1";
constexpr const char* foreign_address = "10.9.0.3";
constexpr int http_port = 5431;
constexpr const char* service = "urn:schemas-upnp-org:service:WANIPConnection:1";

// Every field stays text, so a port such as "0099" or "x" is listed exactly as it was stored.
// Ports are also compared as text: "0099" and "99" are two different mappings.
struct mapping {
  std::string remote, external, protocol, internal, client, enabled, description;
};

// A mapping's position here is the index by which clients list it. main fills this and the modes
// before the search thread starts, and that thread uses neither.
std::vector<mapping> mappings;
std::set<std::string> modes;

bool mode(const char* m) {
  return modes.count(m) != 0;
}

// The search socket, in the group on the router's interface.
int search_socket() {
  const int s = ::socket(AF_INET, SOCK_DGRAM, 0);
  const int yes = 1;
  ::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  // Zeroing leaves sin_addr at INADDR_ANY. Bound to the router's own address instead, the socket
  // would not receive datagrams sent to the multicast group on Linux.
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(1900);
  ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
  // Naming the interface by its address keeps the routing table from choosing where the group is
  // joined.
  ip_mreq group{};
  ::inet_pton(AF_INET, "239.255.255.250", &group.imr_multiaddr);
  ::inet_pton(AF_INET, igd_address, &group.imr_interface);
  ::setsockopt(s, IPPROTO_IP, IP_ADD_MEMBERSHIP, &group, sizeof group);
  return s;
}

// Answers every search with the description's address.
void answer_searches(int s) {
  const std::string answer = std::string("HTTP/1.1 200 OK\r\nCACHE-CONTROL: max-age=120\r\n") +
                             "ST: urn:schemas-upnp-org:device:InternetGatewayDevice:1\r\n" +
                             "USN: uuid:fake-igd::urn:schemas-upnp-org:device:" +
                             "InternetGatewayDevice:1\r\nEXT:\r\nSERVER: Linux UPnP/1.0 fake/1\r\n" +
                             "LOCATION: http://" + igd_address + ":" + std::to_string(http_port) +
                             "/desc.xml\r\n\r\n";
  char packet[2048];
  while (true) {
    sockaddr_in from{};
    // recvfrom overwrites size with the sender's address length, so it is set afresh for each
    // packet.
    socklen_t size = sizeof from;
    const ssize_t n = ::recvfrom(s, packet, sizeof packet, 0, reinterpret_cast<sockaddr*>(&from), &size);
    // The n > 0 test comes first because a failed receive gives -1, which would become a huge
    // length. rfind with position 0 is a "starts with" test; the search target is not looked at,
    // so a search for another device type gets this answer too.
    if (n > 0 && std::string(packet, static_cast<std::size_t>(n)).rfind("M-SEARCH", 0) == 0)
      ::sendto(s, answer.data(), answer.size(), 0, reinterpret_cast<sockaddr*>(&from), size);
  }
}

std::string description() {
  // Only the control address changes in foreign mode; LOCATION still names igd_address, so the
  // description and its control URL then disagree about the host.
  const std::string control = std::string("http://") + (mode("foreign") ? foreign_address : igd_address) +
                              ":" + std::to_string(http_port) + "/ctl";
  return std::string("<?xml version=\"1.0\"?><root xmlns=\"urn:schemas-upnp-org:device-1-0\">") +
         "<specVersion><major>1</major><minor>0</minor></specVersion><device>" +
         "<deviceType>urn:schemas-upnp-org:device:InternetGatewayDevice:1</deviceType>" +
         "<friendlyName>Fake router</friendlyName><deviceList><device>" +
         "<deviceType>urn:schemas-upnp-org:device:WANDevice:1</deviceType><deviceList><device>" +
         "<deviceType>urn:schemas-upnp-org:device:WANConnectionDevice:1</deviceType>" +
         "<serviceList><service><serviceType>" + service + "</serviceType>" +
         "<serviceId>urn:upnp-org:serviceId:WANIPConn1</serviceId><controlURL>" + control +
         "</controlURL><eventSubURL>/evt</eventSubURL><SCPDURL>/scpd.xml</SCPDURL></service>" +
         "</serviceList></device></deviceList></device></deviceList></device></root>";
}

// The text of element `name` in the SOAP body.
std::string argument(const std::string& body, const std::string& name) {
  // Matches only a tag without attributes or prefix. A missing element and an empty one both give
  // "".
  const std::size_t open = body.find("<" + name + ">");
  if (open == std::string::npos) return "";
  // The 2 covers the angle brackets: with "<NewProtocol>" found at 40, the name's 11 letters put
  // the text at 53.
  const std::size_t start = open + name.size() + 2;
  return body.substr(start, body.find("</" + name + ">", start) - start);
}

std::string envelope(const std::string& action, const std::string& values) {
  return std::string("<?xml version=\"1.0\"?><s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\" ") +
         "s:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\"><s:Body><u:" + action +
         "Response xmlns:u=\"" + service + "\">" + values + "</u:" + action + "Response></s:Body></s:Envelope>";
}

// A SOAP fault travels with HTTP status 500; the UPnP error itself is the number in errorCode,
// which is what tells a client why the action failed.
small_http::reply fault(int code) {
  small_http::reply r;
  r.status = 500;
  r.type = "text/xml";
  r.body = std::string("<?xml version=\"1.0\"?><s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\">") +
           "<s:Body><s:Fault><faultcode>s:Client</faultcode><faultstring>UPnPError</faultstring>" +
           "<detail><UPnPError xmlns=\"urn:schemas-upnp-org:control-1-0\"><errorCode>" +
           std::to_string(code) + "</errorCode><errorDescription>refused</errorDescription>" +
           "</UPnPError></detail></s:Fault></s:Body></s:Envelope>";
  return r;
}

small_http::reply control(const std::string& action, const std::string& body) {
  small_http::reply r;
  r.type = "text/xml";
  if (action == "GetStatusInfo") {
    r.body = envelope(action, "<NewConnectionStatus>Connected</NewConnectionStatus>"
                              "<NewLastConnectionError>ERROR_NONE</NewLastConnectionError>"
                              "<NewUptime>100</NewUptime>");
  } else if (action == "GetExternalIPAddress") {
    r.body = envelope(action, "<NewExternalIPAddress>203.0.113.7</NewExternalIPAddress>");
  } else if (action == "AddPortMapping") {
    if (mode("refuse")) return fault(718);
    // The remote host is stored empty and the mapping enabled whatever the request says. The lease
    // is not read either; the listing reports 0 for it.
    const mapping m{"", argument(body, "NewExternalPort"), argument(body, "NewProtocol"),
                    argument(body, "NewInternalPort"), argument(body, "NewInternalClient"), "1",
                    argument(body, "NewPortMappingDescription")};
    // External port and protocol together are the key, so 7000 TCP and 7000 UDP coexist. A
    // repeated add overwrites in place and keeps its index.
    for (mapping& old : mappings)
      if (old.external == m.external && old.protocol == m.protocol) old = m;
    bool replaced = false;
    // An entry overwritten above now carries m's key, so finding that key means nothing needs
    // appending.
    for (const mapping& old : mappings) replaced |= old.external == m.external && old.protocol == m.protocol;
    if (!replaced) mappings.push_back(m);
    r.body = envelope(action, "");
  } else if (action == "DeletePortMapping") {
    const std::string external = argument(body, "NewExternalPort"), protocol = argument(body, "NewProtocol");
    for (std::size_t i = 0; i < mappings.size(); ++i)
      if (mappings[i].external == external && mappings[i].protocol == protocol) {
        // Erasing moves later mappings down one index, so a client deleting while it lists must
        // allow for the shift. The loop returns at once, and a second match would stay.
        mappings.erase(mappings.begin() + static_cast<long>(i));
        r.body = envelope(action, "");
        return r;
      }
    return fault(714);
  } else if (action == "GetGenericPortMappingEntry") {
    // A missing or non-numeric index reads as 0 and yields the first mapping.
    const std::size_t i = std::strtoul(argument(body, "NewPortMappingIndex").c_str(), nullptr, 10);
    // Clients count up from 0 until this error ends the list: with three mappings, 0 to 2 answer
    // and 3 gives 713.
    if (i >= mappings.size()) return fault(713);
    const mapping& m = mappings[i];
    r.body = envelope(action, "<NewRemoteHost>" + m.remote + "</NewRemoteHost><NewExternalPort>" +
                                  m.external + "</NewExternalPort><NewProtocol>" + m.protocol +
                                  "</NewProtocol><NewInternalPort>" + m.internal +
                                  "</NewInternalPort><NewInternalClient>" + m.client +
                                  "</NewInternalClient><NewEnabled>" + m.enabled +
                                  "</NewEnabled><NewPortMappingDescription>" + m.description +
                                  "</NewPortMappingDescription><NewLeaseDuration>0</NewLeaseDuration>");
  } else {
    return fault(401);
  }
  return r;
}

// The action named by the SOAPAction header ("urn:...#AddPortMapping").
std::string action_of(const std::string& head) {
  // Takes the first '#' anywhere in the request head. Without one, as in a plain fetch of the
  // description, the action is empty.
  const std::size_t hash = head.find('#');
  if (hash == std::string::npos) return "";
  // The closing quote ends the name, or the carriage return if the value is unquoted. With '#' at
  // 50 and the quote at 65, the 14 letters of "AddPortMapping" remain.
  const std::size_t end = head.find_first_of("\"\r", hash);
  return head.substr(hash + 1, end - hash - 1);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  // Must run before the mode tests below. An unknown word is stored without effect.
  for (int i = 2; i < argc; ++i) modes.insert(argv[i]);
  const std::string log = argv[1];
  const std::string ten_kb(10240, 'w');
  // Modes add up, and their mappings are listed in the order of these tests. This one takes
  // external ports 10000 to 12999.
  if (mode("many"))
    for (int i = 0; i < 3000; ++i)
      mappings.push_back({"", std::to_string(10000 + i), "UDP", std::to_string(10000 + i),
                          "10.9.0.2", "1", "many"});
  if (mode("padded")) mappings.push_back({"", "0099", "UDP", "0099", "10.9.0.2", "1", "padded"});
  if (mode("long")) mappings.push_back({ten_kb, "7000", "TCP", "7000", ten_kb, "1", ten_kb});
  // Used alone, this puts the unreadable port at index 1, between two well-formed mappings.
  if (mode("bad-port")) {
    mappings.push_back({"", "7001", "UDP", "7001", "10.9.0.2", "1", "first"});
    mappings.push_back({"", "x", "UDP", "7002", "10.9.0.2", "1", "second"});
    mappings.push_back({"", "7003", "UDP", "7003", "10.9.0.2", "1", "third"});
  }
  // Listening comes before the search thread, so the address in LOCATION already accepts
  // connections when a search is answered.
  const int s = small_http::listen_on("0.0.0.0", http_port);
  if (s < 0) return 1;
  // search_socket() runs on this thread before the new one starts, so the group is joined before
  // "ready" is printed. The thread is detached because its loop has no end.
  std::thread(answer_searches, search_socket()).detach();
  std::printf("ready\n");
  // Output to a pipe is buffered in blocks; without the flush a waiting parent would not see
  // "ready".
  std::fflush(stdout);
  small_http::serve(s, [&](const small_http::request& q) {
    const std::string action = action_of(q.head);
    {
      // The inner scope closes the file before any answer goes out, so a test holding its reply
      // can already read the line.
      std::ofstream record(log, std::ios::app);
      record << q.local << " " << q.line << " " << action << "\n";
    }
    // The request is already logged here. It is held for 60 seconds and then handled normally, so
    // a client meets silence only if its own timeout is shorter.
    if (mode("silent")) std::this_thread::sleep_for(std::chrono::seconds(60));
    small_http::reply r;
    if (q.target == "/desc.xml") {
      r.type = "text/xml";
      r.body = description();
      return r;
    }
    if (q.target == "/ctl") return control(action, q.body);
    // The event and SCPD addresses named in the description end here too.
    r.status = 404;
    return r;
  });
}
