// Feeds arbitrary text to the readers of a cockpit panel's folders. The first byte chooses the
// file the rest becomes: a panel.cfg read and written back, then loaded with its instruments; a
// gauge's or a read-out's instrument.cfg loaded under a panel; or an effects.cfg.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "cockpit/panel.h"
#include "scene_graph/frame.h"

namespace {

namespace fs = std::filesystem;

// The working folder, made once and removed when the fuzzer ends, with a panel "fuzz" and two
// instruments whose files the runs replace.
struct scratch {
  scratch() {
    std::error_code ec;
    const fs::path base = fs::is_directory("/dev/shm", ec) ? "/dev/shm" : fs::temp_directory_path();
    std::string pattern = (base / "kestrune-fuzz-XXXXXX").string();
    if (mkdtemp(pattern.data())) path = pattern;
    for (const char* f : {"panels/fuzz", "panels/out", "instruments/speed", "instruments/dgspeed"})
      fs::create_directories(path / f);
    fs::current_path(path);
  }
  ~scratch() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  fs::path path;
};

void load_instrument(const char* name) {
  panel p;
  create_frame(nullptr, &p.root, "panel");
  panel_instrument in;
  std::snprintf(in.name, sizeof in.name, "%s", name);
  instrument_kind(in);
  in.load(p.root, &p);
  in.update_needles();
}

struct target {
  const char* file;
  void (*read)();
};
const target targets[] = {
    {"panels/fuzz/panel.cfg",
     [] {
       panel p;
       if (p.load_cfg("panels\\fuzz")) p.save("panels\\out");
       panel loaded;
       loaded.set_name("fuzz");
       loaded.load(nullptr);
       loaded.remove_instrument(0);
     }},
    {"instruments/speed/instrument.cfg", [] { load_instrument("speed"); }},
    {"instruments/dgspeed/instrument.cfg", [] { load_instrument("dgspeed"); }},
    {"panels/fuzz/effects.cfg",
     [] {
       panel p;
       create_frame(nullptr, &p.root, "panel");
       p.load_effects("panels\\fuzz");
     }},
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static scratch folder;
  if (size == 0) return 0;
  const target& t = targets[data[0] % std::size(targets)];
  const fs::path file = folder.path / t.file;
  if (std::FILE* f = std::fopen(file.c_str(), "wb")) {
    std::fwrite(data + 1, 1, size - 1, f);
    std::fclose(f);
  }
  t.read();
  std::error_code ec;
  fs::remove(file, ec);
  return 0;
}
