// Loading times of the default world's graphics folder: every image of it as a texture (the
// cube maps as cube textures), and the scene's shared start-up resources with their release.
// Runs headless on the software device in the generated world (build/world).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/d3d_app.h"
#include "platform/gfx/device.h"
#include "platform/os/messages.h"
#include "scene/scene_proxie.h"

namespace {

namespace fs = std::filesystem;
namespace gfx = platform::gfx;
namespace os = platform::os;

// The device on a hidden window, in the world folder, for the whole program.
bool open_world() {
  static const bool ready = [] {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    std::error_code error;
    fs::current_path(KS_WORLD_DIR, error);
    if (error || !os::init_windows()) return false;
    os::window_desc d;
    d.title = "texture bench";
    d.width = 320;
    d.height = 240;
    d.hidden_frame = true;
    os::window* w = os::create_window(d);
    gfx::present_parameters params;
    params.device_window = w;
    return w &&
           gfx::device::create(0, gfx::device_type::software, w, params, app.device) == os::s_ok;
  }();
  return ready;
}

// The graphics folder's image files as program paths.
std::vector<std::string> graphics_files() {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator("graphics", error)) {
    const std::string ext = entry.path().extension().string();
    if (ext == ".jpg" || ext == ".dds")
      names.push_back("graphics\\" + entry.path().filename().string());
  }
  return names;
}

void load_graphics_folder(benchmark::State& state) {
  if (!open_world()) {
    state.SkipWithError("no device or no world");
    return;
  }
  const std::vector<std::string> names = graphics_files();
  for (auto _ : state) {
    for (const std::string& name : names) {
      if (name.find("\\ref") != std::string::npos) {
        gfx::cube_texture* cube = nullptr;
        app.load_cube_texture(name.c_str(), &cube);
        gfx::release(cube);
      } else {
        gfx::texture* t = nullptr;
        app.load_texture(name.c_str(), &t, 0, false);
        app.release_texture(&t);
      }
    }
  }
  state.counters["files"] = static_cast<double>(names.size());
}
BENCHMARK(load_graphics_folder)->Unit(benchmark::kMillisecond);

void scene_start_up_textures(benchmark::State& state) {
  if (!open_world()) {
    state.SkipWithError("no device or no world");
    return;
  }
  auto proxie_copy = std::make_unique<scene_proxie>();
  for (auto _ : state) {
    proxie_copy->load_textures();
    proxie_copy->release();
  }
}
BENCHMARK(scene_start_up_textures)->Unit(benchmark::kMillisecond);

// A cached texture found again in the first slot: what a repeated load costs instead of a file.
void cached_hit(benchmark::State& state) {
  if (!open_world()) {
    state.SkipWithError("no device or no world");
    return;
  }
  gfx::texture* held = nullptr;
  app.load_texture("graphics\\waves031.jpg", &held, 0, true);
  for (auto _ : state) {
    gfx::texture* t = nullptr;
    app.load_texture("graphics\\waves031.jpg", &t, 0, true);
    app.release_texture(&t);
  }
  app.release_texture(&held);
}
BENCHMARK(cached_hit);

}  // namespace
