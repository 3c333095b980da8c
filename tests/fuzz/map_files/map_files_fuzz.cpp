// Feeds one text to both readers of a scenery's map files: its locations and its titles.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

#include "windows/situation_map.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static auto locations = std::make_unique<map_location[]>(map_entries);
  static auto titles = std::make_unique<map_title[]>(map_entries);
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (read_locations(text, locations.get()) > map_entries) __builtin_trap();
  const int n = read_titles(text, titles.get());
  if (n > map_entries) __builtin_trap();
  for (int i = 0; i < n; ++i)
    if (std::strlen(titles[i].text) >= map_title::text_size) __builtin_trap();
  return 0;
}
