// What the default world's vehicle models share: a vehicle's sizes as its own vehicle.cfg gives
// them (so that the picture and the physics agree), the paints every model's meshes carry, the
// parts the program moves (propellers and their blurred discs, sticks, wheels), the cockpit a
// pilot sits in, and the families of models, one file each.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "livery.h"
#include "model_kit.h"

namespace vehicle_models {

namespace fs = std::filesystem;
using model_kit::node;
using model_kit::shape;
using model_kit::vector3;

// A vehicle folder of the world and the numbers of its vehicle.cfg.
struct vehicle_config {
  std::string folder;
  fs::path path;  // the folder in the world
  std::map<std::string, float> values;

  // The value of a key as vehicle.cfg gives it, or the program's default for a missing key.
  float get(const std::string& key, float fallback) const;
};
vehicle_config read_config(const fs::path& root, const std::string& folder);

// The materials of every mesh of a vehicle, in this order: its livery, glass, the dark plastic of
// its cockpit, metal, rubber, the seats' cloth, and the translucent disc of a spinning propeller.
enum paint : std::uint32_t { livery_paint, glass, dark, metal, rubber, cloth, blur };
// A frame whose mesh carries the vehicle's paints, its livery from `livery_file`.
node painted(const std::string& name, const vector3& at, const std::string& livery_file);
node& painted_child(node& parent, const std::string& name, const vector3& at,
                    const std::string& livery_file);

// The livery file every model of the folder paints with.
inline const char* livery_file = "livery.jpg";

// A propeller turning about the frame's z at `hub`: the blades in `slow`, their disc in `fast`
// (the names the program spins and swaps by speed).
void propeller(node& body, const std::string& slow, const std::string& fast, const vector3& hub,
               float diameter, int count, const vector3& facing = {0, 0, 1});
// A wheel with its tyre and hub, as a frame of its own or in the body's mesh.
void fixed_wheel(shape& s, const vector3& at, float radius, float width);
// A strut, a line or a leg.
void strut(shape& s, const vector3& from, const vector3& to, float radius, std::uint32_t m = metal);

// A cockpit about the pilot's eye: the seat under it, the panel's shell and glare shield before
// it (low enough to look over), the side walls, and the stick or yoke (a part of its own, named
// `control`, empty for none) where the hand is.
struct cockpit {
  vector3 eye;
  float half_width = 0.5f;    // of the cabin
  float seat_below = 0.8f;    // the seat's cushion under the eye
  float panel_ahead = 0.75f;  // from the eye to the panel's face
  std::string control = "stickl";
  bool yoke = false;
};
void add_cockpit(node& body, const cockpit& c);

// A text file of the vehicle (its parts file), written whole.
bool write_text(const fs::path& path, const std::string& text);

// The families of vehicles; each writes its folders' models and liveries.
bool write_airplanes(const fs::path& root);
bool write_rotorcraft(const fs::path& root);
bool write_light_wings(const fs::path& root);
bool write_surface_vehicles(const fs::path& root);

// A main mesh with its simple far mesh beside it, both checked against the triangle budget.
bool write_vehicle(const vehicle_config& v, const std::string& file, const std::vector<node>& main,
                   const std::vector<node>& simple);

// A vehicle's main mesh (into `file`) and its simple far mesh as `make` builds them, and its
// livery in `paint`.
using model_maker = std::vector<node> (*)(const vehicle_config&, bool simple);
bool write_painted(const vehicle_config& v, const std::string& file, model_maker make,
                   const livery::scheme& paint);

// The most triangles a vehicle's main mesh has.
inline constexpr std::size_t main_mesh_budget = 6000;

}  // namespace vehicle_models
