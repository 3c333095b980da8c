// The bounded read of the sky's content files.
#include <algorithm>
#include <cstdio>

#include "environment/sky_local.h"
#include "platform/os/files.h"

namespace sky_text {

// Reads the named file in binary chunks of 4096 bytes into the cleared string, cutting the last
// chunk so the text stays within the limit. A failed open returns false, while a read error just
// ends the text early.
bool read_file(const char* name, std::string& out, std::size_t limit) {
  out.clear();
  std::FILE* f = platform::os::open_file(name, "rb");
  if (!f) return false;
  char buffer[4096];
  std::size_t n = 0;
  while (out.size() < limit && (n = std::fread(buffer, 1, sizeof buffer, f)) > 0) {
    out.append(buffer, std::min(n, limit - out.size()));
  }
  std::fclose(f);
  return true;
}

}  // namespace sky_text
