// A session tracker on this machine for trying network play without a web server: on
// 127.0.0.1:8502 (or the port given) it takes the program's announcements
// "/sessions?Start&<name>&<scenery>&<port>" and "/sessions?End" and serves "/sessions" as a
// "<pre>" page of one line per announced host, ten tab-separated fields: a number, the date,
// "session", the UTC hour and minute of the announcement, the caller's address, "-", the scenery,
// the player's name and the port.
//
//   local_tracker [port]
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <string>
#include <vector>

#include "small_http_server.h"

namespace {

struct announced {
  std::string hour, minute, date, scenery, name, port;
};

std::string decoded(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      out += static_cast<char>(std::strtol(text.substr(i + 1, 2).c_str(), nullptr, 16));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// The values after the query's first '&', split at '&'.
std::vector<std::string> values_of(const std::string& query) {
  std::vector<std::string> values;
  std::size_t at = query.find('&');
  while (at != std::string::npos) {
    const std::size_t next = query.find('&', at + 1);
    values.push_back(decoded(query.substr(at + 1, next == std::string::npos ? next : next - at - 1)));
    at = next;
  }
  return values;
}

std::string two_digits(int value) {
  char text[8];
  std::snprintf(text, sizeof text, "%02d", value);
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  const int port = argc > 1 ? std::atoi(argv[1]) : 8502;
  const int s = small_http::listen_on_loopback(port);
  if (s < 0) {
    std::fprintf(stderr, "local_tracker: cannot listen on 127.0.0.1:%d\n", port);
    return 1;
  }
  std::printf("local_tracker: http://127.0.0.1:%d/sessions\n", small_http::port_of(s));
  std::fflush(stdout);
  std::map<std::string, announced> hosts;  // by the caller's address
  small_http::serve(s, [&](const small_http::request& r) {
    small_http::reply a;
    const std::size_t q = r.target.find('?');
    const std::string path = r.target.substr(0, q);
    const std::string query = q == std::string::npos ? "" : r.target.substr(q + 1);
    if (path != "/sessions") {
      a.status = 404;
      a.body = "<html><body>Not Found</body></html>";
      return a;
    }
    if (query.rfind("Start&", 0) == 0) {
      const std::vector<std::string> v = values_of(query);
      const std::time_t now = std::time(nullptr);
      std::tm utc = {};
      gmtime_r(&now, &utc);
      char date[16];
      std::strftime(date, sizeof date, "%Y-%m-%d", &utc);
      hosts[r.peer] = {two_digits(utc.tm_hour), two_digits(utc.tm_min), date,
                       v.size() > 1 ? v[1] : "", v.size() > 0 ? v[0] : "", v.size() > 2 ? v[2] : ""};
      a.body = "started";
    } else if (query == "End") {
      hosts.erase(r.peer);
      a.body = "ended";
    } else {
      a.body = "<html><body><pre>\n";
      int n = 0;
      for (const auto& [address, h] : hosts)
        a.body += std::to_string(++n) + "\t" + h.date + "\tsession\t" + h.hour + "\t" + h.minute +
                  "\t" + address + "\t-\t" + h.scenery + "\t" + h.name + "\t" + h.port + "\n";
      a.body += "</pre></body></html>\n";
    }
    return a;
  });
}
