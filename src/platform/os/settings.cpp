// Reading the registry stand-in: locating the user's settings file through the password
// database, checking that it is the user's own, and finding values in its key sections.
#include "platform/os/settings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <new>
#include <utility>

#include "platform/os/user.h"

namespace platform::os {

namespace {

constexpr std::size_t max_file_size = 64 * 1024;
constexpr std::size_t max_line_length = 1024;

std::string& overridden_path() {
  static std::string path;
  return path;
}

std::string_view trim(std::string_view s) {
  const std::size_t first = s.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

bool equal_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// The home folder of the user's entry in the password database.
bool home_folder(std::string& home) {
  user_entry user;
  if (!current_user(user) || user.home.empty() || user.home[0] != '/') return false;
  home = user.home;
  return true;
}

bool settings_path(std::string& path) {
  if (!overridden_path().empty()) {
    path = overridden_path();
    return true;
  }
  if (!home_folder(path)) return false;
  path += "/.config/kestrune/registry.txt";
  return true;
}

// The whole settings file, when it is a small regular file that only its user can change
// (opened without blocking, so a pipe in its place cannot stall the start-up).
bool read_settings_file(const std::string& path, std::string& text) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat st = {};
  const bool ok =
      fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && (st.st_uid == getuid() || st.st_uid == 0) &&
      (st.st_mode & (S_IWGRP | S_IWOTH)) == 0 && std::size_t(st.st_size) <= max_file_size;
  if (ok) {
    text.resize(std::size_t(st.st_size));
    std::size_t done = 0;
    while (done < text.size()) {
      const ssize_t got = read(fd, text.data() + done, text.size() - done);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;
      done += std::size_t(got);
    }
    text.resize(done);
  }
  ::close(fd);
  return ok;
}

}  // namespace

bool find_setting(std::string_view text, std::string_view key, std::string_view name,
                  std::string& value) {
  bool in_key = false;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (line.size() > max_line_length) continue;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    line = trim(line);
    if (line.empty() || line.front() == '#') continue;
    if (line.front() == '[') {
      in_key =
          line.back() == ']' && equal_ignoring_case(trim(line.substr(1, line.size() - 2)), key);
      continue;
    }
    const std::size_t equals = line.find('=');
    if (in_key && equals != std::string_view::npos &&
        equal_ignoring_case(trim(line.substr(0, equals)), name)) {
      value = trim(line.substr(equals + 1));
      return true;
    }
  }
  return false;
}

bool read_setting(std::string_view key, std::string_view name, std::string& value) {
  try {
    std::string path;
    std::string text;
    return settings_path(path) && read_settings_file(path, text) &&
           find_setting(text, key, name, value);
  } catch (const std::bad_alloc&) {
    return false;
  }
}

void set_settings_file(std::string path) {
  overridden_path() = std::move(path);
}

}  // namespace platform::os
