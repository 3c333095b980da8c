// Feeds an animal.cfg to the animal's reader; the values it keeps never break the animal's
// frame or its ranges.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "environment/animal.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  animal a;
  a.read_config(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!(a.scale > 0.0f) || !std::isfinite(a.scale) || a.rmin < 0.0f || a.rmax < 0.0f) {
    __builtin_trap();
  }
  return 0;
}
