// Reads arbitrary bytes as the tracker list file: every entry stays terminated within its size.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "net/tracker.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto list = read_tracker_list(std::string_view(reinterpret_cast<const char*>(data), size));
  if (list.size() > static_cast<std::size_t>(most_trackers)) std::abort();
  for (const tracker_entry& t : list)
    if (strnlen(t.name, sizeof t.name) == sizeof t.name ||
        strnlen(t.address, sizeof t.address) == sizeof t.address)
      std::abort();
  return 0;
}
