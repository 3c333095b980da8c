// The permission change and unlink behind delete_file.
#include "platform/os/delete_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/os/files.h"

namespace platform::os {

bool delete_file(std::string_view path) {
  const std::string target = native_path(path);
  struct stat st {};
  // lstat looks at a symbolic link itself, as unlink does, so a link to a folder can be removed.
  if (target.empty() || ::lstat(target.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
  // Limited to regular files because chmod would follow a link and change its target.
  if (S_ISREG(st.st_mode) && (st.st_mode & S_IWUSR) == 0) {
    ::chmod(target.c_str(), (st.st_mode & 07777) | S_IWUSR);
  }
  return ::unlink(target.c_str()) == 0;
}

}  // namespace platform::os
