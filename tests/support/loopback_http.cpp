// The tests' web server: a process on 127.0.0.1 at a free port that answers scripted pages and
// records every request line. It reads its script from the file given first, prints
// "port <n>" once it listens, and appends each request line to the file given second before
// answering it. Script lines:
//   page <path> <status> <body file>   the answer for a request of that path (query ignored)
//   redirect <path> <location>         a 302 to the location
// Any other path gets a 404 page.
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "small_http_server.h"

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  std::map<std::string, small_http::reply> pages;
  std::ifstream script(argv[1]);
  std::string line;
  while (std::getline(script, line)) {
    std::istringstream words(line);
    std::string what, path;
    words >> what >> path;
    small_http::reply& r = pages[path];
    if (what == "page") {
      std::string file;
      words >> r.status >> file;
      std::ifstream body(file, std::ios::binary);
      r.body.assign(std::istreambuf_iterator<char>(body), {});
    } else if (what == "redirect") {
      r.status = 302;
      words >> r.location;
    }
  }
  const int s = small_http::listen_on_loopback(0);
  if (s < 0) return 1;
  std::printf("port %d\n", small_http::port_of(s));
  std::fflush(stdout);
  const std::string log = argv[2];
  small_http::serve(s, [&](const small_http::request& q) {
    {
      std::ofstream record(log, std::ios::app);
      record << q.line << "\n";
    }
    const auto found = pages.find(q.target.substr(0, q.target.find('?')));
    if (found != pages.end()) return found->second;
    small_http::reply missing;
    missing.status = 404;
    missing.body = "<html><body>Not Found</body></html>";
    return missing;
  });
}
