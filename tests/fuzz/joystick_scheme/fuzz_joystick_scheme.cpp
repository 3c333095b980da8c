// Feeds arbitrary text to the joystick scheme reader. With no controller connected a scheme
// made for none fits, so its tables are read too.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "app/joystick_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  joysticks.apply_scheme(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
