// Feeds a situation file to the positional reader, with a loader that takes the vehicles named
// "a" and "b" as a scene would take them from their folders; then writes the record read.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

#include "scene/situation_file.h"

namespace {

bool fixture_load(void*, situation_vehicle& block) {
  return std::strcmp(block.name, "a") == 0 || std::strcmp(block.name, "b") == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto s = std::make_unique<situation>();
  parse_situation(text, *s, fixture_load, nullptr);
  if (s->vehicle_count > situation::max_vehicles) __builtin_trap();
  (void)format_situation(*s);
  return 0;
}
