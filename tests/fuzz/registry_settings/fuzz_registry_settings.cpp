// Feeds arbitrary text to the user's settings-file look-up.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/os/settings.h"

// Looks up one fixed key and value name in the input; the result is dropped, so only a crash or
// sanitizer report fails a run.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string value;
  platform::os::find_setting(text, "Software\\NaturalPoint\\NATURALPOINT\\NPClient Location",
                             "Path", value);
  return 0;
}
