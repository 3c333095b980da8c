// Feeds the same bytes to the land's place readers as a scenery's locations.txt, titles.txt
// and manifest.txt.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string_view>

#include "platform/os/replace_file.h"
#include "scene/scene.h"
#include "scene/scene_proxie.h"

// Replaces the three files on each run, because the loaders read from disk by scenery name, then
// loads them and looks one name up; the folder and the land are prepared only once.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace os = platform::os;
  static const bool folder = [] {
    std::error_code error;
    std::filesystem::create_directories("scenery/f", error);
    world.land.init();
    return !error;
  }();
  if (!folder) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (const char* name :
       {"scenery\\f\\locations.txt", "scenery\\f\\titles.txt", "scenery\\f\\manifest.txt"}) {
    if (!os::replace_file(name, text)) return 0;
  }
  std::strcpy(proxie.scenery_name, "f");
  // The land outlives a run, so places left from the previous input are cleared first; a failure
  // then depends less on earlier inputs.
  world.land.locations = {};
  world.land.titles = {};
  world.land.load_locations();
  world.land.load_manifest();
  world.land.find_manifest_name("crate.x");
  return 0;
}
