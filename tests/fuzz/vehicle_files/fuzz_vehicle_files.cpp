// Feeds arbitrary text to the readers of a vehicle folder. The first byte chooses the file the
// rest becomes; the vehicle then reads it (and writes back what it rewrites) in a temporary
// working folder of its own.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <new>
#include <string>

#include "scene_graph/frame.h"
#include "vehicles/crew_figure.h"
#include "vehicles/vehicle.h"

namespace {

namespace fs = std::filesystem;

// The working folder, made once and removed when the fuzzer ends; in memory where the system
// offers it, since the rewriters flush every file they replace to its disk.
struct scratch {
  scratch() {
    std::error_code ec;
    const fs::path base = fs::is_directory("/dev/shm", ec) ? "/dev/shm" : fs::temp_directory_path();
    std::string pattern = (base / "kestrune-fuzz-XXXXXX").string();
    if (mkdtemp(pattern.data())) path = pattern;
    fs::create_directories(path / "vehicles" / "fuzz");
    fs::current_path(path);
  }
  ~scratch() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  fs::path path;
};

using reader = void (*)(vehicle&);
struct target {
  const char* file;
  reader read;
};
const target targets[] = {
    {"vehicle.cfg", [](vehicle& v) { v.read_vehicle_cfg(); }},
    {"pilot0.cfg",
     [](vehicle&) {
       crew_figure figure;
       figure.read_cfg("vehicles\\fuzz\\pilot0.cfg");
     }},
    {"elements.cfg",
     [](vehicle& v) {
       v.read_elements_cfg();
       v.save_elements_cfg();
       v.selected_element = 1;
       v.remove_selected_element();
     }},
    {"components.cfg",
     [](vehicle& v) {
       v.read_components_cfg();
       v.save_components_cfg();
     }},
    {"cargo.cfg", [](vehicle& v) { v.read_cargo_cfg(); }},
    {"views.cfg",
     [](vehicle& v) {
       v.read_views_cfg();
       v.save_views_cfg();
     }},
    {"cables.cfg", [](vehicle& v) { v.read_cables_cfg(); }},
    {"smokes.cfg", [](vehicle& v) { v.read_smokes_cfg(); }},
    {"flames.cfg", [](vehicle& v) { v.read_flames_cfg(); }},
    {"lights.cfg",
     [](vehicle& v) {
       v.read_lights_cfg();
       v.read_trails_cfg();
     }},
    {"trails.cfg", [](vehicle& v) { v.read_trails_cfg(); }},
    {"effects.cfg", [](vehicle& v) { v.read_effects_cfg(); }},
    {"stores.cfg", [](vehicle& v) { v.read_stores_cfg(); }},
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static scratch folder;
  if (size == 0) return 0;
  const target& t = targets[data[0] % std::size(targets)];
  const fs::path file = folder.path / "vehicles" / "fuzz" / t.file;
  if (std::FILE* f = std::fopen(file.c_str(), "wb")) {
    std::fwrite(data + 1, 1, size - 1, f);
    std::fclose(f);
  }
  // One place for the record, made anew each run: mapping a fresh megabyte every run would cost
  // more than the reading.
  alignas(vehicle) static unsigned char storage[sizeof(vehicle)];
  vehicle* v = new (storage) vehicle;
  std::strcpy(v->name, "fuzz");
  v->type = data[0] / std::size(targets) % 15;
  create_frame(nullptr, &v->mass_frame, "mass_frame");
  create_frame(v->mass_frame, &v->body_frame, "body_frame");
  t.read(*v);
  v->~vehicle();
  std::error_code ec;
  fs::remove(file, ec);
  return 0;
}
