// HTTP over libcurl: the body goes straight into the caller's buffer and the transfer stops when
// the buffer is full, so nothing beyond what the caller can hold is read.
#include "platform/net/http.h"

#include <curl/curl.h>

#include <cstring>

#include "platform/os/launch.h"

namespace platform::net {

namespace {

constexpr long connect_time_s = 5;
constexpr long request_time_s = 10;
constexpr long most_redirects = 3;

// Callers keep used at or below capacity, so the subtraction in take_body cannot wrap. full later
// tells a stop made here from other write errors.
struct body_sink {
  char* buffer;
  std::size_t capacity;
  std::size_t used = 0;
  bool full = false;
};

std::size_t take_body(char* data, std::size_t unit, std::size_t count, void* user) {
  auto& sink = *static_cast<body_sink*>(user);
  const std::size_t bytes = unit * count;
  const std::size_t room = sink.capacity - sink.used;
  const std::size_t taken = bytes < room ? bytes : room;
  if (taken) std::memcpy(sink.buffer + sink.used, data, taken);
  sink.used += taken;
  // With capacity 100 and 90 used, a block of 30 gives up 10 bytes and returns 10, which libcurl
  // reports as CURLE_WRITE_ERROR. A block of exactly 10 is returned whole, so the transfer still
  // ends normally if nothing follows.
  if (taken < bytes || sink.used == sink.capacity) {
    // The buffer is full: a short count ends the transfer.
    sink.full = true;
    return taken < bytes ? taken : bytes;
  }
  return bytes;
}

}  // namespace

void http_start() {
  curl_global_init(CURL_GLOBAL_DEFAULT);
}

http_result http_get(const char* url, const char* agent, char* buffer, std::size_t& size) {
  // size carries the capacity in and the count out. It is zeroed before the first check so that
  // the early returns leave 0.
  const std::size_t capacity = size;
  size = 0;
  if (!url || !os::is_web_address(url)) return http_result::refused;
  CURL* request = curl_easy_init();
  if (!request) return http_result::failed;
  body_sink sink{buffer, capacity};
  curl_easy_setopt(request, CURLOPT_URL, url);
  curl_easy_setopt(request, CURLOPT_USERAGENT, agent);
  curl_easy_setopt(request, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(request, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(request, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(request, CURLOPT_MAXREDIRS, most_redirects);
  curl_easy_setopt(request, CURLOPT_CONNECTTIMEOUT, connect_time_s);
  curl_easy_setopt(request, CURLOPT_TIMEOUT, request_time_s);
  // Keeps libcurl from using signals for its time-outs, which would affect the whole process.
  curl_easy_setopt(request, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(request, CURLOPT_WRITEFUNCTION, take_body);
  curl_easy_setopt(request, CURLOPT_WRITEDATA, &sink);
  const CURLcode code = curl_easy_perform(request);
  long status = 0;
  curl_easy_getinfo(request, CURLINFO_RESPONSE_CODE, &status);
  curl_easy_cleanup(request);
  // A write error counts as an answer when the sink caused it by being full; the cut body is then
  // kept.
  const bool answered = code == CURLE_OK || (code == CURLE_WRITE_ERROR && sink.full);
  if (!answered || status == 0) return http_result::failed;
  size = sink.used;
  return http_result::opened;
}

}  // namespace platform::net
