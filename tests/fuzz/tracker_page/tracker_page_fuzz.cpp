// Reads arbitrary bytes as a tracker's session page: at most 255 lines, each text, address and
// port terminated within its size.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "net/tracker.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto lines = read_session_page(std::string_view(reinterpret_cast<const char*>(data), size));
  if (lines.size() > static_cast<std::size_t>(most_session_lines)) std::abort();
  for (const session_line& s : lines)
    if (strnlen(s.text, sizeof s.text) == sizeof s.text ||
        strnlen(s.address, sizeof s.address) == sizeof s.address ||
        strnlen(s.port, sizeof s.port) == sizeof s.port)
      std::abort();
  return 0;
}
