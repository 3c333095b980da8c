// Takes the README's picture of the program: the program runs headless on the software renderer
// in a copy of the default world, starts a situation through "Load Situation" and "Start >>",
// steps out of the cockpit with F5 as a user does, runs frames of its real loop with the vehicle
// flying and saves the last frame as a PNG. With --place it leaves the start screen through
// "Last Position" instead and puts the free camera at the place.
//
//   screenshot OUT.png [--size WxH] [--situation NAME] [--place LON,LAT,ALT] [--look YAW,PITCH]
//              [--frames N]
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/d3d_app.h"
#include "platform/gfx/device.h"
#include "platform/image/image.h"
#include "platform/os/keys.h"
#include "scene/scene.h"
#include "scene/scene_proxie.h"
#include "scene_graph/camera.h"
#include "support/program_harness.h"

namespace {

namespace img = platform::image;

struct options {
  std::string out;
  int width = 800, height = 600;
  std::string situation = "Traffic - coast";
  bool placed = false;
  // Over the coast's airfield, looking along the strip toward the hills and the town.
  double longitude = 147.575, latitude = 12.108;
  float altitude = 160.0f;
  float yaw = -1.4f, pitch = -0.12f;  // radians
  bool looked = false;
  int frames = 40;
};

bool parse(int argc, char** argv, options& o) {
  if (argc < 2) return false;
  o.out = argv[1];
  for (int i = 2; i + 1 < argc; i += 2) {
    const std::string a = argv[i];
    const char* v = argv[i + 1];
    bool ok = true;
    if (a == "--size") {
      ok = std::sscanf(v, "%dx%d", &o.width, &o.height) == 2;
    } else if (a == "--place") {
      ok = std::sscanf(v, "%lf,%lf,%f", &o.longitude, &o.latitude, &o.altitude) == 3;
      o.placed = true;
    } else if (a == "--situation") {
      o.situation = v;
    } else if (a == "--look") {
      ok = std::sscanf(v, "%f,%f", &o.yaw, &o.pitch) == 2;
      o.looked = true;
    } else if (a == "--frames") {
      o.frames = std::atoi(v);
    } else {
      ok = false;
    }
    if (!ok) return false;
  }
  return argc % 2 == 0 && o.width > 0 && o.height > 0 && o.frames > 0;
}

bool save_picture(const std::vector<std::uint32_t>& pixels, const std::string& path,
                  std::string& error) {
  const auto& p = app.device->parameters();
  img::image picture;
  if (pixels.empty() ||
      !img::create_image(picture, img::format::x8r8g8b8, img::image_type::texture,
                         p.back_buffer_width, p.back_buffer_height, 1, 1, error)) {
    if (error.empty()) error = "the back buffer cannot be read";
    return false;
  }
  img::encode_pixels(img::format::x8r8g8b8, pixels.data(), picture.surfaces[0].bytes.data(),
                     pixels.size());
  std::vector<std::uint8_t> file;
  return img::write_png(picture, file, error) && img::write_file(path, file, error);
}

}  // namespace

int main(int argc, char** argv) {
  options o;
  if (!parse(argc, argv, o)) {
    std::fprintf(stderr,
                 "usage: screenshot OUT.png [--size WxH] [--situation NAME]"
                 " [--place LON,LAT,ALT] [--look YAW,PITCH] [--frames N]\n");
    return 2;
  }
  // The program runs in a copy of the world: keep the path the caller meant.
  o.out = std::filesystem::absolute(o.out).string();
  test_support::program_harness program(test_support::default_world{});
  if (!program.started()) {
    std::fprintf(stderr, "screenshot: the program did not start\n");
    return 1;
  }
  program.size_client(o.width, o.height);
  if (o.placed) {
    program.click_last_position();
    if (app.start_screen) {
      std::fprintf(stderr, "screenshot: the start screen stayed\n");
      return 1;
    }
    proxie.set_position(o.longitude, o.latitude, o.altitude);
    world.mouse.yaw = o.yaw;
    world.mouse.pitch = o.pitch;
  } else {
    if (!program.start_situation(o.situation)) {
      std::fprintf(stderr, "screenshot: the situation \"%s\" did not start\n", o.situation.c_str());
      return 1;
    }
    // Out of the cockpit to the view that follows the vehicle (F5 twice), looking at it from
    // behind, a little to the side and above, as a user turns the view with the mouse.
    if (world.camera.parent) {
      program.key(platform::os::vk_f1 + 4);
      program.key(platform::os::vk_f1 + 4);
    }
    world.mouse.yaw = o.looked ? o.yaw : 0.5f;
    world.mouse.pitch = o.looked ? o.pitch : 0.3f;
  }
  for (int i = 0; i < o.frames; ++i) {
    if (!program.settle()) break;
  }
  std::string error;
  if (!save_picture(program.back_buffer_pixels(), o.out, error)) {
    std::fprintf(stderr, "screenshot: %s\n", error.c_str());
    return 1;
  }
  std::printf("screenshot: %s (%dx%d)\n", o.out.c_str(), o.width, o.height);
  return 0;
}
