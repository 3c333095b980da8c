// The vehicles' models step: every vehicle folder's meshes, parts and livery, made after the
// vehicle files so that each model takes its sizes from its vehicle.cfg; the parts, paints and
// cockpit the families share; and the textures the vehicles draw their ropes, flames and trails
// with.
#include "vehicle_models.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "platform/image/image.h"
#include "world_steps.h"

namespace vehicle_models {

using model_kit::paint;

float vehicle_config::get(const std::string& key, float fallback) const {
  const auto it = values.find(key);
  return it == values.end() ? fallback : it->second;
}

vehicle_config read_config(const fs::path& root, const std::string& folder) {
  vehicle_config v;
  v.folder = folder;
  v.path = root / "vehicles" / folder;
  std::ifstream in(v.path / "vehicle.cfg", std::ios::binary);
  for (std::string line; std::getline(in, line);) {
    const std::size_t open = line.find('['), close = line.find(']');
    if (open == std::string::npos || close == std::string::npos || close < open) continue;
    std::istringstream value(line.substr(0, open));
    value.imbue(std::locale::classic());
    float number = 0.0f;
    if (value >> number) v.values[line.substr(open + 1, close - open - 1)] = number;
  }
  return v;
}

namespace {

void add_paints(shape& s, const std::string& livery) {
  s.add_material(paint(1.0f, 1.0f, 1.0f, 1.0f, 0.35f, livery));
  s.add_material(paint(0.55f, 0.68f, 0.78f, 0.3f, 0.8f));
  s.add_material(paint(0.16f, 0.17f, 0.19f, 1.0f, 0.1f));
  s.add_material(paint(0.62f, 0.63f, 0.66f, 1.0f, 0.6f));
  s.add_material(paint(0.06f, 0.06f, 0.06f, 1.0f, 0.05f));
  s.add_material(paint(0.24f, 0.27f, 0.34f, 1.0f, 0.02f));
  s.add_material(paint(0.3f, 0.3f, 0.32f, 0.25f, 0.0f));
}

// The frame's axes with its z along `facing`.
platform::math::matrix facing_frame(const vector3& at, const vector3& facing) {
  namespace math = platform::math;
  const vector3 z = math::vec3_normalize(facing);
  const vector3 hint = std::fabs(z.y) < 0.9f ? vector3{0, 1, 0} : vector3{0, 0, 1};
  const vector3 x = math::vec3_normalize(math::cross(hint, z));
  const vector3 y = math::cross(z, x);
  math::matrix m = math::matrix_identity();
  for (int c = 0; c < 3; ++c) {
    m.m[0][c] = (&x.x)[c];
    m.m[1][c] = (&y.x)[c];
    m.m[2][c] = (&z.x)[c];
  }
  m.m[3][0] = at.x;
  m.m[3][1] = at.y;
  m.m[3][2] = at.z;
  return m;
}

}  // namespace

node painted(const std::string& name, const vector3& at, const std::string& livery) {
  node n(name, at);
  add_paints(n.mesh, livery);
  return n;
}

node& painted_child(node& parent, const std::string& name, const vector3& at,
                    const std::string& livery) {
  parent.children.push_back(painted(name, at, livery));
  return parent.children.back();
}

void propeller(node& body, const std::string& slow, const std::string& fast, const vector3& hub,
               float diameter, int count, const vector3& facing) {
  const float radius = 0.5f * diameter;
  const auto frame = facing_frame(hub, facing);
  node& blades = painted_child(body, slow, {}, livery_file);
  blades.local = frame;
  model_kit::blades(blades.mesh, {0, 0, 1}, count, radius, 0.16f * radius, dark, 0.06f * radius);
  // A reference to `blades` would not survive this second child growing the list.
  node& disc = painted_child(body, fast, {}, livery_file);
  disc.local = frame;
  disc.mesh.disc({}, {0, 0, 1}, radius, 20, blur);
}

void fixed_wheel(shape& s, const vector3& at, float radius, float width) {
  model_kit::wheel(s, radius, width, rubber, metal, at);
}

void strut(shape& s, const vector3& from, const vector3& to, float radius, std::uint32_t m) {
  s.tube(from, to, radius, 6, m);
}

void add_cockpit(node& body, const cockpit& c) {
  shape& s = body.mesh;
  const vector3 e = c.eye;
  const float seat = e.y - c.seat_below;
  // The seats: the pilot's under the eye, and its twin across the cabin when the eye is aside.
  for (const float x : {e.x, -e.x}) {
    s.box({x - 0.22f, seat - 0.08f, e.z - 0.2f}, {x + 0.22f, seat + 0.06f, e.z + 0.28f}, cloth);
    s.box({x - 0.22f, seat, e.z - 0.36f}, {x + 0.22f, e.y - 0.1f, e.z - 0.24f}, cloth);
    if (std::fabs(e.x) < 0.05f) break;
  }
  // The panel's shell, its glare shield a little above, both under the line of sight.
  const float face = e.z + c.panel_ahead;
  const float w = c.half_width - 0.02f;
  s.box({-w, e.y - 0.55f, face}, {w, e.y - 0.14f, face + 0.14f}, cloth);
  s.box({-w, e.y - 0.14f, face - 0.06f}, {w, e.y - 0.11f, face + 0.22f}, dark);
  // The bezels where the instruments go: two rows of three before the pilot.
  for (int row = 0; row < 2; ++row) {
    for (int column = -1; column <= 1; ++column) {
      const vector3 at{e.x + 0.11f * static_cast<float>(column),
                       e.y - 0.23f - 0.12f * static_cast<float>(row), face - 0.004f};
      s.disc(at, {0, 0, -1}, 0.045f, 12, dark);
    }
  }
  s.box({-0.08f, seat - 0.05f, face - 0.35f}, {0.08f, e.y - 0.56f, face}, dark);  // the console
  if (c.control.empty()) return;
  if (c.yoke) {
    node& yoke = painted_child(body, c.control, {e.x, e.y - 0.3f, face - 0.32f}, livery_file);
    yoke.mesh.tube({0, 0, 0.05f}, {0, 0, 0.32f}, 0.015f, 6, metal);
    yoke.mesh.tube({-0.14f, 0, 0.05f}, {0.14f, 0, 0.05f}, 0.018f, 6, dark);
    for (const float x : {-0.14f, 0.14f})
      yoke.mesh.tube({x, 0, 0.05f}, {x, 0.1f, 0.05f}, 0.02f, 6, dark);
    return;
  }
  node& stick = painted_child(body, c.control, {e.x, seat - 0.02f, e.z + 0.4f}, livery_file);
  stick.mesh.tube({}, {0, 0.45f, 0.03f}, 0.014f, 6, metal);
  stick.mesh.tube({0, 0.34f, 0.025f}, {0, 0.48f, 0.03f}, 0.024f, 8, dark);
  stick.mesh.revolve({}, {0, 1, 0}, {{0.06f, 0.0f}, {0.015f, 0.1f}}, 8, dark, model_kit::no_uv);
}

bool write_text(const fs::path& path, const std::string& text) {
  return model_kit::write_file(path, {text.begin(), text.end()});
}

bool write_vehicle(const vehicle_config& v, const std::string& file, const std::vector<node>& main,
                   const std::vector<node>& simple) {
  std::size_t triangles = 0;
  for (const node& n : main) triangles += n.triangle_count();
  if (triangles > main_mesh_budget) {
    std::fprintf(stderr, "world_gen: %s: %zu triangles, more than %zu\n", (v.path / file).c_str(),
                 triangles, main_mesh_budget);
    return false;
  }
  return model_kit::write_model(v.path / file, main) &&
         (simple.empty() || model_kit::write_model(v.path / "simple.x", simple));
}

bool write_painted(const vehicle_config& v, const std::string& file, model_maker make,
                   const livery::scheme& paint) {
  return write_vehicle(v, file, make(v, false), make(v, true)) &&
         livery::draw(v.path / livery_file, paint);
}

namespace {

namespace img = platform::image;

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
  const bool encoded =
      dds ? img::write_dds(picture, bytes, error) : img::write_bmp(picture, bytes, error);
  if (!encoded) {
    std::fprintf(stderr, "world_gen: cannot write %s: %s\n", path.c_str(), error.c_str());
    return false;
  }
  return model_kit::write_file(path, bytes);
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
// The exhaust flame's streaks along its axis (its vertex colours tint them) and the trail's
// ribbon, opaque along its middle and fading to both edges.
std::uint32_t thrust_pixel(std::uint32_t x, std::uint32_t y) {
  const std::uint32_t shade = 176u + (x * 5u + (y / 4u) * 3u) % 80u;
  return 0xFF000000u | shade << 16 | shade << 8 | shade;
}
std::uint32_t trail_pixel(std::uint32_t x, std::uint32_t) {
  const std::uint32_t edge = std::min(x, 31u - x);  // 0 at the edges, 15 in the middle
  return (edge * 17u) << 24 | 0xFFFFFFu;
}

bool write_textures(const fs::path& root) {
  return write_picture(root / "vehicles" / "catamaran" / "chain_a.bmp", 16, 64, false,
                       chain_pixel) &&
         write_picture(root / "graphics" / "rope.dds", 32, 32, true, rope_pixel) &&
         write_picture(root / "graphics" / "thrust.dds", 32, 64, true, thrust_pixel) &&
         write_picture(root / "graphics" / "trail.dds", 32, 32, true, trail_pixel);
}

bool write_vehicle_models(const fs::path& root) {
  return write_airplanes(root) && write_rotorcraft(root) && write_light_wings(root) &&
         write_surface_vehicles(root) && write_textures(root);
}

}  // namespace

// After "vehicles" (steps run in name order): each model reads its folder's vehicle.cfg.
const world_step step("vehicles_models", &write_vehicle_models);

}  // namespace vehicle_models
