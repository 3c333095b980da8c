// Run-time library loading over dlopen/dlsym, and the checks that decide whether a name or a
// file may be used as a library's location.
#include "platform/os/library.h"

#include <dlfcn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <memory>
#include <new>
#include <utility>

#include "platform/os/files.h"

namespace platform::os {

namespace {

// Decides whether a file qualifies as a library's location, and holds the loaded library.
// resolve_protected_file reduces a path to its real one and checks owner and mode of the file and
// of each folder above it; resolve_protected_file_in builds absolute paths from program paths,
// relies on that check and then tests that the result lies in the given folder. Both clear the
// output first and fill it only on success. library::open runs none of these checks, so a caller
// that needs them makes them first and passes on the resolved path.
bool owned_by_user_or_root(const struct stat& st) {
  return st.st_uid == getuid() || st.st_uid == 0;
}

bool writable_by_others(const struct stat& st) {
  return (st.st_mode & (S_IWGRP | S_IWOTH)) != 0;
}

}  // namespace

bool is_single_component(std::string_view name) {
  if (name.empty() || name.size() > 255 || name == "." || name == "..") return false;
  // The length is given because the set itself contains a zero byte, at which a plain string
  // literal would end.
  return name.find_first_of(std::string_view("/\\:\0", 4)) == std::string_view::npos;
}

bool resolve_protected_file(const std::string& path, std::string& resolved) {
  resolved.clear();
  if (path.empty() || path.front() != '/') return false;
  // realpath allocates its result with malloc, so it is released with free. It fails for a path
  // that doesn't exist.
  const std::unique_ptr<char, decltype(&free)> real(realpath(path.c_str(), nullptr), &free);
  if (!real) return false;
  try {
    std::string checked = real.get();
    struct stat st = {};
    if (stat(checked.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || !owned_by_user_or_root(st) ||
        writable_by_others(st)) {
      return false;
    }
    // Walk the folders from the file's own up to the root.
    std::string folder = checked;
    while (folder.size() > 1) {
      const std::size_t slash = folder.find_last_of('/');
      // Cuts one component a turn: "/opt/app/x.so" becomes "/opt/app", "/opt", then "/". Keeping
      // one character for the slash at position 0 lets the root be checked too before the loop
      // ends.
      folder.resize(slash == 0 ? 1 : slash);
      if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || !owned_by_user_or_root(st) ||
          (writable_by_others(st) && (st.st_mode & S_ISVTX) == 0)) {
        return false;
      }
    }
    resolved = std::move(checked);
    return true;
  } catch (const std::bad_alloc&) {
    resolved.clear();
    return false;
  }
}

bool resolve_protected_file_in(std::string_view folder, std::string_view file,
                               std::string& resolved) {
  resolved.clear();
  char working[PATH_MAX];
  if (!::getcwd(working, sizeof working)) return false;
  try {
    const std::unique_ptr<char, decltype(&free)> inside(
        realpath((std::string(working) + '/' + native_path(folder)).c_str(), nullptr), &free);
    std::string candidate;
    if (!inside ||
        !resolve_protected_file(std::string(working) + '/' + native_path(file), candidate)) {
      return false;
    }
    // The closing slash makes the match end at a whole component: without it "/w/animals2/x.so"
    // would pass as inside "/w/animals".
    const std::string prefix = std::string(inside.get()) + '/';
    if (candidate.compare(0, prefix.size(), prefix) != 0) return false;
    resolved = std::move(candidate);
    return true;
  } catch (const std::bad_alloc&) {
    resolved.clear();
    return false;
  }
}

// The source is left with a null handle, so only one object closes the library.
library::library(library&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}

library& library::operator=(library&& other) noexcept {
  if (this != &other) {
    close();
    handle_ = std::exchange(other.handle_, nullptr);
  }
  return *this;
}

library::~library() {
  close();
}

bool library::open(const std::string& path) {
  // Comes before any check, so the library held before is gone even when the new one fails to
  // load.
  close();
  if (path.empty()) return false;
  try {
    const std::string explicit_path = path.find('/') == std::string::npos ? "./" + path : path;
    handle_ = dlopen(explicit_path.c_str(), RTLD_NOW | RTLD_LOCAL);
  } catch (const std::bad_alloc&) {
    handle_ = nullptr;
  }
  return handle_ != nullptr;
}

// May be repeated, as the handle is null afterwards. Addresses obtained through symbol or bind
// must not be used after it.
void library::close() {
  if (handle_) dlclose(handle_);
  handle_ = nullptr;
}

void* library::symbol(const char* name) const {
  return handle_ ? dlsym(handle_, name) : nullptr;
}

}  // namespace platform::os
