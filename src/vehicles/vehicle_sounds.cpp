// The vehicle's bank of 32 positional sounds: loaded from its folder or, for what it lacks, from
// the shared sounds folder (the engine, start and stop sounds by engine type), their volumes,
// and stopping them.
#include <cmath>
#include <string>

#include "app/d3d_app.h"
#include "app/sound_device.h"
#include "vehicles/body_point.h"
#include "vehicles/vehicle.h"

namespace {

constexpr int engine_slot = 3;
constexpr int start_slot = 25;
constexpr int stop_slot = 26;
constexpr int no_engine = 9;  // the plain engine sounds

// The slot files and their minimum distance group.
enum class reach { size, engine, near, far };  // far 100 m, near 50 m
struct sound_slot {
  const char* file;
  reach group;
};
constexpr sound_slot sound_slots[vehicle::sound_count] = {
    {"wind.wav", reach::size},      {"wave.wav", reach::size},     {"walk.wav", reach::size},
    {"engine.wav", reach::engine},  {"stall.wav", reach::size},    {"break.wav", reach::near},
    {"beep.wav", reach::size},      {"chute.wav", reach::near},    {"chuter.wav", reach::near},
    {"turf.wav", reach::size},      {"explode.wav", reach::far},   {"skid.wav", reach::near},
    {"bounce.wav", reach::near},    {"rotor.wav", reach::engine},  {"flow.wav", reach::engine},
    {"splash.wav", reach::near},    {"stress.wav", reach::size},   {"bwave.wav", reach::near},
    {"buzzer.wav", reach::size},    {"bang.wav", reach::near},     {"horn.wav", reach::far},
    {"thrust.wav", reach::engine},  {"thruster.wav", reach::engine}, {"flutter.wav", reach::size},
    {"winch.wav", reach::size},     {"start.wav", reach::engine},  {"stop.wav", reach::engine},
    {"click.wav", reach::far},      {"check.wav", reach::far},     {"change.wav", reach::far},
    {"inside.wav", reach::size},    {"outside.wav", reach::size},
};

// The shared sound's family for an engine type: "prop_", "jet_", "rocket_", "car_" or plain.
const char* engine_family(std::int32_t engine) {
  switch (engine) {
    case 0:
    case 1: return "prop_";
    case 2:
    case 3: return "jet_";
    case 4: return "rocket_";
    case 5:
    case 7: return "car_";
    default: return "";
  }
}

}  // namespace

bool vehicle::load_sound(const char* file, int slot, float min_distance) {
  if (slot < 0 || slot >= sound_count) return false;
  std::string path;
  if (!folder_path(path, file) || !app.file_exists(path)) {
    std::int32_t engine = no_engine;
    if (motor_points[0]) {
      engine = motor_points[0]->motor_type;
    } else if (motor_points[1]) {
      engine = motor_points[1]->motor_type;
    } else if (main_rotor_point) {
      engine = 3;  // a rotor without a motor of its own sounds like a turbine
    }
    const std::string family = engine_family(engine);
    switch (slot) {
      case engine_slot: path = "sounds\\" + family + "engine.wav"; break;
      case start_slot: path = "sounds\\" + family + "start.wav"; break;
      case stop_slot: path = "sounds\\" + family + "stop.wav"; break;
      default: path = std::string("sounds\\") + file; break;
    }
    if (!app.file_exists(path)) {
      app.log("Failed to load %s", path.c_str());
      return false;
    }
  }
  sounds[slot] = sound_card.load_wave(path.c_str());
  if (!sounds[slot]) return false;
  sounds[slot]->set_min_distance(min_distance);
  return true;
}

void vehicle::load_sounds() {
  if (sound_card.initialised) {
    const float engine_reach =
        is_surface_type() ? 2.0f * size : 2.0f * std::sqrt(std::fmax(0.0f, mass));
    for (reach group : {reach::size, reach::engine, reach::near, reach::far}) {
      const float distance = group == reach::size     ? size
                             : group == reach::engine ? engine_reach
                             : group == reach::near   ? 50.0f
                                                      : 100.0f;
      for (int slot = 0; slot < sound_count; ++slot) {
        if (sound_slots[slot].group == group) load_sound(sound_slots[slot].file, slot, distance);
      }
    }
  }
  apply_volumes();
}

void vehicle::apply_volumes() {
  for (auto& s : sounds) {
    if (s) sound_card.set_volume(s.get(), sound_card.volume_sounds);
  }
  if (sounds[0]) sound_card.set_volume(sounds[0].get(), sound_card.volume_wind);
  if (sounds[1]) sound_card.set_volume(sounds[1].get(), sound_card.volume_wave);
  for (int slot : {engine_slot, start_slot, stop_slot}) {
    if (sounds[slot]) sound_card.set_volume(sounds[slot].get(), sound_card.volume_engine);
  }
}

void vehicle::stop_sounds() {
  for (auto& s : sounds) {
    if (s) sound_card.stop(s.get());
  }
}
