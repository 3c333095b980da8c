// The meshes and parts of the default world's vehicles, written as text .x files from a small
// kit of boxes: each main mesh carries frames named after the part slots its vehicle moves; the
// trainer brings its simple, broken, lights, gear, canopy and engine meshes, the jeep its parts
// file with wheels, the catamaran its helm, rudders, propellers and first sail set. Also the
// shared rope texture the vehicles draw with.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "platform/image/image.h"
#include "world_steps.h"

namespace {

namespace fs = std::filesystem;
namespace img = platform::image;

struct vec {
  float x, y, z;
};

// A box as a .x Mesh object from lo to hi.
std::string box(const char* name, vec lo, vec hi) {
  char text[1024];
  std::snprintf(text, sizeof text,
                "Mesh %s {\r\n8;\r\n%g;%g;%g;, %g;%g;%g;, %g;%g;%g;, %g;%g;%g;,\r\n"
                "%g;%g;%g;, %g;%g;%g;, %g;%g;%g;, %g;%g;%g;;\r\n"
                "12;\r\n3;0,2,1;, 3;0,3,2;, 3;4,5,6;, 3;4,6,7;, 3;0,1,5;, 3;0,5,4;,\r\n"
                "3;3,7,6;, 3;3,6,2;, 3;0,4,7;, 3;0,7,3;, 3;1,2,6;, 3;1,6,5;;\r\n"
                "MeshMaterialList { 1; 12; 0,0,0,0,0,0,0,0,0,0,0,0;;\r\n"
                " Material { 0.7;0.7;0.72;1.0;; 10.0; 0.3;0.3;0.3;; 0.0;0.0;0.0;; } }\r\n}\r\n",
                name, lo.x, lo.y, lo.z, hi.x, lo.y, lo.z, hi.x, hi.y, lo.z, lo.x, hi.y, lo.z, lo.x,
                lo.y, hi.z, hi.x, lo.y, hi.z, hi.x, hi.y, hi.z, lo.x, hi.y, hi.z);
  return text;
}

// A frame at `at` holding a small cube: one named part.
std::string part(const std::string& name, vec at, float half = 0.1f) {
  char matrix[256];
  std::snprintf(matrix, sizeof matrix,
                " FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, %g,%g,%g,1;; }\r\n", at.x,
                at.y, at.z);
  return "Frame " + name + " {\r\n" + matrix +
         box((name + "_mesh").c_str(), {-half, -half, -half}, {half, half, half}) + "}\r\n";
}

const std::string header = "xof 0303txt 0032\r\n";

// A main mesh: the hull box, then the named parts spread along its length.
std::string main_mesh(vec lo, vec hi, const std::vector<std::string>& parts) {
  std::string x = header + box("hull", lo, hi);
  const float step = (hi.z - lo.z) / static_cast<float>(parts.size() + 1);
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const float side = (i % 2 == 0 ? lo.x : hi.x) * 0.5f;
    x += part(parts[i], {side, hi.y, lo.z + step * static_cast<float>(i + 1)});
  }
  return x;
}

bool write_text(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out << text;
  return static_cast<bool>(out);
}

bool write_picture(const fs::path& path, std::uint32_t w, std::uint32_t h, bool dds,
                   std::uint32_t (*pixel)(std::uint32_t x, std::uint32_t y)) {
  img::image picture;
  std::string error;
  if (!img::create_image(picture, img::format::a8r8g8b8, img::image_type::texture, w, h, 1, 1,
                         error)) {
    return false;
  }
  std::vector<std::uint32_t> pixels;
  for (std::uint32_t y = 0; y < h; ++y) {
    for (std::uint32_t x = 0; x < w; ++x) pixels.push_back(pixel(x, y));
  }
  img::encode_pixels(img::format::a8r8g8b8, pixels.data(), picture.surfaces[0].bytes.data(),
                     pixels.size());
  std::vector<std::uint8_t> bytes;
  fs::create_directories(path.parent_path());
  const bool encoded =
      dds ? img::write_dds(picture, bytes, error) : img::write_bmp(picture, bytes, error);
  if (!encoded || !img::write_file(path.string(), bytes, error)) {
    std::fprintf(stderr, "%s: %s\n", path.c_str(), error.c_str());
    return false;
  }
  return true;
}

// Twisted strands across the rope texture; the chain's links down its length.
std::uint32_t rope_pixel(std::uint32_t x, std::uint32_t y) {
  const std::uint32_t shade = (x + y) % 8 < 4 ? 0xA08050u : 0x705030u;
  return 0xFF000000u | shade;
}
std::uint32_t chain_pixel(std::uint32_t x, std::uint32_t y) {
  const bool link = (y % 16 < 2 || y % 16 > 13) || x < 2 || x > 13;
  return link ? 0xFF606060u : 0x00000000u;
}
const std::vector<std::string> airplane_parts = {
    "aileronl", "aileronr", "elevatorl", "elevatorr", "rudderl", "flapl",  "flapr",
    "stickl",   "thrott",   "pedall",    "pedalr",    "spropl",  "fpropl", "gearh",
    "flapsh",   "trimh",    "lightsl",   "lightsr"};
const std::vector<std::string> boat_parts = {"rudderl", "stwheel", "radarl", "spropl"};

struct vehicle_mesh {
  const char* folder;
  const char* file;
  vec lo, hi;
  std::vector<std::string> parts;
};

std::vector<vehicle_mesh> vehicle_meshes() {
  std::vector<std::string> jet = airplane_parts;
  jet.insert(jet.end(), {"flamel", "flamer"});
  std::vector<std::string> sub = boat_parts;
  sub.push_back("elevatorl");
  return {
      {"hang_glider", "vehicle.x", {-5, -0.2f, -1.5f}, {5, 0.3f, 1.5f}, {"flexwing"}},
      {"para_glider", "vehicle.x", {-0.4f, -1, -0.4f}, {0.4f, 0.6f, 0.4f}, {}},
      {"ultralight", "vehicle.x", {-4.5f, -0.8f, -2.5f}, {4.5f, 1, 2}, airplane_parts},
      {"glider", "vehicle.x", {-7.5f, -0.6f, -3.5f}, {7.5f, 0.8f, 3}, airplane_parts},
      {"trainer", "vehicle.x", {-5.5f, -0.9f, -4}, {5.5f, 1.2f, 3.5f}, airplane_parts},
      {"trike", "vehicle.x", {-5, -0.8f, -1.5f}, {5, 2, 1.5f}, {"flexwing"}},
      {"paraplane", "vehicle.x", {-0.6f, -0.8f, -0.8f}, {0.6f, 1, 0.8f}, {"parawing"}},
      {"autogyro", "vehicle.x", {-0.8f, -0.8f, -2.5f}, {0.8f, 1.6f, 1.5f},
       {"srotor", "frotor", "spropl"}},
      {"helicopter", "vehicle.x", {-1, -1, -5}, {1, 1.8f, 2.5f},
       {"srotor", "frotor", "strotor", "ftrotor", "collect"}},
      {"jeep", "vehicle.x", {-0.9f, 0, -2}, {0.9f, 1.6f, 2}, {}},
      {"launch", "boat.x", {-1.5f, -0.5f, -4}, {1.5f, 1.5f, 4}, boat_parts},
      {"submarine", "vehicle.x", {-1.5f, -1.5f, -10}, {1.5f, 2, 10}, sub},
      {"balloon", "vehicle.x", {-7, -1, -7}, {7, 18, 7}, {"flamem", "burnerh", "canopyh"}},
      {"quad", "vehicle.x", {-0.3f, -0.1f, -0.3f}, {0.3f, 0.1f, 0.3f},
       {"sprop1", "fprop1", "sprop2", "fprop2", "sprop3", "fprop3", "sprop4", "fprop4", "camera",
        "camerab"}},
      {"jet", "vehicle.x", {-5, -1, -7}, {5, 1.5f, 7}, jet},
      {"trainer_el", "vehicle.x", {-5.5f, -0.9f, -4}, {5.5f, 1.2f, 3.5f}, airplane_parts},
      {"catamaran", "vehicle.x", {-3, -0.4f, -5}, {3, 1.2f, 5}, boat_parts},
  };
}

// The trainer's extra meshes, the jeep's and the catamaran's part files.
std::vector<std::pair<std::string, std::string>> extra_files() {
  const std::string cube = header + box("part", {-0.2f, -0.2f, -0.2f}, {0.2f, 0.2f, 0.2f});
  const std::string wheel = header + box("tyre", {-0.35f, -0.35f, -0.12f}, {0.35f, 0.35f, 0.12f});
  std::vector<std::pair<std::string, std::string>> files = {
      {"trainer/simple.x", header + box("simple", {-5.5f, -0.9f, -4}, {5.5f, 1.2f, 3.5f})},
      {"trainer/broken.x", header + box("broken", {-3, -0.9f, -4}, {3, 0.6f, 3.5f})},
      {"trainer/lights.x", cube},
      {"trainer/gear.x", header + part("wheel1", {-1.4f, -1.2f, -0.3f}, 0.3f) +
                             part("wheel2", {1.4f, -1.2f, -0.3f}, 0.3f) +
                             part("wheel3", {0, -1.2f, 1.8f}, 0.25f)},
      {"trainer/anim.x", header + part("canopy", {0, 1.1f, 0.3f}, 0.4f)},
      {"trainer/engine.x", header + part("cowl", {0, 0.2f, 3}, 0.5f)},
      {"jeep/parts.cfg",
       "0 [x_st]\r\n1.1 [y_st]\r\n0.6 [z_st]\r\n0 [dx_st]\r\n-0.5 [dy_st]\r\n1 [dz_st]\r\n"
       "0 [ux_st]\r\n1 [uy_st]\r\n0 [uz_st]\r\n4 [n_wheels]\r\n"
       "-0.75 [x] 0.35 [y] 1.3 [z] 1 [steer]\r\n0.75 [x] 0.35 [y] 1.3 [z] 1 [steer]\r\n"
       "-0.75 [x] 0.35 [y] -1.3 [z] 0 [steer]\r\n0.75 [x] 0.35 [y] -1.3 [z] 0 [steer]\r\n"},
      {"jeep/stwheel.x", header + box("rim", {-0.2f, -0.2f, -0.02f}, {0.2f, 0.2f, 0.02f})},
      {"jeep/wheels.x", header + part("axle", {0, 0.35f, 0}, 0.05f)},
      {"catamaran/parts.cfg",
       "0 [helm_x]\r\n1.4 [helm_y]\r\n-3.5 [helm_z]\r\n-2.2 [rudder_x]\r\n"
       "-5 [rudder_z]\r\n2.2 [rudder2_x]\r\n-5 [rudder2_z]\r\n-2.2 [prop_x]\r\n-0.6 [prop_y]\r\n"
       "-4.6 [prop_z]\r\n2.2 [prop2_x]\r\n-0.6 [prop2_y]\r\n-4.6 [prop2_z]\r\n"
       "1.2 [sailb_y]\r\n-0.5 [sailb_z]\r\n1.2 [sails_y]\r\n2 [sails_z]\r\n6 [spin_y]\r\n"
       "4 [spin_z]\r\n"},
  };
  for (int i = 1; i <= 4; ++i) files.push_back({"jeep/wheel" + std::to_string(i) + ".x", wheel});
  for (const char* f : {"rudder.x", "rudder2.x", "prop.x", "prop2.x", "spin.x", "wheel.x"}) {
    files.push_back({std::string("catamaran/") + f, cube});
  }
  for (const char* f : {"sailb", "sailbl", "sailbr", "sailbf", "sails", "sailsl", "sailsr",
                        "sailsf"}) {
    files.push_back({std::string("catamaran/") + f + ".x",
                     header + box("sail", {-0.02f, 0, -1.5f}, {0.02f, 7, 1.5f})});
  }
  return files;
}

bool write_vehicle_meshes(const fs::path& root) {
  const fs::path vehicles = root / "vehicles";
  bool ok = true;
  for (const vehicle_mesh& m : vehicle_meshes()) {
    ok = write_text(vehicles / m.folder / m.file, main_mesh(m.lo, m.hi, m.parts)) && ok;
  }
  for (const auto& [file, text] : extra_files()) ok = write_text(vehicles / file, text) && ok;
  // The catamaran's deckhand: a figure of frames the crew animation plays.
  ok = write_text(root / "pilots" / "deckhand.x",
                  header + part("body", {0, 0.9f, 0}, 0.3f) + part("head", {0, 1.6f, 0}, 0.12f)) &&
       ok;
  ok = write_picture(vehicles / "catamaran" / "chain_a.bmp", 16, 64, false, chain_pixel) && ok;
  ok = write_picture(root / "graphics" / "rope.dds", 32, 32, true, rope_pixel) && ok;
  return ok;
}

const world_step step("vehicle_meshes", &write_vehicle_meshes);

}  // namespace
