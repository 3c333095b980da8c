// Looks the weather keys up in arbitrary bytes as the service's answer is read: the text
// terminated after at most 8191 bytes, each value under 40 characters and terminated.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/os/numbers.h"
#include "scene/scene_proxie.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<char> text(8192, '\0');
  std::memcpy(text.data(), data, size < 8191 ? size : 8191);
  for (const char* key : {"\"temp\":", "\"visibility\":", "\"speed\":", "\"deg\":", "\"gust\":",
                          "\"all\":", "rain", "snow", "mist", "thunderstorm"}) {
    char value[40];
    if (!scene_proxie::find_json_value(key, value, text.data())) continue;
    if (strnlen(value, sizeof value) == sizeof value) std::abort();
    float number = 0.0f;
    platform::os::read_leading_float(value, number);
  }
  return 0;
}
