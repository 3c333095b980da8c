// Strips arbitrary bytes as the news page: the text never grows and stays terminated within
// the 5000-byte box.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "scene/scene_proxie.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<char> text(5000, '\0');
  std::memcpy(text.data(), data, size < 4999 ? size : 4999);
  const std::size_t before = std::strlen(text.data());
  scene_proxie::strip_page_tags(text.data(), 25);
  if (std::strlen(text.data()) > before) std::abort();
  return 0;
}
