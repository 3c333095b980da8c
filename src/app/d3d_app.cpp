// The application object: construction, the log, the result check and the file helpers.
#include "app/d3d_app.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "platform/gfx/device.h"
#include "platform/os/files.h"
#include "platform/os/format.h"
#include "platform/os/random.h"
#include "platform/os/replace_file.h"


struct d3d_app::log_state {
  std::mutex lock;
  std::string text;
};

d3d_app::d3d_app() : log_(new log_state) {}

d3d_app::~d3d_app() {
  // The objects built after this one (the GUI, the service object, the scene) are gone by now
  // and released what they made on the device; what is left is the cache and the device.
  release_all_textures();
  device.reset();
  write_log();
  delete log_;
  log_ = nullptr;
}

void d3d_app::log(const char* format, ...) {
  char line[log_line_size];
  std::va_list args;
  va_start(args, format);
  // The line and its newline fit the buffer with the terminator; longer lines are cut.
  std::size_t n = platform::os::format_text_v(line, sizeof line - 1, format, args);
  va_end(args);
  line[n++] = '\n';
  line[n] = '\0';
  std::lock_guard<std::mutex> guard(log_->lock);
  if (log_->text.size() + n < static_cast<std::size_t>(log_capacity)) log_->text.append(line, n);
}

void d3d_app::write_log() {
  if (!log_) return;
  std::lock_guard<std::mutex> guard(log_->lock);
  // Renamed into place: a run that ends half-way through the write keeps the last log whole.
  platform::os::replace_file("Logfile.txt", log_->text);
}

std::string d3d_app::log_text() const {
  std::lock_guard<std::mutex> guard(log_->lock);
  return log_->text;
}

void d3d_app::clear_log() {
  std::lock_guard<std::mutex> guard(log_->lock);
  log_->text.clear();
}

bool d3d_app::check(platform::os::hresult result, const char* file, int line) {
  if (result == platform::os::s_ok) return true;
  const char* slash = std::strrchr(file, '/');
  log("%s %s line %d", platform::os::result_name(result), slash ? slash + 1 : file, line);
  return false;
}

namespace {

// The position of the file name's last '.', or npos when the file name has none.
std::size_t extension_dot(const std::string& path) {
  const std::size_t dot = path.rfind('.');
  const std::size_t sep = path.find_last_of("\\/");
  if (dot == std::string::npos || (sep != std::string::npos && dot < sep)) {
    return std::string::npos;
  }
  return dot;
}

}  // namespace

bool d3d_app::file_exists(std::string& path, const char* alt1, const char* alt2) {
  if (platform::os::path_exists(path)) return true;
  for (const char* alt : {alt1, alt2}) {
    const std::size_t dot = extension_dot(path);
    if (!alt || dot == std::string::npos) continue;
    path.replace(dot, std::string::npos, alt);
    if (platform::os::path_exists(path)) return true;
  }
  return false;
}

bool d3d_app::find_in_dirs(std::string& name, const char* folder1, const char* folder2) {
  for (const char* folder : {folder1, folder2}) {
    if (!folder) continue;
    std::string candidate = std::string(folder) + "\\" + name;
    if (platform::os::path_exists(candidate)) {
      name = candidate;
      return true;
    }
  }
  return false;
}

bool d3d_app::is_directory(const std::string& path) { return platform::os::is_directory(path); }

bool d3d_app::pick_random_file(std::string& pattern, const char* excluded) {
  constexpr std::size_t max_names = 1024;
  constexpr std::size_t max_name_length = 127;
  std::vector<std::string> names;
  for (std::string& name : platform::os::find_entries(pattern, platform::os::entry_kind::files)) {
    if (names.size() == max_names) break;
    if (name.size() > max_name_length) continue;
    if (excluded && name.find(excluded) != std::string::npos) continue;
    names.push_back(std::move(name));
  }
  if (names.empty()) return false;
  const std::string& chosen = names[static_cast<std::size_t>(platform::os::random_int()) %
                                    names.size()];
  const std::size_t sep = pattern.find_last_of("\\/");
  pattern = (sep == std::string::npos ? std::string() : pattern.substr(0, sep + 1)) + chosen;
  return true;
}

void d3d_app::read_text_file(const char* path, char* buffer, int size) {
  if (size <= 0) return;
  std::memset(buffer, 0, static_cast<std::size_t>(size));
  std::FILE* f = platform::os::open_file(path, "rb");
  if (!f) return;
  int stored = 0;
  int column = 0;
  bool at_end = false;
  while (stored < size - 2) {
    const int c = std::fgetc(f);
    if (c == EOF) {
      at_end = true;
      break;
    }
    if (c == '\n' || c == '\r') {
      buffer[stored++] = static_cast<char>(c);
      column = 0;
    } else if (c == '\t') {
      if (column % 16 == 0) continue;  // a tab at a stop is dropped
      while (column % 16 != 0 && stored < size - 2) {
        buffer[stored++] = ' ';
        ++column;
      }
    } else {
      buffer[stored++] = static_cast<char>(c);
      ++column;
    }
  }
  std::fclose(f);
  // The reader stores the end-of-file mark as its last character and then overwrites the last
  // character with the terminator; a text cut at the size limit loses its last character.
  if (!at_end && stored > 0) buffer[stored - 1] = '\0';
}

int d3d_app::longest_line(const char* text, int n) {
  if (!text || n < 1) return 0;
  int longest = 0;
  int current = 0;
  for (int i = 0; i < n && text[i]; ++i) {
    if (text[i] == '\n') {
      current = 0;
    } else {
      longest = std::max(longest, ++current);
    }
  }
  return longest;
}
