// The user's entry in the password database, with a buffer that grows until the entry fits.
#include "platform/os/user.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace platform::os {

bool current_user(user_entry& out) {
  const long hint = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(hint > 0 ? static_cast<std::size_t>(hint) : 16384);
  passwd entry = {};
  passwd* found = nullptr;
  int error = 0;
  while ((error = getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found)) == ERANGE &&
         buffer.size() < 1024 * 1024) {
    buffer.resize(buffer.size() * 2);
  }
  if (error != 0 || !found) return false;
  out.name = entry.pw_name ? entry.pw_name : "";
  out.home = entry.pw_dir ? entry.pw_dir : "";
  return true;
}

}  // namespace platform::os
