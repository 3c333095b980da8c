// Feeds arbitrary text to the reader of a blinker's ".def" file and checks what it gives the
// blinker: counts within their tables, finite numbers, a model name that fits.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "scenery/blinker.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  blink_definition def;
  read_blink_definition({reinterpret_cast<const char*>(data), size}, def);
  if (def.step_count > blink_definition::max_steps) std::abort();
  if (def.sectors < 0 || def.sectors > blink_definition::max_sectors) std::abort();
  for (int i = 1; i <= def.sectors; ++i) {
    if (!std::isfinite(def.bearing[i]) || !std::isfinite(def.red[i])) std::abort();
  }
  if (def.model.size() > blink_definition::max_model_name) std::abort();
  return 0;
}
