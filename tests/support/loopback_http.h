// Starts the tests' web server (loopback_http.cpp) with pages set beforehand, and reads back
// the request lines it recorded. The server goes when the object does.
#pragma once

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/child_process.h"

namespace test_support {

class loopback_http {
 public:
  explicit loopback_http(std::filesystem::path folder) : folder_(std::move(folder)) {
    std::filesystem::create_directories(folder_);
  }
  loopback_http(const loopback_http&) = delete;
  loopback_http& operator=(const loopback_http&) = delete;

  void page(const std::string& path, const std::string& body, int status = 200) {
    const std::filesystem::path file = folder_ / ("body" + std::to_string(++bodies_));
    std::ofstream(file, std::ios::binary) << body;
    script_ += "page " + path + " " + std::to_string(status) + " " + file.string() + "\n";
  }
  void redirect(const std::string& path, const std::string& location) {
    script_ += "redirect " + path + " " + location + "\n";
  }

  // Starts the server; false when it did not come up.
  bool start() {
    const std::string script = (folder_ / "script").string();
    std::ofstream(script) << script_;
    log_ = (folder_ / "requests").string();
    std::ofstream(log_).flush();
    const std::string ready = server_.start({KS_LOOPBACK_HTTP, script, log_});
    return std::sscanf(ready.c_str(), "port %d", &port_) == 1;
  }

  // "http://127.0.0.1:<port>" followed by the path.
  std::string url(const std::string& path = "") const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }
  std::vector<std::string> requests() const {
    std::vector<std::string> lines;
    std::ifstream in(log_);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

 private:
  std::filesystem::path folder_;
  std::string script_;
  std::string log_;
  int bodies_ = 0;
  int port_ = 0;
  child_process server_;
};

}  // namespace test_support
