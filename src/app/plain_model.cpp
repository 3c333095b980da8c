// Models found as ".x" or ".xx" files and the plain copies that loaders reading files need.
// Each copy is a file of its own, so loads on several threads never share or reuse one.
#include <stdlib.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <new>
#include <system_error>

#include "app/d3d_app.h"
#include "app/scrambled_model.h"
#include "platform/os/files.h"

namespace {

bool is_scrambled(const std::string& path) {
  const std::size_t n = path.size();
  return n >= 3 && path[n - 3] == '.' &&
         std::tolower(static_cast<unsigned char>(path[n - 2])) == 'x' &&
         std::tolower(static_cast<unsigned char>(path[n - 1])) == 'x';
}

// Writes the bytes into a new file of its own in the temporary folder; its absolute path, or
// empty on failure (nothing is left behind).
std::string write_temporary_copy(const std::vector<std::uint8_t>& bytes) {
  std::error_code error;
  const std::filesystem::path folder = std::filesystem::temp_directory_path(error);
  if (error) return {};
  std::string path = (folder / "kestrune-model-XXXXXX").string();
  const int fd = mkstemp(path.data());  // created exclusively, mode 0600
  if (fd < 0) return {};
  std::size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + written, bytes.size() - written);
    if (n <= 0) break;
    written += static_cast<std::size_t>(n);
  }
  if (close(fd) != 0 || written != bytes.size()) {
    unlink(path.c_str());
    return {};
  }
  return path;
}

}  // namespace

bool read_model_bytes(const std::string& path, std::vector<std::uint8_t>& bytes) {
  bytes.clear();
  std::FILE* f = platform::os::open_file(path, "rb");
  if (!f) return false;
  bool ok = true;
  try {
    // Grows with what the file holds, never beyond the limit.
    constexpr std::size_t chunk = 64 * 1024;
    while (ok) {
      const std::size_t size = bytes.size();
      bytes.resize(size + chunk);
      const std::size_t n = std::fread(bytes.data() + size, 1, chunk, f);
      bytes.resize(size + n);
      if (n < chunk) {
        ok = !std::ferror(f);
        break;
      }
      ok = bytes.size() <= max_model_bytes;
    }
  } catch (const std::bad_alloc&) {
    ok = false;
  }
  std::fclose(f);
  if (!ok || bytes.size() > max_model_bytes) {
    bytes.clear();
    return false;
  }
  return true;
}

bool read_plain_model(std::string& path, std::vector<std::uint8_t>& plain) {
  plain.clear();
  if (!app.file_exists(path, ".xx")) return false;
  if (!read_model_bytes(path, plain)) return false;
  if (is_scrambled(path)) {
    try {
      plain = descramble_model(plain);
    } catch (const std::bad_alloc&) {
      plain.clear();
      return false;
    }
  }
  return true;
}

plain_model_file::~plain_model_file() {
  close();
}

void plain_model_file::close() {
  if (copy_) unlink(load_path_.c_str());
  copy_ = false;
  load_path_.clear();
  model_path_.clear();
}

bool plain_model_file::open(const std::string& model_path) {
  close();
  std::string path = model_path;
  if (!app.file_exists(path, ".xx")) return false;
  if (!is_scrambled(path)) {
    model_path_ = load_path_ = path;
    return true;
  }
  std::vector<std::uint8_t> plain;
  if (!read_plain_model(path, plain)) return false;
  std::string copy = write_temporary_copy(plain);
  if (copy.empty()) return false;
  model_path_ = path;
  load_path_ = std::move(copy);
  copy_ = true;
  return true;
}
