// The meshes and parts of the default world's vehicles, written as text .x files from a small
// kit of boxes, wedges, cylinders and discs: each main mesh carries frames named after the part
// slots its vehicle moves (wheels as cylinders, propellers and rotors as discs); the trainer
// brings its simple, broken, lights, gear (which retracts), canopy and engine meshes, the jeep
// its parts file with wheels, the catamaran its helm, rudders, propellers and first sail set.
// Also the shared rope texture the vehicles draw with.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/image/image.h"
#include "world_steps.h"

namespace {

namespace fs = std::filesystem;
namespace img = platform::image;

struct vec {
  float x, y, z;
};

vec operator-(vec a, vec b) {
  return {a.x - b.x, a.y - b.y, a.z - b.z};
}
vec cross(vec a, vec b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
float dot(vec a, vec b) {
  return a.x * b.x + a.y * b.y + a.z * b.z;
}

// The kit's paints, as diffuse colours.
constexpr vec kit_grey{0.7f, 0.7f, 0.72f};

// A convex solid as a .x Mesh object in one paint: its corners and its faces (convex polygons of
// corner indices, in either order). Each face is cut into a fan of triangles wound clockwise seen
// from outside, the front side.
std::string solid(const std::string& name, const std::vector<vec>& corners,
                  const std::vector<std::vector<int>>& faces, vec paint = kit_grey) {
  vec centre{0, 0, 0};
  for (const vec& c : corners) centre = {centre.x + c.x, centre.y + c.y, centre.z + c.z};
  const float n = static_cast<float>(corners.size());
  centre = {centre.x / n, centre.y / n, centre.z / n};
  std::string triangles;
  int count = 0;
  for (const std::vector<int>& f : faces) {
    for (std::size_t i = 1; i + 1 < f.size(); ++i) {
      int a = f[0], b = f[i], c = f[i + 1];
      const vec out = cross(corners[b] - corners[a], corners[c] - corners[a]);
      if (dot(out, corners[a] - centre) < 0.0f) std::swap(b, c);
      char t[64];
      std::snprintf(t, sizeof t, "%s3;%d,%d,%d;", count ? ", " : "", a, b, c);
      triangles += t;
      ++count;
    }
  }
  std::string x = "Mesh " + name + " {\r\n" + std::to_string(corners.size()) + ";\r\n";
  for (std::size_t i = 0; i < corners.size(); ++i) {
    char v[96];
    std::snprintf(v, sizeof v, "%g;%g;%g;%s", corners[i].x, corners[i].y, corners[i].z,
                  i + 1 < corners.size() ? ", " : ";\r\n");
    x += v;
  }
  x += std::to_string(count) + ";\r\n" + triangles + ";\r\n";
  x += "MeshMaterialList { 1; " + std::to_string(count) + "; ";
  for (int i = 0; i < count; ++i) x += i ? ",0" : "0";
  char material[128];
  std::snprintf(material, sizeof material,
                ";;\r\n Material { %g;%g;%g;1.0;; 10.0; 0.3;0.3;0.3;; 0.0;0.0;0.0;; } }\r\n}\r\n",
                paint.x, paint.y, paint.z);
  return x + material;
}

// A box from lo to hi.
std::string box(const char* name, vec lo, vec hi, vec paint = kit_grey) {
  std::vector<vec> c;
  for (int i = 0; i < 8; ++i) {
    c.push_back({i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z});
  }
  return solid(name, c,
               {{0, 1, 3, 2}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 3, 7, 5}},
               paint);
}

// A wedge over the box from lo to hi: full height at the back (lo.z), down to the bottom edge
// at the front (hi.z), as a bow or a nose.
std::string wedge(const char* name, vec lo, vec hi, vec paint = kit_grey) {
  const std::vector<vec> c = {{lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {lo.x, lo.y, hi.z},
                              {hi.x, lo.y, hi.z}, {lo.x, hi.y, lo.z}, {hi.x, hi.y, lo.z}};
  return solid(name, c, {{0, 1, 3, 2}, {0, 1, 5, 4}, {2, 3, 5, 4}, {0, 2, 4}, {1, 3, 5}}, paint);
}

// A cylinder about `at` along the axis 'x', 'y' or 'z', of 12 sides; a disc is a thin one.
std::string cylinder(const std::string& name, char axis, float radius, float half_length,
                     vec at = {0, 0, 0}, vec paint = kit_grey) {
  constexpr int sides = 12;
  std::vector<vec> c;
  for (const float along : {-half_length, half_length}) {
    for (int i = 0; i < sides; ++i) {
      const float a = 6.2831853f * static_cast<float>(i) / sides;
      const float u = radius * std::cos(a), v = radius * std::sin(a);
      const vec p = axis == 'x'   ? vec{along, u, v}
                    : axis == 'y' ? vec{u, along, v}
                                  : vec{u, v, along};
      c.push_back({at.x + p.x, at.y + p.y, at.z + p.z});
    }
  }
  std::vector<std::vector<int>> faces(2);
  for (int i = 0; i < sides; ++i) {
    faces[0].push_back(i);
    faces[1].push_back(sides + i);
    faces.push_back({i, (i + 1) % sides, sides + (i + 1) % sides, sides + i});
  }
  return solid(name, c, faces, paint);
}

// The shape a named part is drawn with, about its frame's origin: wheels roll about x,
// propellers turn about z, main rotors and the quad's propellers about y, tail rotors about x.
std::string part_shape(const std::string& name, float half) {
  const auto has = [&](const char* text) { return name.find(text) != std::string::npos; };
  const std::string mesh = name + "_mesh";
  if (has("wheel")) return cylinder(mesh, 'x', half, 0.4f * half);
  if (has("trotor")) return cylinder(mesh, 'x', 0.5f, 0.02f);
  if (has("rotor")) return cylinder(mesh, 'y', 2.0f, 0.02f);
  if (has("prop") && std::isdigit(static_cast<unsigned char>(name.back()))) {
    return cylinder(mesh, 'y', 0.12f, 0.01f);
  }
  if (has("prop")) return cylinder(mesh, 'z', 0.6f, 0.02f);
  return box(mesh.c_str(), {-half, -half, -half}, {half, half, half});
}

// A frame at `at` holding its part's shape: one named part.
std::string part(const std::string& name, vec at, float half = 0.1f) {
  char matrix[256];
  std::snprintf(matrix, sizeof matrix,
                " FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, %g,%g,%g,1;; }\r\n", at.x, at.y,
                at.z);
  return "Frame " + name + " {\r\n" + matrix + part_shape(name, half) + "}\r\n";
}

const std::string header = "xof 0303txt 0032\r\n";

// How a vehicle's main body is built inside its bounds, which every shape fills to its edges
// (the program takes the vehicle's extent from them).
enum class body_shape {
  block,       // one box
  boat,        // a hull box and a wedge bow over its front fifth
  aircraft,    // fuselage, wing, tailplane and fin
  car,         // a body and a cabin over its back half
  rotorcraft,  // a cabin, a tail boom and a fin
  balloon,     // a basket under its envelope
};

// The main body's solids in two paints: `main` on the hull, fuselage, cabin or envelope, `trim`
// on the flying surfaces, the cabin or the basket. +z is forward, +y up.
std::vector<std::string> body(body_shape shape, vec lo, vec hi, vec main, vec trim) {
  const float span = hi.x - lo.x, length = hi.z - lo.z, height = hi.y - lo.y;
  const float mid_x = 0.5f * (lo.x + hi.x);
  switch (shape) {
    case body_shape::block:
      return {box("hull", lo, hi, main)};
    case body_shape::boat: {
      const float bow_z = hi.z - 0.2f * length;
      return {box("hull", lo, {hi.x, hi.y, bow_z}, main),
              wedge("bow", {lo.x, lo.y, bow_z}, hi, main)};
    }
    case body_shape::aircraft: {
      const float half_width = std::max(0.35f, 0.07f * span);
      const float wing_y = lo.y + 0.5f * height;
      const float tail_y = lo.y + 0.45f * height;
      return {box("fuselage", {mid_x - half_width, lo.y, lo.z},
                  {mid_x + half_width, lo.y + 0.6f * height, hi.z}, main),
              box("wing", {lo.x, wing_y, hi.z - 0.5f * length},
                  {hi.x, wing_y + 0.12f, hi.z - 0.3f * length}, trim),
              box("tailplane", {mid_x - 0.2f * span, tail_y, lo.z},
                  {mid_x + 0.2f * span, tail_y + 0.08f, lo.z + 0.12f * length}, trim),
              box("fin", {mid_x - 0.05f, wing_y, lo.z},
                  {mid_x + 0.05f, hi.y, lo.z + 0.15f * length}, trim)};
    }
    case body_shape::car: {
      const float roof = lo.y + 0.55f * height;
      return {box("body", lo, {hi.x, roof, hi.z}, main),
              box("cabin", {lo.x + 0.1f * span, roof, lo.z + 0.1f * length},
                  {hi.x - 0.1f * span, hi.y, lo.z + 0.55f * length}, trim)};
    }
    case body_shape::rotorcraft: {
      const float cabin_z = lo.z + 0.45f * length;
      const float boom = 0.1f * span;
      const float boom_y = lo.y + 0.55f * height;
      return {box("cabin", {lo.x, lo.y, cabin_z}, {hi.x, lo.y + 0.8f * height, hi.z}, main),
              box("boom", {mid_x - boom, boom_y - boom, lo.z},
                  {mid_x + boom, boom_y + boom, cabin_z}, main),
              box("fin", {mid_x - 0.04f, boom_y, lo.z},
                  {mid_x + 0.04f, hi.y, lo.z + 0.12f * length}, trim)};
    }
    case body_shape::balloon: {
      const float radius = 0.5f * span;
      const float skirt = lo.y + 0.25f * height;
      const vec centre{mid_x, 0.5f * (skirt + hi.y), 0.5f * (lo.z + hi.z)};
      return {box("basket", {mid_x - 0.7f, lo.y, centre.z - 0.7f},
                  {mid_x + 0.7f, lo.y + 1.1f, centre.z + 0.7f}, trim),
              cylinder("envelope", 'y', radius, 0.5f * (hi.y - skirt), centre, main)};
    }
  }
  return {};
}

// A solid in a frame of its own: the loader puts a file's top-level meshes all into one mesh,
// each replacing the one before, so a body of several solids gives each its frame.
std::string framed(const std::string& solid) {
  return "Frame {\r\n" + solid + "}\r\n";
}

// Where a named part sits on the body: rotors, wings and masts on top, the tail rotor at the
// tail, a propeller at the nose (a boat's at the stern, under the hull, with its rudder), the
// quad rotor's propellers spread about its middle; the rest, which only the program's animation
// moves, inside the body at `along`.
vec part_place(const std::string& name, body_shape shape, vec lo, vec hi, float along, int i) {
  const auto has = [&](const char* text) { return name.find(text) != std::string::npos; };
  const vec mid{0.5f * (lo.x + hi.x), 0.5f * (lo.y + hi.y), 0.5f * (lo.z + hi.z)};
  const bool boat = shape == body_shape::boat;
  if (has("trotor")) return {hi.x, mid.y, lo.z};
  if (has("rotor") || has("wing") || has("radar")) return {mid.x, hi.y, mid.z};
  if (has("prop") && std::isdigit(static_cast<unsigned char>(name.back()))) {
    return {(i % 2 == 0 ? lo.x : hi.x) * 0.5f, hi.y, along};
  }
  if (boat && (has("prop") || has("rudder"))) return {mid.x, lo.y, lo.z};
  if (has("prop")) return {mid.x, mid.y, hi.z};
  return {mid.x, mid.y, along};
}

// A main mesh: the body, then the named parts along its length.
std::string main_mesh(body_shape shape, vec lo, vec hi, vec main, vec trim,
                      const std::vector<std::string>& parts) {
  std::string x = header;
  for (const std::string& solid : body(shape, lo, hi, main, trim)) x += framed(solid);
  const float step = (hi.z - lo.z) / static_cast<float>(parts.size() + 1);
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const float along = lo.z + step * static_cast<float>(i + 1);
    x += part(parts[i], part_place(parts[i], shape, lo, hi, along, static_cast<int>(i)));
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
const std::vector<std::string> airplane_parts = {
    "aileronl", "aileronr", "elevatorl", "elevatorr", "rudderl", "flapl",
    "flapr",    "stickl",   "thrott",    "pedall",    "pedalr",  "spropl",
    "fpropl",   "gearh",    "flapsh",    "trimh",     "lightsl", "lightsr"};
const std::vector<std::string> boat_parts = {"rudderl", "stwheel", "radarl", "spropl"};

struct vehicle_mesh {
  const char* folder;
  vec lo, hi;
  std::vector<std::string> parts;
  body_shape shape;
  vec main, trim;
  const char* file = "vehicle.x";
};

std::vector<vehicle_mesh> vehicle_meshes() {
  std::vector<std::string> jet = airplane_parts;
  jet.insert(jet.end(), {"flamel", "flamer"});
  std::vector<std::string> sub = boat_parts;
  sub.push_back("elevatorl");
  constexpr vec white{0.92f, 0.92f, 0.9f}, red{0.8f, 0.15f, 0.1f}, yellow{0.9f, 0.75f, 0.15f},
      blue{0.15f, 0.3f, 0.75f}, orange{0.95f, 0.45f, 0.1f}, olive{0.35f, 0.42f, 0.2f},
      dark{0.22f, 0.24f, 0.26f}, black{0.1f, 0.1f, 0.1f};
  const std::vector<std::string> rotors = {"srotor", "frotor", "strotor", "ftrotor", "collect"};
  const std::vector<std::string> quad = {"sprop1", "fprop1", "sprop2", "fprop2", "sprop3",
                                         "fprop3", "sprop4", "fprop4", "camera", "camerab"};
  using enum body_shape;
  // clang-format off
  return {
      {"hang_glider", {-5, -0.2f, -1.5f}, {5, 0.3f, 1.5f}, {"flexwing"}, block, orange, orange},
      {"para_glider", {-0.4f, -1, -0.4f}, {0.4f, 0.6f, 0.4f}, {}, block, blue, blue},
      {"ultralight", {-4.5f, -0.8f, -2.5f}, {4.5f, 1, 2}, airplane_parts, aircraft, yellow, blue},
      {"glider", {-7.5f, -0.6f, -3.5f}, {7.5f, 0.8f, 3}, airplane_parts, aircraft, white, white},
      {"trainer", {-5.5f, -0.9f, -4}, {5.5f, 1.2f, 3.5f}, airplane_parts, aircraft, white, red},
      {"trike", {-5, -0.8f, -1.5f}, {5, 2, 1.5f}, {"flexwing"}, block, blue, blue},
      {"paraplane", {-0.6f, -0.8f, -0.8f}, {0.6f, 1, 0.8f}, {"parawing"}, block, red, red},
      {"autogyro", {-0.8f, -0.8f, -2.5f}, {0.8f, 1.6f, 1.5f}, {"srotor", "frotor", "spropl"},
       rotorcraft, yellow, dark},
      {"helicopter", {-1, -1, -5}, {1, 1.8f, 2.5f}, rotors, rotorcraft, red, white},
      {"jeep", {-0.9f, 0, -2}, {0.9f, 1.6f, 2}, {}, car, olive, dark},
      {"amphib", {-0.9f, 0, -2}, {0.9f, 1.6f, 2}, {}, car, yellow, dark},
      {"launch", {-1.5f, -0.5f, -4}, {1.5f, 1.5f, 4}, boat_parts, boat, white, blue, "boat.x"},
      {"submarine", {-1.5f, -1.5f, -10}, {1.5f, 2, 10}, sub, boat, dark, dark},
      {"balloon", {-7, -1, -7}, {7, 18, 7}, {"flamem", "burnerh", "canopyh"}, balloon, red, yellow},
      {"quad", {-0.3f, -0.1f, -0.3f}, {0.3f, 0.1f, 0.3f}, quad, block, black, black},
      {"jet", {-5, -1, -7}, {5, 1.5f, 7}, jet, aircraft, kit_grey, dark},
      {"trainer_el", {-5.5f, -0.9f, -4}, {5.5f, 1.2f, 3.5f}, airplane_parts, aircraft, white, red},
      {"catamaran", {-3, -0.4f, -5}, {3, 1.2f, 5}, boat_parts, boat, white, white},
  };
  // clang-format on
}

// The trainer's gear: three wheels and the set "retract", over 10 ticks (the gear time runs in
// ticks, and the struts shorten by 5 % a tick), which folds the main wheels in under the wings
// and the nose wheel back, each lifted 0.6 m.
std::string gear() {
  struct leg {
    const char* name;
    vec at;
    float half;
    vec axis;  // of the fold, a quarter turn
  } legs[] = {{"wheel1", {-1.4f, -1.2f, -0.3f}, 0.3f, {0, 0, -1}},
              {"wheel2", {1.4f, -1.2f, -0.3f}, 0.3f, {0, 0, 1}},
              {"wheel3", {0, -1.2f, 1.8f}, 0.25f, {1, 0, 0}}};
  std::string x = header;
  for (const leg& l : legs) x += part(l.name, l.at, l.half);
  x += "AnimationSet retract {\r\n";
  const float s = std::sqrt(0.5f);  // sine and cosine of an eighth turn
  for (const leg& l : legs) {
    char keys[512];
    std::snprintf(keys, sizeof keys,
                  " Animation { {%s}\r\n"
                  "  AnimationKey { 0; 2; 0;4;1,0,0,0;;, 10;4;%g,%g,%g,%g;;; }\r\n"
                  "  AnimationKey { 2; 2; 0;3;%g,%g,%g;;, 10;3;%g,%g,%g;;; }\r\n }\r\n",
                  l.name, s, s * l.axis.x, s * l.axis.y, s * l.axis.z, l.at.x, l.at.y, l.at.z,
                  l.at.x, l.at.y + 0.6f, l.at.z);
    x += keys;
  }
  return x + "}\r\n";
}

// The catamaran's deckhand: a figure of frames whose set "work" the crew animation plays over
// a 60-tick timeline, the body bending forward and back and the head turning.
std::string deckhand() {
  const vec body{0, 0.9f, 0}, head{0, 1.6f, 0};
  const auto turns = [](const char* frame, vec at, vec axis, float angle) {
    std::string keys = " Animation { {" + std::string(frame) + "}\r\n  AnimationKey { 0; 3; ";
    const float angles[] = {0.0f, angle, 0.0f};
    for (int i = 0; i < 3; ++i) {
      const float s = std::sin(angles[i] / 2.0f), c = std::cos(angles[i] / 2.0f);
      char key[128];
      std::snprintf(key, sizeof key, "%d;4;%g,%g,%g,%g;;%s", 30 * i, c, s * axis.x, s * axis.y,
                    s * axis.z, i < 2 ? ", " : "; }\r\n");
      keys += key;
    }
    char place[128];
    std::snprintf(place, sizeof place, "  AnimationKey { 2; 1; 0;3;%g,%g,%g;;; }\r\n }\r\n", at.x,
                  at.y, at.z);
    return keys + place;
  };
  return header + part("body", body, 0.3f) + part("head", head, 0.12f) + "AnimationSet work {\r\n" +
         turns("body", body, {1, 0, 0}, 0.5f) + turns("head", head, {0, 1, 0}, 0.8f) + "}\r\n";
}

// The trainer's extra meshes, the two cars' and the catamaran's part files.
std::vector<std::pair<std::string, std::string>> extra_files() {
  const std::string cube = header + box("part", {-0.2f, -0.2f, -0.2f}, {0.2f, 0.2f, 0.2f});
  const std::string wheel = header + cylinder("tyre", 'x', 0.35f, 0.12f);
  const std::string propeller = header + cylinder("blades", 'z', 0.3f, 0.02f);
  std::vector<std::pair<std::string, std::string>> files = {
      {"trainer/simple.x", header + box("simple", {-5.5f, -0.9f, -4}, {5.5f, 1.2f, 3.5f})},
      {"trainer/broken.x", header + box("broken", {-3, -0.9f, -4}, {3, 0.6f, 3.5f})},
      {"trainer/lights.x", cube},
      {"trainer/gear.x", gear()},
      {"trainer/anim.x", header + part("canopy", {0, 0.6f, -0.5f}, 0.25f)},
      {"trainer/engine.x", header + part("cowl", {0, 0.2f, 3}, 0.5f)},
      {"catamaran/parts.cfg",
       "0 [helm_x]\r\n1.4 [helm_y]\r\n-3.5 [helm_z]\r\n-2.2 [rudder_x]\r\n"
       "-5 [rudder_z]\r\n2.2 [rudder2_x]\r\n-5 [rudder2_z]\r\n-2.2 [prop_x]\r\n-0.6 [prop_y]\r\n"
       "-4.6 [prop_z]\r\n2.2 [prop2_x]\r\n-0.6 [prop2_y]\r\n-4.6 [prop2_z]\r\n"
       "1.2 [sailb_y]\r\n-0.5 [sailb_z]\r\n1.2 [sails_y]\r\n2 [sails_z]\r\n6 [spin_y]\r\n"
       "4 [spin_z]\r\n"},
  };
  // The two cars share their steering wheel and wheels.
  for (const std::string car : {"jeep", "amphib"}) {
    files.push_back(
        {car + "/parts.cfg",
         "0 [x_st]\r\n1.1 [y_st]\r\n0.6 [z_st]\r\n0 [dx_st]\r\n-0.5 [dy_st]\r\n1 [dz_st]\r\n"
         "0 [ux_st]\r\n1 [uy_st]\r\n0 [uz_st]\r\n4 [n_wheels]\r\n"
         "-0.75 [x] 0.35 [y] 1.3 [z] 1 [steer]\r\n0.75 [x] 0.35 [y] 1.3 [z] 1 [steer]\r\n"
         "-0.75 [x] 0.35 [y] -1.3 [z] 0 [steer]\r\n0.75 [x] 0.35 [y] -1.3 [z] 0 [steer]\r\n"});
    files.push_back({car + "/stwheel.x", header + cylinder("rim", 'z', 0.2f, 0.02f)});
    files.push_back({car + "/wheels.x", header + part("axle", {0, 0.35f, 0}, 0.05f)});
    for (int i = 1; i <= 4; ++i)
      files.push_back({car + "/wheel" + std::to_string(i) + ".x", wheel});
  }
  for (const char* f : {"rudder.x", "rudder2.x", "spin.x"}) {
    files.push_back({std::string("catamaran/") + f, cube});
  }
  for (const char* f : {"prop.x", "prop2.x"}) {
    files.push_back({std::string("catamaran/") + f, propeller});
  }
  files.push_back({"catamaran/wheel.x", header + cylinder("helm", 'z', 0.3f, 0.03f)});
  for (const char* f :
       {"sailb", "sailbl", "sailbr", "sailbf", "sails", "sailsl", "sailsr", "sailsf"}) {
    files.push_back({std::string("catamaran/") + f + ".x",
                     header + box("sail", {-0.02f, 0, -1.5f}, {0.02f, 7, 1.5f})});
  }
  return files;
}

bool write_vehicle_meshes(const fs::path& root) {
  const fs::path vehicles = root / "vehicles";
  bool ok = true;
  for (const vehicle_mesh& m : vehicle_meshes()) {
    ok = write_text(vehicles / m.folder / m.file,
                    main_mesh(m.shape, m.lo, m.hi, m.main, m.trim, m.parts)) &&
         ok;
  }
  for (const auto& [file, text] : extra_files()) ok = write_text(vehicles / file, text) && ok;
  ok = write_text(root / "pilots" / "deckhand.x", deckhand()) && ok;
  ok = write_picture(vehicles / "catamaran" / "chain_a.bmp", 16, 64, false, chain_pixel) && ok;
  ok = write_picture(root / "graphics" / "rope.dds", 32, 32, true, rope_pixel) && ok;
  ok = write_picture(root / "graphics" / "thrust.dds", 32, 64, true, thrust_pixel) && ok;
  ok = write_picture(root / "graphics" / "trail.dds", 32, 32, true, trail_pixel) && ok;
  return ok;
}

const world_step step("vehicle_meshes", &write_vehicle_meshes);

}  // namespace
