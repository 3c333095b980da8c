// Single HTTP GET requests over libcurl, made on the calling thread while it waits. Only http and
// https addresses are taken, redirects too (at most three); connecting may take 5 s and the whole
// request 10 s. The system's proxy settings apply as libcurl reads them.
#pragma once

#include <cstddef>

namespace platform::net {

enum class http_result {
  opened,   // the server answered (an error page counts); the body is in the buffer
  refused,  // the address is not http or https
  failed,   // no answer: no server, a time-out, a refused redirect
};

// Once at start-up, before any request and before other threads run.
void http_start();

// GETs `url` with the user agent and copies at most `size` bytes of the body into `buffer`,
// setting `size` to the count copied; a longer body is cut. `size` is 0 unless opened.
http_result http_get(const char* url, const char* agent, char* buffer, std::size_t& size);

}  // namespace platform::net
