// Takes the README's picture of the program: the program runs headless on the software renderer
// in a copy of the default world, starts a situation through "Load Situation" and "Start >>",
// steps out of the cockpit with F5 as a user does, runs frames of its real loop with the vehicle
// flying and saves the last frame as a PNG. With --place it leaves the start screen through
// "Last Position" instead and puts the free camera at the place.
//
//   screenshot OUT.png [--size WxH] [--situation NAME] [--place LON,LAT,ALT] [--look YAW,PITCH]
//              [--frames N]
//   screenshot --gallery DIR      the README's gallery: seven views of the default world
//   screenshot --situations DIR   each shipped situation's picture, the view it starts in from
//                                 outside, 320 x 240 as the program saves one
//
// The last two start the program once and load one situation after another in it, as a user
// does from the menu.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/d3d_app.h"
#include "platform/gfx/device.h"
#include "platform/image/image.h"
#include "platform/os/files.h"
#include "platform/os/keys.h"
#include "scene/scene.h"
#include "scene/scene_proxie.h"
#include "scene_graph/camera.h"
#include "support/program_harness.h"
#include "vehicles/vehicle.h"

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
  const bool jpeg = path.size() > 4 && path.compare(path.size() - 4, 4, ".jpg") == 0;
  return (jpeg ? img::write_jpeg(picture, 85, file, error)
               : img::write_png(picture, file, error)) &&
         img::write_file(path, file, error);
}

// Out of the cockpit to the view that follows the vehicle (F5 twice), looking at it from
// behind, a little to the side and above, as a user turns the view with the mouse.
void outside_view(test_support::program_harness& program, float yaw, float pitch) {
  if (world.camera.parent) {
    program.key(platform::os::vk_f1 + 4);
    program.key(platform::os::vk_f1 + 4);
  }
  world.mouse.yaw = yaw;
  world.mouse.pitch = pitch;
}

void run_frames(test_support::program_harness& program, int frames) {
  for (int i = 0; i < frames; ++i) {
    if (!program.settle()) break;
  }
}

// Loads a shipped situation in the running program, as its menu's "Start >>" does.
void load(const std::string& name) {
  proxie.load_situation(("situations\\" + name + ".txt").c_str());
}

// The names of the shipped situations of the program's world, in order.
std::vector<std::string> shipped_situations(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder / "situations", error)) {
    const std::filesystem::path p = entry.path();
    if (p.extension() == ".txt" && p.stem().string().front() != '#')
      names.push_back(p.stem().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Each shipped situation's picture into `out`: the program's own thumbnail of the outside view
// a few seconds after the situation starts.
int situation_pictures(test_support::program_harness& program, const std::filesystem::path& out) {
  const auto started = std::chrono::steady_clock::now();
  const std::vector<std::string> names = shipped_situations(program.folder().path());
  if (names.empty() || !program.start_situation(names.front())) {
    std::fprintf(stderr, "screenshot: no situation started\n");
    return 1;
  }
  std::error_code error;
  std::filesystem::create_directories(out, error);
  for (const std::string& name : names) {
    load(name);
    // Looking up at the canopies and the envelope, level with the submarine under water.
    const auto starts = [&](const char* type) { return name.rfind(type, 0) == 0; };
    const float pitch = starts("Balloon") || starts("Para") ? -0.35f
                        : starts("Submarine")               ? 0.0f
                                                            : 0.25f;
    outside_view(program, 0.6f, pitch);
    run_frames(program, 12);
    platform::gfx::texture* picture = nullptr;
    const std::string own = "situations\\" + name + ".jpg";
    proxie.render_thumbnail(&picture, 320, 240);
    const bool saved = picture && app.save_texture(picture, own.c_str(), image_file::jpeg);
    if (picture) picture->release();
    const std::filesystem::path from = program.folder().path() / "situations" / (name + ".jpg");
    if (!saved ||
        !std::filesystem::copy_file(from, out / (name + ".jpg"),
                                    std::filesystem::copy_options::overwrite_existing, error)) {
      std::fprintf(stderr, "screenshot: the picture of \"%s\" was not saved\n", name.c_str());
      return 1;
    }
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  std::printf("screenshot: %zu situation pictures in %s (%.1f s)\n", names.size(),
              out.string().c_str(), seconds);
  return 0;
}

// One picture of the gallery: a situation, from outside (or the cockpit), after some frames; a
// vehicle that starts at rest may be lifted into the air first, or started elsewhere.
struct view {
  const char* file;
  const char* situation;
  bool outside = true;
  float yaw = 0.5f, pitch = 0.3f;
  float lift = 0.0f;  // metres to put the vehicle up in flight
  // Elsewhere than the situation starts: its longitude and latitude (0: where it starts).
  double east = 0.0, north = 0.0;
  float alt = 0.0f;
  int frames = 30;
};

// The situation's text with the value of the first row tagged `tag` replaced.
void retag(std::string& text, const std::string& tag, const std::string& value) {
  const std::size_t at = text.find("\t" + tag);
  if (at == std::string::npos) return;
  const std::size_t start = text.rfind('\n', at);
  const std::size_t from = start == std::string::npos ? 0 : start + 1;
  text.replace(from, at - from, value);
}

// The situation moved to another place, saved beside the shipped ones under its own name.
std::string moved(const std::filesystem::path& folder, const view& v) {
  std::string text;
  if (!platform::os::read_file(
          (folder / "situations" / (std::string(v.situation) + ".txt")).string(), text, 1 << 20)) {
    return v.situation;
  }
  const auto number = [](double x) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%f", x);
    return std::string(buf);
  };
  for (const char* tag : {"[camera_east]", "[east]"}) retag(text, tag, number(v.east));
  for (const char* tag : {"[camera_north]", "[north]"}) retag(text, tag, number(v.north));
  for (const char* tag : {"[camera_alt]", "[alt]"}) retag(text, tag, number(v.alt));
  const std::string name = std::string("# ") + v.file;
  std::string error;
  const std::filesystem::path path = folder / "situations" / (name + ".txt");
  if (!platform::image::write_file(
          path.string(), {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()},
          error)) {
    return v.situation;
  }
  return name;
}

int gallery(test_support::program_harness& program, const std::filesystem::path& out) {
  const view views[] = {
      {"cockpit.jpg", "Airplane - coast circuit", false, 0.0f, -0.05f},
      {"trainer.jpg", "Airplane - coast circuit", true, 0.7f, 0.15f, 250.0f, 0.0, 0.0, 0.0f, 6},
      {"helicopter.jpg", "Helicopter - coast", true, 0.5f, 0.2f, 25.0f, 147.65532, 12.09118, 2.3f},
      {"launch.jpg", "Boat - reef", true, 2.6f, 0.25f},
      {"jeep.jpg", "Car - coast road", true, 0.8f, 0.15f},
      {"glider.jpg", "Glider - ridge", true, 0.6f, 0.1f},
      {"submarine.jpg", "Submarine - reef", true, 0.9f, 0.0f},
  };
  if (!program.start_situation(views[0].situation)) {
    std::fprintf(stderr, "screenshot: no situation started\n");
    return 1;
  }
  std::error_code error;
  std::filesystem::create_directories(out, error);
  for (const view& v : views) {
    load(v.east != 0.0 ? moved(program.folder().path(), v) : v.situation);
    if (world.vehicle_count > 0 && world.vehicles[0] && world.vehicles[0]->mass_frame &&
        v.lift > 0.0f) {
      vehicle& craft = *world.vehicles[0];
      const platform::math::vector3 at = craft.mass_frame->local_position();
      craft.mass_frame->set_position(at.x, at.y + v.lift, at.z);
      craft.place(craft.heading, 0.0f, 0.0f, true);
    }
    if (v.outside) {
      outside_view(program, v.yaw, v.pitch);
    } else {
      world.mouse.yaw = v.yaw;
      world.mouse.pitch = v.pitch;
    }
    run_frames(program, v.frames);
    std::string error_text;
    const std::filesystem::path file = out / v.file;
    if (!save_picture(program.back_buffer_pixels(), file.string(), error_text)) {
      std::fprintf(stderr, "screenshot: %s: %s\n", file.string().c_str(), error_text.c_str());
      return 1;
    }
    std::printf("screenshot: %s\n", file.string().c_str());
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 &&
      (std::string(argv[1]) == "--gallery" || std::string(argv[1]) == "--situations")) {
    const std::filesystem::path out = std::filesystem::absolute(argv[2]);
    test_support::program_harness program(test_support::default_world{});
    if (!program.started()) {
      std::fprintf(stderr, "screenshot: the program did not start\n");
      return 1;
    }
    if (std::string(argv[1]) == "--gallery") {
      program.size_client(800, 500);
      return gallery(program, out);
    }
    program.size_client(640, 480);
    return situation_pictures(program, out);
  }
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
    outside_view(program, o.looked ? o.yaw : 0.5f, o.looked ? o.pitch : 0.3f);
  }
  run_frames(program, o.frames);
  std::string error;
  if (!save_picture(program.back_buffer_pixels(), o.out, error)) {
    std::fprintf(stderr, "screenshot: %s\n", error.c_str());
    return 1;
  }
  std::printf("screenshot: %s (%dx%d)\n", o.out.c_str(), o.width, o.height);
  return 0;
}
