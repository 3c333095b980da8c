// Feeds an object list to the land's reader as the objects.txt and auto_objects.txt of a
// scenery folder without a grid. It may include the small fixed lists "rel_a.txt" and
// "abs_a.txt" (include cycles are the unit tests' business: they multiply the reads).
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
  static const bool folder = [] {
    std::error_code error;
    std::filesystem::create_directories("scenery/f", error);
    world.land.init();
    return !error && os::replace_file("scenery\\f\\rel_a.txt", "house.x\t1\t2\t0\t0\t1\t1\t1\n") &&
           os::replace_file("scenery\\f\\abs_a.txt", "[Blink]\t1\t2\t0\t0\t255\t0\t0\n");
  }();
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (!folder) return 0;
  for (const char* name : {"scenery\\f\\objects.txt", "scenery\\f\\auto_objects.txt"}) {
    if (!os::replace_file(name, text)) return 0;
  }
  std::strcpy(proxie.scenery_name, "f");
  world.land.load_object_list("objects.txt", 0, 0.0f);
  world.land.load_object_list("auto_objects.txt", 0, 0.0f);
  world.land.clear_objects();
  return 0;
}
