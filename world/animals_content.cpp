// The world's animals, one folder each under "animals": a gull (a skinned bird with its walk,
// pause and loiter sets, and its cry), a fish (a morph pair whose tail sweeps from side to side)
// and a deer (an animated model on a 30-tick walk cycle, and its bark). Each folder's
// animal.cfg ends in "@" and the description the Select animals window shows.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "model_kit.h"
#include "synth.h"
#include "world_steps.h"

namespace {

namespace fs = std::filesystem;
namespace kit = model_kit;
using kit::vector3;
using namespace world_synth;

constexpr int rate = 22050;
constexpr double two_pi = 6.283185307179586;

bool write_text(const fs::path& path, const std::string& text) {
  return kit::write_file(path, std::vector<std::uint8_t>(text.begin(), text.end()));
}

// A herring gull of 1.5 m span: a white body with head, yellow beak and grey tail on the bone
// "body", and grey wings with black tips on "left" and "right", hinged at the body's sides.
// "walk" beats the wings, "pause" holds them raised (alarmed), "loiter" glides on them.
bool write_gull(const fs::path& path) {
  kit::shape s;
  const std::uint32_t white = s.add_material(kit::paint(0.95f, 0.95f, 0.93f));
  const std::uint32_t yellow = s.add_material(kit::paint(0.95f, 0.8f, 0.1f));
  const std::uint32_t grey = s.add_material(kit::paint(0.6f, 0.63f, 0.68f));
  const std::uint32_t black = s.add_material(kit::paint(0.08f, 0.08f, 0.08f));
  s.ellipsoid({0.0f, 0.0f, -0.01f}, {0.09f, 0.08f, 0.27f}, 8, white);
  s.ellipsoid({0.0f, 0.06f, 0.3f}, {0.06f, 0.06f, 0.07f}, 8, white);
  s.box({-0.02f, 0.04f, 0.36f}, {0.02f, 0.07f, 0.45f}, yellow);
  s.box({-0.08f, -0.02f, -0.42f}, {0.08f, 0.02f, -0.26f}, grey);
  for (const float side : {-1.0f, 1.0f}) {
    const float in = 0.1f * side, mid = 0.6f * side, tip = 0.75f * side;
    s.box({std::fmin(in, mid), -0.01f, -0.14f}, {std::fmax(in, mid), 0.01f, 0.12f}, grey);
    s.box({std::fmin(mid, tip), -0.01f, -0.12f}, {std::fmax(mid, tip), 0.01f, 0.06f}, black);
  }
  // The wings' boxes start at the body's side; the body stays within it.
  const auto weigh = [](std::size_t, const vector3& p) -> kit::bone_weights {
    if (p.x < -0.099f && std::fabs(p.y) < 0.02f) return {{1, 1.0f}};
    if (p.x > 0.099f && std::fabs(p.y) < 0.02f) return {{2, 1.0f}};
    return {{0, 1.0f}};
  };
  const vector3 along{0, 0, 1};
  const auto beat = [&](const char* name, float left_a, float left_b, std::uint32_t step) {
    return kit::animation_set{name,
                              {kit::turn("left", along, {left_a, left_b, left_a}, step),
                               kit::turn("right", along, {-left_a, -left_b, -left_a}, step)}};
  };
  return kit::write_skinned(
      path, "gull", s.build("gull_body"),
      {{"body", -1, {0, 0, 0}}, {"left", 0, {-0.1f, 0, 0}}, {"right", 0, {0.1f, 0, 0}}}, weigh,
      {beat("walk", 0.5f, -0.4f, 10), beat("pause", 0.9f, 1.1f, 15),
       beat("loiter", 0.08f, -0.05f, 30)});
}

// A reef fish 0.6 m long, its tail bent toward one side: `bend` moves each point behind the
// middle sideways in proportion to its distance behind it. Both shapes have the same vertices.
platform::model::x_mesh fish(float bend) {
  kit::shape s;
  const std::uint32_t orange = s.add_material(kit::paint(0.95f, 0.55f, 0.1f));
  const std::uint32_t fin = s.add_material(kit::paint(0.9f, 0.85f, 0.2f));
  const std::uint32_t eye = s.add_material(kit::paint(0.05f, 0.05f, 0.05f));
  s.ellipsoid({0.0f, 0.0f, 0.02f}, {0.05f, 0.09f, 0.22f}, 8, orange);
  s.box({-0.01f, -0.1f, -0.38f}, {0.01f, 0.1f, -0.2f}, fin);
  s.box({-0.052f, 0.02f, 0.14f}, {0.052f, 0.04f, 0.17f}, eye);
  platform::model::x_mesh m = s.build("fish");
  for (platform::model::x_vertex& v : m.vertices) {
    if (v.position.z < -0.05f) v.position.x += bend * (-0.05f - v.position.z);
  }
  return m;
}

// A deer: body, neck and head on the root, four legs hinged at the hips and shoulders that swing
// in pairs through a 30-tick walk cycle (one second at 30 ticks a second).
bool write_deer(const fs::path& path) {
  const platform::model::x_material brown = kit::paint(0.55f, 0.36f, 0.2f);
  const platform::model::x_material dark = kit::paint(0.25f, 0.17f, 0.1f);
  kit::node root("deer");
  const std::uint32_t coat = root.mesh.add_material(brown);
  const std::uint32_t tail = root.mesh.add_material(kit::paint(0.95f, 0.93f, 0.9f));
  root.mesh.ellipsoid({0.0f, 0.95f, -0.02f}, {0.2f, 0.21f, 0.65f}, 10, coat);
  root.mesh.tube({0.0f, 1.05f, 0.5f}, {0.0f, 1.5f, 0.64f}, 0.08f, 6, coat);
  root.mesh.ellipsoid({0.0f, 1.52f, 0.76f}, {0.09f, 0.1f, 0.19f}, 8, coat);
  root.mesh.box({-0.05f, 1.02f, -0.72f}, {0.05f, 1.12f, -0.62f}, tail);
  kit::animation_set walk{"walk", {}};
  const vector3 hips[] = {{-0.13f, 0.8f, 0.5f}, {0.13f, 0.8f, 0.5f},
                          {-0.13f, 0.8f, -0.55f}, {0.13f, 0.8f, -0.55f}};
  for (int i = 0; i < 4; ++i) {
    const std::string name = "leg" + std::to_string(i);
    kit::node& leg = root.child(name, hips[i]);
    const std::uint32_t hide = leg.mesh.add_material(brown);
    const std::uint32_t hoof = leg.mesh.add_material(dark);
    leg.mesh.tube({0.0f, 0.0f, 0.0f}, {0.0f, -0.72f, 0.0f}, 0.04f, 6, hide);
    leg.mesh.box({-0.045f, -0.8f, -0.05f}, {0.045f, -0.72f, 0.05f}, hoof);
    // Diagonal pairs swing together, the other pair against them.
    const float swing = (i == 0 || i == 3) ? 0.35f : -0.35f;
    walk.tracks.push_back(kit::turn(name, {1, 0, 0}, {swing, -swing, swing}, 15));
  }
  return kit::write_model(path, {root}, {walk}, 30);
}

// A gull's cry: three falling calls with their overtones.
samples gull_cry() {
  samples s = silence(1.6, rate);
  for (int call = 0; call < 3; ++call) {
    const double start = 0.1 + 0.45 * call, length = 0.32;
    double phase = 0.0;
    for (int i = 0; i < static_cast<int>(length * rate); ++i) {
      const double t = static_cast<double>(i) / rate;
      const double hertz = 2100.0 - 900.0 * t / length;
      phase += two_pi * hertz / rate;
      const double envelope = std::min(1.0, t / 0.02) * std::min(1.0, (length - t) / 0.08);
      const double v = std::sin(phase) + 0.4 * std::sin(2.0 * phase) + 0.2 * std::sin(3.0 * phase);
      s[static_cast<std::size_t>(start * rate) + static_cast<std::size_t>(i)] +=
          static_cast<float>(envelope * v);
    }
  }
  normalise(s, 0.8f);
  return s;
}

// A deer's bark: a rough low call with a breath of noise.
samples deer_bark() {
  samples s = silence(0.6, rate);
  add_tone(s, rate, 0.02, 0.35, 380.0, 0.6f, 4, 0.01, 0.12);
  noise breath(41);
  for (std::size_t i = 0; i < s.size(); ++i) {
    const double t = static_cast<double>(i) / rate;
    s[i] += 0.25f * breath.next() * static_cast<float>(std::exp(-t / 0.1));
  }
  fade_ends(s, rate, 0.01);
  normalise(s, 0.8f);
  return s;
}

bool write_animals(const fs::path& root) {
  const fs::path animals = root / "animals";
  std::error_code error;
  for (const char* folder : {"gull", "fish", "deer"}) fs::create_directories(animals / folder, error);
  if (error) return false;
  const fs::path gull = animals / "gull", fish_folder = animals / "fish", deer = animals / "deer";
  return write_text(gull / "animal.cfg",
                    "2 [fps] 8 [min_vel] 14 [max_vel] 0.5 [homing_constant] 20 [min_alt] 80 "
                    "[max_alt] 30 [rmin] 300 [rmax] 10 [change_time] 0.3 [loiter_prob] 0 "
                    "[night]\n@\nA herring gull. It circles over the sea and the shore around "
                    "the viewer, crying when it comes close, and goes to roost at night.\n") &&
         write_gull(gull / "animal_s.x") && write_wave(gull / "animal.wav", gull_cry(), rate) &&
         write_text(fish_folder / "animal.cfg",
                    "2 [fps] 1 [min_vel] 3 [max_vel] 0.5 [homing_constant] -8 [min_alt] -2 "
                    "[max_alt] 5 [rmin] 60 [rmax] 8 [change_time] 1 [night]\n@\nA reef fish. "
                    "It swims a few metres down in water deeper than eight metres, around the "
                    "viewer below the surface.\n") &&
         kit::write_mesh(fish_folder / "animal1.x", fish(-0.6f)) &&
         kit::write_mesh(fish_folder / "animal2.x", fish(0.6f)) &&
         write_text(deer / "animal.cfg",
                    "30 [fps] 0.5 [min_vel] 2 [max_vel] 0.3 [homing_constant] 0 [min_alt] 0 "
                    "[max_alt] 15 [rmin] 150 [rmax] 12 [change_time] 1 [night]\n@\nA roe deer. "
                    "It walks on the land around the viewer and barks when someone comes "
                    "close.\n") &&
         write_deer(deer / "animal_a.x") && write_wave(deer / "animal.wav", deer_bark(), rate);
}

const world_step step("animals", &write_animals);

}  // namespace
