// The default world's weapons: the gunfire's glow and its splash and blast atlases, the shared
// weapons with their meshes and sounds, the stores of the jet, the submarine and the patrol boat
// (the launch's files, on the other side), and the coast's own flak by the harbour, whose copy in
// the scenery's folder wins over the shared one of the same name.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "model_kit.h"
#include "pictures.h"
#include "synth.h"
#include "world_steps.h"

namespace {

namespace fs = std::filesystem;
namespace img = platform::image;
namespace model = platform::model;
using model_kit::node;
using model_kit::paint;
using model_kit::vector3;
using namespace world_pictures;

bool write_text(const fs::path& path, const std::string& text) {
  std::error_code error;
  fs::create_directories(path.parent_path(), error);
  std::ofstream out(path, std::ios::binary);
  out << text;
  return static_cast<bool>(out);
}

// ---- graphics ----

// A soft white-hot glow that fades to its edge: a tracer's head.
std::uint32_t glow(float s, float t) {
  const float r = std::min(1.0f, radius(s, t));
  const float a = (1.0f - r) * (1.0f - r);
  return argb(a, 1.0f, mix(0.6f, 1.0f, a), mix(0.2f, 0.9f, a));
}

// 16 frames in a 4 x 4 atlas, frame f at row f div 4: a puff that grows and thins out with f,
// ragged by noise. `hot` turns the water's white into the fire's orange and smoke.
std::uint32_t puff_frame(float s, float t, bool hot) {
  const int column = std::min(3, static_cast<int>(s * 4.0f));
  const int row = std::min(3, static_cast<int>(t * 4.0f));
  const float f = static_cast<float>(row * 4 + column) / 15.0f;
  const float u = s * 4.0f - static_cast<float>(column), v = t * 4.0f - static_cast<float>(row);
  const float size = 0.35f + 0.6f * f;
  const float ragged = 0.75f + 0.5f * tiled_noise(u, v, 4, 3, hot ? 91 : 92);
  const float r = radius(u, v) / size * ragged;
  const float a = std::max(0.0f, 1.0f - r) * (1.0f - 0.85f * f);
  if (!hot) return argb(a, 0.9f, 0.95f, 1.0f);
  const float heat = std::max(0.0f, 1.0f - 1.6f * f - 0.5f * r);
  return argb(a, mix(0.35f, 1.0f, heat), mix(0.3f, 0.7f, heat), mix(0.28f, 0.2f, heat));
}

bool write_graphics(const fs::path& root) {
  const fs::path g = root / "graphics";
  return draw(g / "flame.dds", img::format::a8r8g8b8, 64, 64, glow) &&
         draw(g / "splash.dds", img::format::a8r8g8b8, 256, 256,
              [](float s, float t) { return puff_frame(s, t, false); }) &&
         draw(g / "blast.dds", img::format::a8r8g8b8, 256, 256,
              [](float s, float t) { return puff_frame(s, t, true); });
}

// ---- sounds ----

bool write_sounds(const fs::path& root) {
  namespace synth = world_synth;
  constexpr int rate = 22050;
  // A sharp report: a burst of noise over a low thump.
  synth::samples fire = synth::silence(0.3, rate);
  synth::noise n(57);
  for (std::size_t i = 0; i < fire.size(); ++i) {
    const double time = static_cast<double>(i) / rate;
    fire[i] = n.next() * static_cast<float>(std::exp(-time / 0.04));
  }
  synth::add_tone(fire, rate, 0.0, 0.3, 70.0, 0.8f, 2, 0.002, 0.08);
  synth::normalise(fire, 0.9f);
  // The hiss of a motor in flight, looped: noise smoothed into a rush.
  synth::samples flight = synth::silence(1.0, rate);
  float state = 0.0f;
  for (float& v : flight) {
    state = 0.7f * state + 0.3f * n.next();
    v = state;
  }
  synth::fade_ends(flight, rate, 0.01);
  synth::normalise(flight, 0.6f);
  return synth::write_wave(root / "sounds" / "fire.wav", fire, rate) &&
         synth::write_wave(root / "sounds" / "flight.wav", flight, rate);
}

// ---- meshes ----

// A weapon part of one mesh, its frame at the origin.
bool write_part(const fs::path& path, model_kit::shape&& s) {
  node n("part");
  n.mesh = std::move(s);
  return model_kit::write_model(path, {n});
}

// A round body along z with its nose at the origin and its tail `length` behind: the shape the
// weapon measures its shell by.
model_kit::shape round_body(float length, float radius, const model::x_material& colour,
                            bool finned) {
  model_kit::shape s;
  const std::uint32_t m = s.add_material(colour);
  s.revolve({0.0f, 0.0f, -length}, {0.0f, 0.0f, 1.0f},
            {{0.6f * radius, 0.0f},
             {radius, 0.1f * length},
             {radius, 0.8f * length},
             {0.3f * radius, length}},
            10, m, model_kit::no_uv);
  if (finned) {
    for (int side : {-1, 1}) {
      s.box({side > 0 ? radius : -3.0f * radius, -0.1f * radius, -length},
            {side > 0 ? 3.0f * radius : -radius, 0.1f * radius, -0.8f * length}, m);
      s.box({-0.1f * radius, side > 0 ? radius : -3.0f * radius, -length},
            {0.1f * radius, side > 0 ? 3.0f * radius : -radius, -0.8f * length}, m);
    }
  }
  return s;
}

model_kit::shape box_part(const vector3& lo, const vector3& hi, const model::x_material& colour) {
  model_kit::shape s;
  s.box(lo, hi, s.add_material(colour));
  return s;
}

model_kit::shape barrel_part(float length, float radius, const model::x_material& colour) {
  model_kit::shape s;
  s.tube({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, length}, radius, 8, s.add_material(colour));
  return s;
}

// A gun mount: a base, a turret that turns on it and a barrel that rises from the turret.
bool write_mount(const fs::path& d, float size, const model::x_material& colour) {
  return write_part(d / "base.x", box_part({-size, 0.0f, -size}, {size, 0.4f * size, size}, colour)) &&
         write_part(d / "turret.x",
                    box_part({-0.6f * size, 0.0f, -0.6f * size}, {0.6f * size, 0.7f * size, 0.6f * size},
                             colour)) &&
         write_part(d / "barrel.x", barrel_part(2.0f * size, 0.08f * size, colour));
}

// The wreck of a mount: its base knocked askew, the barrel lying across it.
bool write_wreck(const fs::path& path, float size) {
  model_kit::shape s;
  const std::uint32_t black = s.add_material(paint(0.08f, 0.07f, 0.06f));
  s.box({-size, 0.0f, -size}, {size, 0.25f * size, 0.8f * size}, black);
  s.tube({-size, 0.3f * size, -0.5f * size}, {size, 0.2f * size, 0.7f * size}, 0.08f * size, 6,
         black);
  return write_part(path, std::move(s));
}

// ---- weapons ----

struct shared_weapon {
  const char* name;
  const char* cfg;
};

// Each a line of values and their keys, as weapon.cfg is read. The engagement window measures
// elevation downward, so the aimed mounts' limits span both signs to engage what flies above.
const shared_weapon shared_weapons[] = {
    {"cannon", "10 [salvo_rate] 800 [launch_vel] 0.3 [salvo_size]\r\n"},
    {"turret_gun",
     "0 [fixed_rotation] 0 [fixed_elevation] 5 [salvo_rate] 600 [launch_vel] 0.3 [salvo_size] "
     "-3 [beta_base_min] 3 [beta_base_max] -1.2 [gama_base_min] 1.2 [gama_base_max] "
     "1500 [max_engage] 0.8 [turret_y] 0.5 [barrel_y] 1 [launch_z]\r\n"},
    {"missile",
     "1 [weapon_guided] 85 [mass] 6000 [thrust] 4 [burn_time] 40 [launch_vel] 30 [kill_radius] "
     "20 [time_max] 2 [weapon_group] -0.3 [launch_y]\r\n"},
    {"rocket", "10 [mass] 3000 [thrust] 1.5 [burn_time] 60 [launch_vel] 15 [kill_radius]\r\n"},
    {"bomb",
     "250 [mass] 0.1 [cross_section] 0.05 [cd0] 60 [kill_radius] -0.4 [launch_y]\r\n"},
    {"laser", "1 [laser_weapon] 0.05 [laser_width] 0.5 [burn_time] 10 [damage]\r\n"},
    {"torpedo",
     "1 [weapon_guided] 0 [explodes_in_water] 500 [mass] 2000 [thrust] 60 [burn_time] "
     "10 [launch_vel] 40 [kill_radius] 90 [time_max]\r\n"},
    // The shared flak, which the coast's own copy of the same name replaces there.
    {"flak",
     "0 [fixed_rotation] 0 [fixed_elevation] 2 [salvo_rate] 400 [launch_vel] 0.4 [salvo_size] "
     "-3.14 [beta_base_min] 3.14 [beta_base_max] -1.4 [gama_base_min] 1.4 [gama_base_max] "
     "800 [max_engage] 1 [turret_y] 0.6 [barrel_y] 2 [launch_z]\r\n"},
};

bool write_weapons(const fs::path& root) {
  const fs::path w = root / "weapons";
  const auto grey = paint(0.45f, 0.47f, 0.45f, 1.0f, 0.3f);
  const auto olive = paint(0.3f, 0.33f, 0.22f);
  for (const shared_weapon& s : shared_weapons) {
    if (!write_text(w / s.name / "weapon.cfg", s.cfg)) return false;
  }
  const fs::path coast_flak = root / "scenery" / "coast" / "weapons" / "flak";
  return write_mount(w / "turret_gun", 0.6f, grey) && write_mount(w / "flak", 1.0f, olive) &&
         write_part(w / "missile" / "shell.x", round_body(3.0f, 0.1f, paint(0.9f, 0.9f, 0.88f), true)) &&
         write_part(w / "rocket" / "shell.x", round_body(1.5f, 0.05f, grey, true)) &&
         write_part(w / "bomb" / "shell.x", round_body(2.2f, 0.2f, olive, true)) &&
         write_part(w / "torpedo" / "shell.x", round_body(5.0f, 0.25f, paint(0.2f, 0.2f, 0.22f), false)) &&
         write_part(w / "laser" / "barrel.x", barrel_part(0.6f, 0.05f, paint(0.1f, 0.1f, 0.12f))) &&
         // The coast's flak: on the patrol boat's side, quicker and further reaching.
         write_text(coast_flak / "weapon.cfg",
                    "2 [axis_allied] 0 [fixed_rotation] 0 [fixed_elevation] 6 [salvo_rate] "
                    "700 [launch_vel] 0.4 [salvo_size] -3.14 [beta_base_min] 3.14 [beta_base_max] "
                    "-1.4 [gama_base_min] 1.4 [gama_base_max] 2500 [max_engage] 1 [turret_y] "
                    "0.6 [barrel_y] 2 [launch_z]\r\n") &&
         write_mount(coast_flak, 1.2f, paint(0.35f, 0.3f, 0.25f)) &&
         write_wreck(coast_flak / "broken.x", 1.2f);
}

// ---- the vehicles' stores ----

bool write_stores(const fs::path& root) {
  const fs::path v = root / "vehicles";
  const bool stores =
      write_text(v / "jet" / "stores.cfg",
                 "5 [stores_num]\r\n"
                 "cannon [name] 0 [x] 0 [y] 6 [z]\r\n"
                 "missile [name] -3 [x] -0.4 [y] 0 [z]\r\n"
                 "missile [name] 3 [x] -0.4 [y] 0 [z]\r\n"
                 "bomb [name] -1.2 [x] -0.8 [y] 0 [z]\r\n"
                 "bomb [name] 1.2 [x] -0.8 [y] 0 [z]\r\n") &&
      write_text(v / "submarine" / "stores.cfg",
                 "1 [stores_num]\r\ntorpedo [name] 0 [x] -1 [y] 12 [z]\r\n");
  // The patrol boat is the launch with a gun on its foredeck, on the other side. Without the
  // launch (this step run alone) there is no boat to arm.
  const fs::path launch = v / "launch", boat = v / "patrol_boat";
  std::ifstream cfg(launch / "vehicle.cfg", std::ios::binary);
  if (!cfg) return stores;
  std::string text((std::istreambuf_iterator<char>(cfg)), std::istreambuf_iterator<char>());
  std::error_code error;
  fs::create_directories(boat, error);
  fs::copy(launch, boat, fs::copy_options::recursive | fs::copy_options::overwrite_existing, error);
  return stores && !error && write_text(boat / "vehicle.cfg", text + "2\t[axis_allied]\r\n") &&
         write_text(boat / "stores.cfg",
                    "1 [stores_num]\r\nturret_gun [name] 0 [x] 1 [y] 2 [z]\r\n");
}

bool write_all(const fs::path& root) {
  return write_sounds(root) && write_weapons(root) && write_stores(root);
}

const world_step graphics_step("weapon_graphics", &write_graphics);
// After the vehicles, whose folders the stores join and the patrol boat is copied from.
const world_step weapons_step("weapons", &write_all);

}  // namespace
