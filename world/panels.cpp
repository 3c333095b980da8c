// The cockpit panels of the default world: the external panels the selection files name (an
// aircraft's, a glider's, a boat's, a car's, a submarine's and the hand compass shown without a
// vehicle), the instruments they mount, each in its own folder with its instrument.cfg, dial and
// needles, and the trainer's own panel inside its cockpit with its red airspeed needle. Every
// model is a set of flat parts and small boxes facing the pilot, written by the program's .x
// writer.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/image/image.h"
#include "platform/math/math.h"
#include "platform/model/x_document.h"
#include "platform/model/x_mesh.h"
#include "platform/model/x_writer.h"
#include "world_steps.h"

namespace {

namespace fs = std::filesystem;
namespace model = platform::model;
namespace math = platform::math;
using math::vector3;

constexpr float pi = 3.14159265f;

struct rgb {
  float r, g, b;
};
constexpr rgb black{0.04f, 0.04f, 0.05f};
constexpr rgb board{0.18f, 0.19f, 0.21f};
constexpr rgb rim{0.42f, 0.43f, 0.45f};
constexpr rgb white{0.95f, 0.95f, 0.92f};
constexpr rgb red{0.95f, 0.08f, 0.06f};
constexpr rgb green{0.1f, 0.9f, 0.2f};
constexpr rgb amber{1.0f, 0.65f, 0.1f};
constexpr rgb sky{0.25f, 0.55f, 0.95f};
constexpr rgb ground{0.55f, 0.33f, 0.12f};

// A model of flat parts facing the pilot (toward -z) and small boxes, each part in a colour of
// its own. Front faces wind clockwise as the pilot sees them.
class parts {
 public:
  parts& rect(float x0, float y0, float x1, float y1, float z, rgb c) {
    const std::uint32_t a = colour(c);
    const vector3 n{0.0f, 0.0f, -1.0f};
    quad({x0, y0, z}, {x0, y1, z}, {x1, y1, z}, {x1, y0, z}, n, a);
    return *this;
  }
  parts& disc(float cx, float cy, float r, float z, rgb c, int segments = 24) {
    const std::uint32_t a = colour(c);
    const auto base = static_cast<std::uint16_t>(m_.vertices.size());
    vertex({cx, cy, z}, {0.0f, 0.0f, -1.0f});
    for (int i = 0; i <= segments; ++i) {
      // Clockwise round the rim as the pilot sees it.
      const float t = -2.0f * pi * static_cast<float>(i) / static_cast<float>(segments);
      vertex({cx + r * std::cos(t), cy + r * std::sin(t), z}, {0.0f, 0.0f, -1.0f});
    }
    for (int i = 0; i < segments; ++i) {
      for (int k : {0, i + 1, i + 2}) m_.indices.push_back(static_cast<std::uint16_t>(base + k));
      m_.attributes.push_back(a);
    }
    return *this;
  }
  // A thin mark from radius r0 to r1 at the angle (0 up, clockwise positive).
  parts& tick(float angle, float r0, float r1, float half_width, float z, rgb c) {
    const std::uint32_t a = colour(c);
    const vector3 along{std::sin(angle), std::cos(angle), 0.0f};
    const vector3 across{along.y, -along.x, 0.0f};
    const vector3 at{0.0f, 0.0f, z};
    const vector3 p0 = at + r0 * along, p1 = at + r1 * along;
    const vector3 w = half_width * across;
    quad(p0 - w, p1 - w, p1 + w, p0 + w, {0.0f, 0.0f, -1.0f}, a);
    return *this;
  }
  parts& box(const vector3& lo, const vector3& hi, rgb c) {
    const std::uint32_t a = colour(c);
    const float x0 = lo.x, y0 = lo.y, z0 = lo.z, x1 = hi.x, y1 = hi.y, z1 = hi.z;
    quad({x0, y0, z0}, {x0, y1, z0}, {x1, y1, z0}, {x1, y0, z0}, {0, 0, -1}, a);  // front
    quad({x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1}, {x0, y0, z1}, {0, 0, 1}, a);   // back
    quad({x0, y0, z1}, {x0, y1, z1}, {x0, y1, z0}, {x0, y0, z0}, {-1, 0, 0}, a);  // left
    quad({x1, y0, z0}, {x1, y1, z0}, {x1, y1, z1}, {x1, y0, z1}, {1, 0, 0}, a);   // right
    quad({x0, y1, z0}, {x0, y1, z1}, {x1, y1, z1}, {x1, y1, z0}, {0, 1, 0}, a);   // top
    quad({x0, y0, z1}, {x0, y0, z0}, {x1, y0, z0}, {x1, y0, z1}, {0, -1, 0}, a);  // bottom
    return *this;
  }
  model::x_mesh take(const char* name) {
    m_.name = name;
    m_.has_normals = m_.has_texcoords = true;
    return std::move(m_);
  }

 private:
  std::uint32_t colour(rgb c) {
    for (std::uint32_t i = 0; i < m_.materials.size(); ++i) {
      const auto& d = m_.materials[i].material.diffuse;
      if (d.r == c.r && d.g == c.g && d.b == c.b) return i;
    }
    model::x_material m;
    m.material.diffuse = {c.r, c.g, c.b, 1.0f};
    m.material.specular = {0.1f, 0.1f, 0.1f, 1.0f};
    m.material.power = 8.0f;
    m_.materials.push_back(m);
    return static_cast<std::uint32_t>(m_.materials.size() - 1);
  }
  void vertex(const vector3& p, const vector3& n) {
    model::x_vertex v;
    v.position = p;
    v.normal = n;
    v.texcoord = {p.x + 0.5f, 0.5f - p.y};
    m_.vertices.push_back(v);
  }
  void quad(const vector3& a, const vector3& b, const vector3& c, const vector3& d,
            const vector3& n, std::uint32_t attribute) {
    const auto base = static_cast<std::uint16_t>(m_.vertices.size());
    for (const vector3& p : {a, b, c, d}) vertex(p, n);
    for (int k : {0, 1, 2, 0, 2, 3}) m_.indices.push_back(static_cast<std::uint16_t>(base + k));
    m_.attributes.insert(m_.attributes.end(), {attribute, attribute});
  }

  model::x_mesh m_;
};

// --- dials, in the instrument's units: a round dial has radius 0.5 ---

model::x_mesh round_dial(int ticks = 12) {
  parts p;
  p.disc(0.0f, 0.0f, 0.56f, 0.01f, rim).disc(0.0f, 0.0f, 0.5f, 0.0f, black, 32);
  for (int i = 0; i < ticks; ++i)
    p.tick(2.0f * pi * static_cast<float>(i) / static_cast<float>(ticks), 0.36f, 0.46f, 0.02f,
           -0.005f, white);
  return p.take("dial");
}

// A lever's or switch's plate with its slot.
model::x_mesh plate_dial() {
  return parts{}
      .rect(-0.34f, -0.54f, 0.34f, 0.54f, 0.01f, rim)
      .rect(-0.3f, -0.5f, 0.3f, 0.5f, 0.0f, black)
      .rect(-0.04f, -0.4f, 0.04f, 0.4f, -0.005f, board)
      .take("plate");
}

// The screen of a digital read-out, whose text box is 0.2 x 0.1 whatever its scale.
model::x_mesh screen_dial() {
  return parts{}
      .rect(-0.11f, -0.06f, 0.11f, 0.06f, 0.01f, rim)
      .rect(-0.1f, -0.05f, 0.1f, 0.05f, 0.0f, black)
      .take("screen");
}

// --- needles ---

model::x_mesh pointer(float length, rgb c) {
  return parts{}
      .tick(0.0f, -0.08f, length, 0.025f, 0.0f, c)
      .disc(0, 0, 0.05f, -0.002f, c)
      .take("pointer");
}
model::x_mesh lamp(rgb c) {
  return parts{}.disc(0.0f, 0.0f, 0.12f, 0.0f, c, 16).take("lamp");
}
model::x_mesh lever(rgb knob) {
  return parts{}
      .box({-0.03f, 0.0f, -0.03f}, {0.03f, 0.35f, 0.03f}, white)
      .box({-0.1f, 0.35f, -0.06f}, {0.1f, 0.45f, 0.06f}, knob)
      .take("lever");
}
model::x_mesh mark(rgb c) {
  return parts{}.rect(-0.16f, -0.025f, 0.16f, 0.025f, 0.0f, c).take("mark");
}
// A card round the vertical axis: north in red in front, the other points white.
model::x_mesh drum(float r) {
  parts p;
  for (int i = 0; i < 8; ++i) {
    const float a = 2.0f * pi * static_cast<float>(i) / 8.0f;
    const vector3 at{r * std::sin(a), 0.0f, -r * std::cos(a)};
    const float h = i % 2 == 0 ? 0.12f : 0.06f;
    p.box(at - vector3{0.04f, h, 0.04f}, at + vector3{0.04f, h, 0.04f}, i == 0 ? red : white);
  }
  return p.take("card");
}
model::x_mesh horizon_card() {
  return parts{}
      .rect(-0.38f, 0.0f, 0.38f, 0.3f, 0.0f, sky)
      .rect(-0.38f, -0.3f, 0.38f, 0.0f, 0.0f, ground)
      .rect(-0.38f, -0.01f, 0.38f, 0.01f, -0.001f, white)
      .take("horizon");
}
model::x_mesh wings_symbol() {
  return parts{}
      .rect(-0.3f, -0.02f, -0.08f, 0.02f, 0.0f, amber)
      .rect(0.08f, -0.02f, 0.3f, 0.02f, 0.0f, amber)
      .disc(0.0f, 0.0f, 0.04f, 0.0f, amber, 12)
      .take("wings");
}
model::x_mesh ball_card() {
  return parts{}
      .disc(0.0f, 0.0f, 0.4f, 0.0f, sky, 24)
      .rect(-0.4f, -0.4f, 0.4f, 0.0f, -0.001f, ground)
      .take("ball");
}
// A yaw string streaming back toward the pilot from its anchor.
model::x_mesh string_yarn() {
  return parts{}.box({-0.015f, -0.015f, -0.5f}, {0.015f, 0.015f, 0.0f}, red).take("yarn");
}
model::x_mesh wind_arrow() {
  return parts{}
      .box({-0.03f, -0.03f, 0.0f}, {0.03f, 0.03f, 0.35f}, amber)
      .box({-0.07f, -0.05f, 0.3f}, {0.07f, 0.05f, 0.4f}, amber)
      .take("arrow");
}
model::x_mesh cups() {
  return parts{}
      .rect(-0.2f, -0.02f, 0.2f, 0.02f, 0.0f, white)
      .rect(-0.02f, -0.2f, 0.02f, 0.2f, -0.001f, white)
      .take("cups");
}

// --- instruments ---

struct needle {
  float x = 0.0f, y = 0.0f, z = -0.02f, scale = 1.0f;
  float value_min = 0.0f, value_max = 1.0f, angle_min = 0.0f, angle_max = 1.0f;
  model::x_mesh shape;
};

struct gauge {
  const char* name;
  model::x_mesh dial;
  std::vector<needle> needles;
};

struct read_out {
  const char* name;
  float x, y, size;  // the text's place in its screen and its size
  rgb colour;
};

needle hand(float vmin, float vmax, float amin, float amax, float length = 0.42f, rgb c = white) {
  return {0.0f, 0.0f, -0.02f, 1.0f, vmin, vmax, amin, amax, pointer(length, c)};
}
needle at(float x, float y, float z, model::x_mesh shape, float vmin = 0.0f, float vmax = 1.0f,
          float amin = 0.0f, float amax = 1.0f) {
  return {x, y, z, 1.0f, vmin, vmax, amin, amax, std::move(shape)};
}

// A dial's gauge with one pointer of the value range over the angles.
gauge dial_gauge(const char* name, float vmin, float vmax, float amin, float amax, rgb c = white) {
  std::vector<needle> n;
  n.push_back(hand(vmin, vmax, amin, amax, 0.42f, c));
  return {name, round_dial(), std::move(n)};
}

std::vector<gauge> gauges() {
  std::vector<gauge> g;
  const auto add = [&g](const char* name, model::x_mesh dial, std::vector<needle> needles) {
    g.push_back({name, std::move(dial), std::move(needles)});
  };
  const auto list = [](auto&&... n) {
    std::vector<needle> v;
    (v.push_back(std::move(n)), ...);
    return v;
  };
  // Airspeed 0..80 m/s clockwise from the top.
  g.push_back(dial_gauge("speed", 0.0f, 80.0f, 0.0f, -5.5f));
  // Altitude: the long hand once round per 1000 ft, the short one per 10000 ft.
  add("alt", round_dial(10),
      list(hand(0.0f, 304.8f, 0.0f, -2.0f * pi), hand(0.0f, 3048.0f, 0.0f, -2.0f * pi, 0.28f)));
  // Climb and sink, level at nine o'clock: 10 m/s either way.
  g.push_back(dial_gauge("vsi", -10.0f, 10.0f, pi / 2.0f + 2.6f, pi / 2.0f - 2.6f));
  g.push_back(dial_gauge("sink", -5.0f, 5.0f, pi / 2.0f + 2.6f, pi / 2.0f - 2.6f));
  // The compass card turns with the heading behind its lubber line.
  add("comp", round_dial(4),
      list(at(0.0f, 0.0f, -0.36f, drum(0.3f), 0.0f, 2.0f * pi, 0.0f, 2.0f * pi)));
  add("hcomp", round_dial(8),
      list(at(0.0f, 0.0f, -0.02f,
              parts{}
                  .disc(0, 0, 0.4f, 0, board)
                  .tick(0, 0.2f, 0.4f, 0.05f, -0.002f, red)
                  .take("rose"),
              0.0f, 2.0f * pi, 0.0f, 2.0f * pi),
           hand(-pi, pi, -pi, pi, 0.3f, amber)));
  // The horizon: the card rolls, and its bar (under it) rises as the nose drops.
  add("horiz", round_dial(),
      list(at(0.0f, 0.0f, -0.02f, parts{}.tick(0.0f, 0.38f, 0.48f, 0.04f, 0.0f, amber).take("roll"),
              -pi, pi, -pi, pi),
           at(0.0f, 0.0f, -0.005f, horizon_card(), -0.5f, 0.5f, -0.02f, 0.02f)));
  add("turn", round_dial(),
      list(at(0.0f, 0.0f, -0.02f, wings_symbol(), -0.3f, 0.3f, 0.5f, -0.5f),
           at(0.0f, -0.3f, -0.02f, parts{}.disc(0, 0, 0.06f, 0, white, 12).take("slip"), -0.3f,
              0.3f, -0.03f, 0.03f)));
  add("ball", round_dial(), list(at(0.0f, 0.0f, -0.02f, ball_card())));
  // Engine: its pointer and the lamp lit at low throttle.
  add("rpm", round_dial(),
      list(hand(0.0f, 3000.0f, 2.0f, -3.5f), at(0.0f, -0.25f, -0.02f, lamp(amber))));
  // Fuel as the files write it, 0..100: the program reads it as 0..1.
  g.push_back(dial_gauge("fuel", 0.0f, 100.0f, 1.2f, -1.2f));
  add("clock", round_dial(12),
      list(hand(0.0f, 12.0f, 0.0f, -2.0f * pi, 0.26f), hand(0.0f, 1.0f, 0.0f, -2.0f * pi)));
  // Levers and switches on their plates: a lever tilts, its mark slides, a lamp lights.
  add("flaps", plate_dial(),
      list(at(0.0f, -0.2f, -0.02f, lever(white), 0.0f, 1.0f, 0.0f, -0.8f),
           at(0.2f, 0.3f, -0.02f, mark(green), 0.0f, 1.0f, 0.0f, -0.06f)));
  add("gear", plate_dial(),
      list(at(0.0f, -0.2f, -0.02f, lever(white), 0.0f, 1.0f, 0.7f, -0.7f),
           at(0.0f, 0.35f, -0.02f, lamp(red))));
  add("trim", plate_dial(),
      list(at(0.0f, -0.2f, -0.02f, lever(board), -0.262f, 0.262f, -1.0f, 1.0f),
           at(0.2f, 0.0f, -0.02f, mark(white), -0.262f, 0.262f, -0.03f, 0.03f)));
  add("brakes", plate_dial(), list(at(0.0f, -0.2f, -0.02f, lever(red), 0.0f, 1.0f, 0.0f, -0.8f)));
  add("engine_switch", plate_dial(),
      list(at(0.0f, -0.1f, -0.02f, lever(red), 0.0f, 1.0f, 0.6f, -0.6f),
           at(0.0f, 0.35f, -0.02f, lamp(green))));
  add("stall", plate_dial(), list(at(0.0f, 0.0f, -0.02f, lamp(red))));
  // The glider's yaw string: it swings with the slip over its rise.
  add("string", plate_dial(), list(at(0.0f, -0.3f, -0.02f, string_yarn(), 0.0f, 1.0f, 0.4f, 1.0f)));
  // The boat's gauges.
  g.push_back(dial_gauge("depth", 0.0f, 50.0f, 2.0f, -3.5f));
  // The boat's throttle as the files write it, 0..100: read as 0..1.
  add("throt1", plate_dial(),
      list(at(0.0f, -0.2f, -0.02f, lever(amber), 0.0f, 100.0f, 0.8f, -0.8f)));
  g.push_back(dial_gauge("rudder", -1.0f, 1.0f, 0.8f, -0.8f, amber));
  add("wind", round_dial(),
      list(hand(0.0f, 30.0f, 0.0f, -5.0f, 0.3f), hand(-pi, pi, pi, -pi, 0.45f, amber)));
  add("horn", plate_dial(), list(at(0.0f, 0.0f, -0.02f, lever(white), 0.0f, 1.0f, 0.0f, 0.5f)));
  add("nav_lights", plate_dial(),
      list(at(0.0f, -0.1f, -0.02f, lever(white), 0.0f, 1.0f, 0.5f, -0.5f),
           at(0.0f, 0.35f, -0.02f, lamp(green))));
  // The car's gear lever, forward in drive, back in reverse, and its brake.
  add("car_gear", plate_dial(),
      list(at(0.0f, -0.2f, -0.02f, lever(white), -1.0f, 1.0f, 0.6f, -0.6f)));
  add("car_brakes", plate_dial(),
      list(at(0.0f, -0.2f, -0.02f, lever(red), 0.0f, 1.0f, 0.0f, -0.6f)));
  g.push_back(dial_gauge("ballast", 0.0f, 1.0f, 1.2f, -1.2f, amber));
  // The hand compass: its card keeps north as the view turns, its arrow shows the wind and
  // its cups spin with it.
  add("hand", round_dial(4),
      list(at(0.0f, 0.0f, -0.36f, drum(0.3f)),
           at(0.0f, 0.25f, 0.0f, wind_arrow(), -pi, pi, -pi, pi), at(0.0f, 0.0f, 0.4f, cups())));
  return g;
}

constexpr read_out read_outs[] = {
    {"dgspeed", 0.0f, 0.0f, 2.2f, {0.2f, 1.0f, 0.3f}},
    {"dgalt", 0.0f, 0.0f, 2.2f, {0.2f, 1.0f, 0.3f}},
    {"dgclock", 0.0f, 0.0f, 1.4f, {1.0f, 0.7f, 0.2f}},
    {"dgcomp", 0.0f, 0.0f, 2.2f, {0.2f, 1.0f, 0.3f}},
    {"dgstrip", 0.0f, 0.04f, 1.0f, {1.0f, 1.0f, 1.0f}},
    {"dgwind", 0.0f, 0.0f, 1.6f, {0.4f, 0.8f, 1.0f}},
    {"dgballast", 0.0f, 0.0f, 2.2f, {1.0f, 0.7f, 0.2f}},
};

// --- files ---

bool write_bytes(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

bool write_text(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out << text;
  return static_cast<bool>(out);
}

bool write_mesh(const fs::path& path, const model::x_mesh& m) {
  std::vector<std::uint8_t> bytes;
  std::string error;
  if (!model::write_x_mesh(m, {}, bytes, error)) {
    std::fprintf(stderr, "%s: %s\n", path.c_str(), error.c_str());
    return false;
  }
  return write_bytes(path, bytes);
}

std::string number(float v) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", static_cast<double>(v));
  return text;
}

bool write_gauge(const fs::path& folder, const gauge& g) {
  std::string cfg = std::to_string(g.needles.size()) + " [needles]\r\n";
  for (const needle& n : g.needles) {
    cfg += number(n.x) + " [x] " + number(n.y) + " [y] " + number(n.z) + " [z] " + number(n.scale) +
           " [scale] " + number(n.value_min) + " [min] " + number(n.value_max) + " [max] " +
           number(n.angle_min) + " [angle_min] " + number(n.angle_max) + " [angle_max]\r\n";
  }
  if (!write_text(folder / "instrument.cfg", cfg) || !write_mesh(folder / "dial.x", g.dial))
    return false;
  for (std::size_t i = 0; i < g.needles.size(); ++i) {
    if (!write_mesh(folder / ("needle" + std::to_string(i) + ".x"), g.needles[i].shape))
      return false;
  }
  return true;
}

bool write_read_out(const fs::path& folder, const read_out& r) {
  const auto channel = [](float c) { return std::to_string(static_cast<int>(c * 255.0f)); };
  const std::string cfg = number(r.x) + " [text_x]\r\n" + number(r.y) + " [text_y]\r\n0 [z]\r\n" +
                          number(r.size) + " [size]\r\n" + channel(r.colour.r) + " [red]\r\n" +
                          channel(r.colour.g) + " [green]\r\n" + channel(r.colour.b) +
                          " [blue]\r\n255 [alpha]\r\n1 [bold]\r\n";
  return write_text(folder / "instrument.cfg", cfg) && write_mesh(folder / "dial.x", screen_dial());
}

// One instrument on a panel: its folder name, place and scale.
struct mount {
  const char* name;
  float x, y, scale;
};

// A panel's board: the dark face the instruments sit on, in a lighter bezel, each in a frame of
// its own.
bool write_board(const fs::path& path, float half_width, float half_height) {
  model::x_document doc;
  const auto& templates = model::standard_x_templates();
  const auto framed = [&](const char* name, model::x_mesh m) {
    model::x_object& f = doc.add_object(*templates.find(model::x_id::frame), name);
    model::x_object& t =
        doc.add_object(*templates.find(model::x_id::frame_transform_matrix), {}, &f);
    const math::matrix identity = math::matrix_identity();
    for (int i = 0; i < 16; ++i) t.add_float(identity.m[i / 4][i % 4]);
    model::add_x_mesh(doc, m, &f);
  };
  framed("bezel", parts{}
                      .rect(-half_width - 0.02f, -half_height - 0.02f, half_width + 0.02f,
                            half_height + 0.02f, 0.03f, rim)
                      .take("bezel"));
  framed(
      "face",
      parts{}.rect(-half_width, -half_height, half_width, half_height, 0.02f, board).take("face"));
  std::vector<std::uint8_t> bytes;
  std::string error;
  if (!model::write_x(doc, {}, bytes, error)) {
    std::fprintf(stderr, "%s: %s\n", path.c_str(), error.c_str());
    return false;
  }
  return write_bytes(path, bytes);
}

bool write_panel(const fs::path& folder, float half_width, float half_height,
                 const std::vector<mount>& mounts) {
  std::string cfg = "0\t[xpos]\r\n0\t[ypos]\r\n0\t[zpos]\r\n1\t[scale]\r\n" +
                    std::to_string(mounts.size()) + "\t[instruments]\r\n\r\n";
  for (const mount& m : mounts) {
    cfg += std::string(m.name) + "\t[name]\r\n" + number(m.x) + "\t[xpos]\r\n" + number(m.y) +
           "\t[ypos]\r\n0\t[zpos]\r\n" + number(m.scale) +
           "\t[scale]\r\n0\t[alfa]\r\n0\t[beta]\r\n0\t[gama]\r\n\r\n";
  }
  return write_text(folder / "panel.cfg", cfg) &&
         write_board(folder / "panel.x", half_width, half_height);
}

// Rivet-like bumps for the aircraft panel's face: a height image that becomes its normal map.
bool write_bump_image(const fs::path& path) {
  namespace img = platform::image;
  constexpr std::uint32_t size = 64;
  img::image picture;
  std::string error;
  if (!img::create_image(picture, img::format::x8r8g8b8, img::image_type::texture, size, size, 1, 1,
                         error)) {
    return false;
  }
  std::vector<std::uint32_t> pixels;
  for (std::uint32_t y = 0; y < size; ++y) {
    for (std::uint32_t x = 0; x < size; ++x) {
      const std::uint32_t grey = (x % 16 < 2 || y % 16 < 2) ? 90 : 150;
      pixels.push_back(0xFF000000u | grey << 16 | grey << 8 | grey);
    }
  }
  img::encode_pixels(img::format::x8r8g8b8, pixels.data(), picture.surfaces[0].bytes.data(),
                     pixels.size());
  std::vector<std::uint8_t> bytes;
  return img::write_bmp(picture, bytes, error) && write_bytes(path, bytes);
}

constexpr float gauge_scale = 0.12f;
constexpr float row_a = 0.12f, row_b = -0.01f, row_c = -0.13f;

bool write_panels(const fs::path& root) {
  const fs::path instruments = root / "instruments";
  for (const gauge& g : gauges()) {
    if (!write_gauge(instruments / g.name, g)) return false;
  }
  for (const read_out& r : read_outs) {
    if (!write_read_out(instruments / r.name, r)) return false;
  }

  const fs::path panels = root / "panels";
  const float s = gauge_scale;
  const std::vector<mount> aircraft = {
      {"speed", -0.56f, row_a, s},        {"alt", -0.40f, row_a, s},
      {"vsi", -0.24f, row_a, s},          {"comp", -0.08f, row_a, s},
      {"horiz", 0.08f, row_a, s},         {"turn", 0.24f, row_a, s},
      {"ball", 0.40f, row_a, s},          {"rpm", 0.56f, row_a, s},
      {"fuel", -0.56f, row_b, s},         {"clock", -0.40f, row_b, s},
      {"flaps", -0.24f, row_b, s},        {"gear", -0.12f, row_b, s},
      {"trim", 0.0f, row_b, s},           {"brakes", 0.12f, row_b, s},
      {"engine_switch", 0.26f, row_b, s}, {"stall", 0.40f, row_b, s},
      {"dgspeed", -0.48f, row_c, 1.0f},   {"dgalt", -0.24f, row_c, 1.0f},
      {"dgclock", 0.0f, row_c, 1.0f},     {"dgcomp", 0.24f, row_c, 1.0f},
      {"dgstrip", 0.48f, row_c, 1.0f}};
  if (!write_panel(panels / "panel_1", 0.62f, 0.19f, aircraft) ||
      !write_bump_image(panels / "panel_1" / "rivets.bmp") ||
      !write_text(panels / "panel_1" / "effects.cfg", "1\r\npanel.x 0.5 2 rivets.bmp\r\n")) {
    return false;
  }
  const std::vector<mount> glider = {
      {"sink", -0.2f, 0.02f, s}, {"string", 0.0f, 0.02f, s}, {"dgwind", 0.22f, 0.02f, 1.0f}};
  const std::vector<mount> boat = {{"hcomp", -0.42f, 0.02f, s},    {"depth", -0.28f, 0.02f, s},
                                   {"throt1", -0.14f, 0.02f, s},   {"rudder", 0.0f, 0.02f, s},
                                   {"wind", 0.14f, 0.02f, s},      {"horn", 0.28f, 0.02f, s},
                                   {"nav_lights", 0.42f, 0.02f, s}};
  const std::vector<mount> car = {{"car_gear", -0.08f, 0.0f, s}, {"car_brakes", 0.08f, 0.0f, s}};
  const std::vector<mount> submarine = {{"ballast", -0.1f, 0.0f, s},
                                        {"dgballast", 0.12f, 0.0f, 1.0f}};
  const std::vector<mount> compass = {{"hand", 0.0f, 0.0f, 0.2f}};
  return write_panel(panels / "panel_2", 0.36f, 0.09f, glider) &&
         write_panel(panels / "panel_3", 0.5f, 0.09f, boat) &&
         write_panel(panels / "panel_4", 0.18f, 0.08f, car) &&
         write_panel(panels / "panel_6", 0.26f, 0.08f, submarine) &&
         write_panel(panels / "compass", 0.14f, 0.14f, compass);
}

// The trainer's own panel in front of its pilot, read from the trainer's folder before the
// shared ones: its airspeed needle is red.
bool write_trainer_panel(const fs::path& root) {
  const fs::path trainer = root / "vehicles" / "trainer";
  gauge speed = dial_gauge("speed", 0.0f, 80.0f, 0.0f, -5.5f, red);
  if (!write_gauge(trainer / "instruments" / "speed", speed)) return false;
  constexpr float s = 0.07f;
  const std::vector<mount> cockpit = {{"speed", -0.225f, 0.0f, s}, {"alt", -0.135f, 0.0f, s},
                                      {"horiz", -0.045f, 0.0f, s}, {"vsi", 0.045f, 0.0f, s},
                                      {"turn", 0.135f, 0.0f, s},   {"rpm", 0.225f, 0.0f, s}};
  return write_panel(trainer / "panels" / "trainer", 0.28f, 0.05f, cockpit);
}

bool write_all(const fs::path& root) {
  return write_panels(root) && write_trainer_panel(root);
}

const world_step step("panels", &write_all);

}  // namespace
