// A tiny HTTP/1.0-style server for loopback use: one connection at a time, the request line and
// headers read (bounded), one answer written, the connection closed. The local tracker and the
// tests' scripted server are built on it.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

namespace small_http {

struct request {
  std::string line;    // "GET /path?query HTTP/1.1"
  std::string target;  // "/path?query"
  std::string head;    // the header lines
  std::string body;    // as long as its Content-Length says, at most 1 MiB
  std::string peer;    // the caller's address, dotted
  std::string local;   // the address it reached, dotted
};

struct reply {
  int status = 200;
  std::string body;
  std::string location;  // a redirect's target
  std::string type = "text/html";
};

// A listening socket on the address (dotted, "0.0.0.0" for all) at the port (0: any free
// one); -1 on failure.
inline int listen_on(const char* address, int port) {
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  if (s < 0) return -1;
  const int yes = 1;
  ::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  ::inet_pton(AF_INET, address, &a.sin_addr);
  a.sin_port = htons(static_cast<std::uint16_t>(port));
  if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(s, 16) != 0) {
    ::close(s);
    return -1;
  }
  return s;
}

inline int listen_on_loopback(int port) {
  return listen_on("127.0.0.1", port);
}

inline int port_of(int s) {
  sockaddr_in a{};
  socklen_t size = sizeof a;
  ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &size);
  return ntohs(a.sin_port);
}

inline const char* reason(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 302:
      return "Found";
    case 404:
      return "Not Found";
    case 500:
      return "Internal Server Error";
    default:
      return "Status";
  }
}

inline void write_all(int c, const std::string& data) {
  std::size_t sent = 0;
  while (sent < data.size()) {
    const ssize_t n = ::send(c, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return;
    sent += static_cast<std::size_t>(n);
  }
}

// Answers connections for ever.
inline void serve(int s, const std::function<reply(const request&)>& answer) {
  constexpr std::size_t most_header_bytes = 16384;
  constexpr std::size_t most_body_bytes = 1 << 20;
  while (true) {
    sockaddr_in from{};
    socklen_t size = sizeof from;
    const int c = ::accept(s, reinterpret_cast<sockaddr*>(&from), &size);
    if (c < 0) continue;
    std::string head;
    char chunk[1024];
    while (head.find("\r\n\r\n") == std::string::npos && head.size() < most_header_bytes) {
      const ssize_t n = ::recv(c, chunk, sizeof chunk, 0);
      if (n <= 0) break;
      head.append(chunk, static_cast<std::size_t>(n));
    }
    request r;
    const std::size_t end = head.find("\r\n\r\n");
    if (end != std::string::npos) {
      r.body = head.substr(end + 4);
      head.resize(end + 2);
    }
    std::size_t length = 0;
    for (const char* name : {"Content-Length:", "content-length:", "CONTENT-LENGTH:"})
      if (const std::size_t at = head.find(name); at != std::string::npos)
        length = std::strtoul(head.c_str() + at + std::strlen(name), nullptr, 10);
    while (r.body.size() < length && r.body.size() < most_body_bytes) {
      const ssize_t n = ::recv(c, chunk, sizeof chunk, 0);
      if (n <= 0) break;
      r.body.append(chunk, static_cast<std::size_t>(n));
    }
    r.head = head;
    r.line = head.substr(0, head.find("\r\n"));
    const std::size_t first = r.line.find(' '), last = r.line.rfind(' ');
    if (first != std::string::npos && last > first) r.target = r.line.substr(first + 1, last - first - 1);
    char peer[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &from.sin_addr, peer, sizeof peer);
    r.peer = peer;
    sockaddr_in here{};
    socklen_t here_size = sizeof here;
    ::getsockname(c, reinterpret_cast<sockaddr*>(&here), &here_size);
    char local[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &here.sin_addr, local, sizeof local);
    r.local = local;
    const reply a = answer(r);
    std::string out = "HTTP/1.1 " + std::to_string(a.status) + " " + reason(a.status) + "\r\n";
    if (!a.location.empty()) out += "Location: " + a.location + "\r\n";
    out += "Content-Type: " + a.type + "\r\nContent-Length: " + std::to_string(a.body.size()) +
           "\r\nConnection: close\r\n\r\n";
    write_all(c, out);
    write_all(c, a.body);
    ::close(c);
  }
}

}  // namespace small_http
