// renameat2 with RENAME_NOREPLACE behind rename_no_replace: the check for an existing name and
// the move are one step, so no file is ever replaced.
#include "platform/os/move_file.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/os/files.h"

namespace platform::os {

// Each function turns a program path into its native form, refuses an empty one and reports
// failure through its result alone. Here lstat looks at a link itself, so a link to a folder is a
// link; whatever is neither link nor folder counts as a file, and a failed lstat reads as missing.
entry_type entry_type_of(std::string_view path) {
  const std::string native = native_path(path);
  struct stat st {};
  if (native.empty() || ::lstat(native.c_str(), &st) != 0) return entry_type::missing;
  if (S_ISLNK(st.st_mode)) return entry_type::link;
  return S_ISDIR(st.st_mode) ? entry_type::folder : entry_type::file;
}

bool rename_no_replace(std::string_view from, std::string_view to) {
  const std::string source = native_path(from);
  const std::string target = native_path(to);
  if (source.empty() || target.empty()) return false;
  return ::renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0;
}

bool create_folder(std::string_view path) {
  const std::string native = native_path(path);
  if (native.empty()) return false;
  if (::mkdir(native.c_str(), 0777) == 0) return true;
  struct stat st {};
  // A folder that was already there counts as success, also through a link, while a file of that
  // name does not.
  return ::stat(native.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool remove_empty_folder(std::string_view path) {
  const std::string native = native_path(path);
  return !native.empty() && ::rmdir(native.c_str()) == 0;
}

}  // namespace platform::os
