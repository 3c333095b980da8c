// Feeds the bytes to the automatic-object generator as the tile list of a scenery's one
// terrain texture on a small grid of that texture, and reads the list it writes.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string_view>

#include "platform/os/replace_file.h"
#include "scene/scene.h"
#include "scene/scene_proxie.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace os = platform::os;
  static std::uint8_t map[72 * 72] = {};
  static const bool folder = [] {
    std::error_code error;
    std::filesystem::create_directories("scenery/f", error);
    world.land.init();
    return !error;
  }();
  if (!folder) return 0;
  land& l = world.land;
  std::strcpy(proxie.scenery_name, "f");
  l.texture_count = 1;
  std::strcpy(l.texture_names[0], "g.jpg");
  l.rows = l.cols = 72;
  l.spacing = 10.0f;
  l.texture_map = map;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (os::replace_file("scenery\\f\\g.txt", text)) {
    l.generate_auto_objects("auto_objects.txt");
    l.load_object_list("auto_objects.txt", 0, 0.0f);
    l.clear_objects();
  }
  l.texture_map = nullptr;
  l.rows = l.cols = 0;
  return 0;
}
