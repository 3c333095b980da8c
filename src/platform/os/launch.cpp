// Opening files with the desktop's programs through posix_spawnp: the path goes to the opener
// as one argument, so no character in it can change what runs.
#include "platform/os/launch.h"

#include <spawn.h>
#include <strings.h>
#include <sys/wait.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "platform/os/files.h"

extern char** environ;

namespace platform::os {

namespace {

bool spawn_detached(const char* const* argv) {
  pid_t pid = 0;
  return posix_spawnp(&pid, argv[0], nullptr, nullptr, const_cast<char* const*>(argv), environ) ==
         0;
}

}  // namespace

program_starter start_detached = spawn_detached;

bool open_document(std::string_view path) {
  const std::string native = native_path(path);
  if (!path_exists(native)) return false;
  std::error_code error;
  const std::string absolute = std::filesystem::absolute(native, error).string();
  if (error) return false;
  const char* const argv[] = {"xdg-open", absolute.c_str(), nullptr};
  return start_detached(argv);
}

bool is_web_address(std::string_view url) {
  const auto starts = [url](std::string_view scheme) {
    return url.size() >= scheme.size() &&
           strncasecmp(url.data(), scheme.data(), scheme.size()) == 0;
  };
  return starts("http://") || starts("https://");
}

bool open_url(std::string_view url) {
  if (!is_web_address(url)) return false;
  const std::string address(url);
  const char* const argv[] = {"xdg-open", address.c_str(), nullptr};
  return start_detached(argv);
}

void reap_children() {
  while (waitpid(-1, nullptr, WNOHANG) > 0) {
  }
}

}  // namespace platform::os
