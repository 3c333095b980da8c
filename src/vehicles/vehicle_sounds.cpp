// The vehicle's bank of 32 positional sounds: loaded from its folder or, for what it lacks, from
// the shared sounds folder (the engine, start and stop sounds by engine type), their volumes,
// and stopping them.
#include <algorithm>
#include <cmath>
#include <string>

#include "app/d3d_app.h"
#include "app/sound_device.h"
#include "environment/smoke.h"
#include "environment/sprinkle.h"
#include "missions/weapon.h"
#include "platform/audio/device.h"
#include "platform/math/math.h"
#include "scene/scene_proxie.h"
#include "scene_graph/mesh.h"
#include "vehicles/body_point.h"
#include "vehicles/vehicle.h"

namespace {

// Fills a bank of sound slots and, on later frames, drives it from the vehicle's state.
// load_sounds comes first, since it fills the slots that the rest reads and then sets their
// volumes. A frame enters through update_sounds or update_sounds_remote; both share
// update_common_sounds, which derives a frequency per loop from speed, rpm or power and lets a
// loop run only above a threshold. The member audible carries the result of the supersonic test to
// the wind, engine and flow loops. keep_water_line works out spray_intensity and beam, which
// update_emitters passes on to the spray and wakes.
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
// A file's place in this table is its slot number, so the order must agree with the slot constants
// and with slot_index below: explode.wav is entry 10 and explode is 10.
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

// The vehicle's own file wins over the shared one. If neither file exists the slot keeps what it
// held; if the wave fails to load the slot becomes null.
bool vehicle::load_sound(const char* file, int slot, float min_distance) {
  if (slot < 0 || slot >= sound_count) return false;
  std::string path;
  if (!folder_path(path, file) || !app.file_exists(path)) {
    std::int32_t engine = no_engine;
    // Motor 1 is asked only when motor 0 is absent, so one motor decides the sound for the whole
    // vehicle.
    if (motor_points[0]) {
      engine = motor_points[0]->motor_type;
    } else if (motor_points[1]) {
      engine = motor_points[1]->motor_type;
    } else if (main_rotor_point) {
      engine = 3;  // a rotor without a motor of its own sounds like a turbine
    }
    const std::string family = engine_family(engine);
    // Only these three slots take the family prefix. With engine type 3, slot 3 becomes
    // sounds\jet_engine.wav, while slot 11 is sounds\skid.wav for any engine.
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
    // Surface types reach twice their size, others twice the square root of their mass: a mass of
    // 900 gives 60. The fmax keeps a negative mass from turning the root into NaN.
    const float engine_reach =
        is_surface_type() ? 2.0f * size : 2.0f * std::sqrt(std::fmax(0.0f, mass));
    // One pass per distance group. A slot belongs to exactly one group, so it is loaded once.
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
  // Runs even without a sound card, because it also passes the volume on to the stations.
  apply_volumes();
}

void vehicle::apply_volumes() {
  // The general volume goes to the whole bank first; the wind, wave and engine volumes below then
  // overwrite it in their own slots, so this order matters.
  for (auto& s : sounds) {
    if (s) sound_card.set_volume(s.get(), sound_card.volume_sounds);
  }
  if (sounds[0]) sound_card.set_volume(sounds[0].get(), sound_card.volume_wind);
  if (sounds[1]) sound_card.set_volume(sounds[1].get(), sound_card.volume_wave);
  for (int slot : {engine_slot, start_slot, stop_slot}) {
    if (sounds[slot]) sound_card.set_volume(sounds[slot].get(), sound_card.volume_engine);
  }
  for (int i = 0; i < station_count; ++i) {
    if (stations[i]) stations[i]->apply_volume();
  }
}

void vehicle::stop_sounds() {
  for (auto& s : sounds) {
    if (s) sound_card.stop(s.get());
  }
}

namespace {

using platform::math::vector3;
using platform::math::dot;
using platform::math::vec3_normalize;

enum slot_index : int {
  wind = 0,
  wave = 1,
  walk = 2,
  engine = 3,
  stall_slot = 4,
  beep = 6,
  turf = 9,
  explode = 10,
  skid = 11,
  bounce = 12,
  rotor = 13,
  flow_slot = 14,
  splash = 15,
  stress = 16,
  bwave = 17,
  buzzer = 18,
  bang = 19,
  horn_slot = 20,
  start_sound = 25,
  stop_sound = 26,
  inside = 30,
  outside = 31,
};

constexpr float pi = 3.14159265f;

bool sound_ready() { return sound_card.initialised && sound_card.sound_on; }

int hertz(float f) { return static_cast<int>(f); }

}  // namespace

void vehicle::play_slot(int slot) {
  if (slot >= 0 && slot < sound_count) sound_card.play(sounds[slot].get());
}

// A looping sound at a frequency while `on`, else stopped.
void vehicle::loop_slot_while(int slot, bool on, float frequency) {
  // An empty slot is skipped. A negative frequency leaves the buffer's own frequency alone, for
  // loops that have no pitch to follow.
  sound_buffer* s = sounds[slot].get();
  if (!s) return;
  if (on) {
    if (frequency >= 0.0f) sound_card.set_frequency(s, hertz(frequency));
    sound_card.play_looping(s);
  } else {
    sound_card.stop(s);
  }
}

void vehicle::update_sounds() {
  if (!sound_ready()) return;
  if (root_point) {
    const body_point& root = *root_point;
    // The size of the spray against the waves picks the sound: with wave_scale 0.5, an intensity
    // up to 1 plays bwave and a larger one splash.
    if (root.touched_water) play_slot(spray_intensity <= 2.0f * wave_scale ? bwave : splash);
    if (root.touched_ground || root.wheel_touched) play_slot(bounce);
    if (root.bumper_touch || root.bumper_impact) play_slot(bang);
    if (root.bumper_hard_impact) sound_card.restart(sounds[explode].get());
  }
  if (over_g) play_slot(stress);
  update_common_sounds(false);
  // The gliders have no skid loop here; their ground contact is heard through the walk loop in
  // update_common_sounds.
  if (type != type_hang_glider && type != type_para_glider) {
    loop_slot_while(skid, root_point && root_point->skid);
  }
  update_listener_sounds();
}

void vehicle::update_sounds_remote() {
  if (sound_ready()) {
    // The contact flags of the body points are not read on this path, so a skid loop left running
    // would have nothing to end it.
    if (sounds[skid]) sound_card.stop(sounds[skid].get());
    update_common_sounds(true);
  }
  // Stands outside the sound check because it also maintains spray_intensity, beam and airspeed,
  // which are needed when the sound is off.
  if (type == type_boat || type == type_sub) keep_water_line();
}

void vehicle::update_common_sounds(bool remote) {
  if (stall) play_slot(stall_slot);

  // Audible unless the test below says otherwise, so slower vehicles and the inside view always
  // hear the loops.
  audible = 1;
  if (mach > 1.0f && !inside_view && proxie.near_view && mass_frame &&
      proxie.current_camera.world) {
    const platform::math::matrix& eye = *proxie.current_camera.world;
    const vector3 at = mass_frame->world_position();
    const vector3 d = vec3_normalize({at.x - eye.m[3][0], at.y - eye.m[3][1], at.z - eye.m[3][2]});
    const vector3 f = vec3_normalize(
        {mass_frame->world.m[2][0], mass_frame->world.m[2][1], mass_frame->world.m[2][2]});
    // Cosine of the Mach cone's half angle. At mach 2 it is sqrt(3)/2 = 0.866, so the camera hears
    // the vehicle only when it lies within 30 degrees of straight behind it. Mach above 1 keeps
    // the root real.
    const float cone = std::sqrt(mach * mach - 1.0f) / mach;
    const std::uint8_t hears = cone < dot(d, f) ? 1 : 0;
    // The boom sounds once, on the frame the cone reaches the camera. heard_last_ is stored below
    // on slower frames too, so the next change is judged against the frame just before it.
    if (hears && !heard_last_) sound_card.restart(sounds[explode].get());
    audible = hears;
  }
  heard_last_ = audible;

  const float forward = std::fabs(ground_speed);
  // Rolling starts above a ground speed of 0.2 (1000 / 5000) and its pitch stops rising at 4
  // (20000 / 5000).
  const float ground_frequency = std::min(20000.0f, forward * 5000.0f);
  const bool rolling = on_ground && ground_frequency > 1000.0f;
  if (type == type_hang_glider || type == type_para_glider) {
    loop_slot_while(walk, rolling, ground_frequency);
  } else {
    loop_slot_while(turf, rolling, ground_frequency);
  }

  float wind_frequency = 0.0f;
  if (type == type_boat && !remote) {
    wind_frequency = true_airspeed * 1000.0f;
  } else {
    // Follows dynamic pressure: at the reference speed and a density of 1.2 the frequency is 6000.
    // The floor of 0.01 prevents a division by zero.
    const float r = airspeed / std::max(0.01f, reference_speed);
    wind_frequency = r * r * air_density * 5000.0f;
  }
  wind_frequency = std::min(20000.0f, wind_frequency);
  loop_slot_while(wind, proxie.camera_above_water && wind_frequency > 1000.0f && audible,
                  wind_frequency);

  const float wave_frequency = std::min(20000.0f, forward * 1000.0f);
  loop_slot_while(wave, in_water && wave_frequency > 1000.0f, wave_frequency);

  // A remote vehicle uses its engine power in place of the rpm ratio. At 80 percent of rpm_max the
  // loop runs at 20000; below 4 percent it is silent.
  const float engine_frequency =
      remote ? engine_power * 25000.0f : engine_rpm / std::max(1.0f, rpm_max) * 25000.0f;
  loop_slot_while(engine, engine_frequency > 1000.0f && audible, engine_frequency);
  loop_slot_while(flow_slot, afterburner_on && audible);

  // Climb and sink both raise the pitch: +3 gives 18000 on the beep and -3 gives 18000 on the
  // buzzer. The clamp is reached at 5 either way.
  if (vertical_speed > vario_climb && sounds[beep]) {
    sound_card.set_frequency(sounds[beep].get(),
                             hertz(std::clamp(15000.0f + 1000.0f * vertical_speed, 0.0f, 20000.0f)));
    play_slot(beep);
  } else if (vertical_speed < vario_sink && sounds[buzzer]) {
    sound_card.set_frequency(sounds[buzzer].get(),
                             hertz(std::clamp(15000.0f - 1000.0f * vertical_speed, 0.0f, 20000.0f)));
    play_slot(buzzer);
  }

  if (type == type_autogyro || type == type_helicopter) {
    loop_slot_while(rotor, rotor_speed > pi, rotor_speed * 350.0f);
  }

  if (static_cast<std::int32_t>(proxie.clock_ms) < horn_until) {
    sound_card.play_looping(sounds[horn_slot].get());
  } else if (sounds[horn_slot]) {
    sounds[horn_slot]->rewind();
  }

  // Compares with the state last sounded, so start or stop plays once per change and not on every
  // frame.
  if (engine_on != engine_sound_state) {
    play_slot(engine_on ? start_sound : stop_sound);
    engine_sound_state = engine_on;
  }
}

void vehicle::update_listener_sounds() {
  if (!inside_view) {
    sound_card.stop(sounds[inside].get());
    sound_card.play_looping(sounds[outside].get());
    vector3 position;
    vector3 velocity;
    // Position and velocity are converted once and shared by the whole bank, so all its sounds
    // come from the same place.
    if (mass_frame) proxie.get_sound_space(mass_frame, position, velocity);
    for (auto& s : sounds) {
      if (!s) continue;
      s->set_position(position);
      s->set_velocity(velocity);
    }
  } else {
    sound_card.play_looping(sounds[inside].get());
    sound_card.stop(sounds[outside].get());
    for (auto& s : sounds) {
      if (!s) continue;
      // In the cockpit the sounds sit at one fixed point with no velocity, so the vehicle's motion
      // does not move them.
      s->set_position({0.0f, 0.0f, 1.0f});
      s->set_velocity({});
    }
  }
}

void vehicle::keep_water_line() {
  if (!mass_frame || !body_frame) return;
  const platform::math::matrix& w = mass_frame->world;
  const vector3 forward{w.m[2][0], w.m[2][1], w.m[2][2]};
  // Samples the water ahead of the vehicle by the current beam, which is itself adjusted further
  // down, so each call builds on the last.
  const vector3 at = mass_frame->world_position() + forward * beam;
  float h = 0.0f;
  proxie.get_water_height(at.x, at.z, h);
  const float q = (h - w.m[3][1] + boat_cgy + hydro_alt) / std::max(hydro_alt, boat_offset);
  spray_intensity = std::clamp(q, 0.0f, 2.0f);
  // Tests q and not spray_intensity, which is clamped to 2 and could never pass.
  if (heat > 0.5f && q > 2.0f && q < 3.0f) play_slot(bwave);
  if (body_mesh) {
    const float box_height = body_mesh->box_max.y - body_mesh->box_min.y;
    // Turns the water level on the hull into a profile index from 0 to 255. With a box 2 high and
    // water 1 above its bottom, 127.5 is cut to 127. Heights under 1 count as 1.
    const float slice = (h - body_frame->world.m[3][1] - body_mesh->box_min.y) * 255.0f /
                        std::max(1.0f, box_height);
    const int index = static_cast<int>(std::clamp(slice, 0.0f, 255.0f));
    const float width =
        std::max(0.5f * (body_mesh->box_max.z - body_mesh->box_min.z), hull_profile[index]);
    // Moves beam a share of the way to the new width: with a frame of 0.02 s, a tenth of the gap.
    beam += (width - beam) * 5.0f * proxie.sim_frame_time;
  }
  if (in_water && body_frame) {
    const platform::math::matrix& b = body_frame->world;
    // Replaces airspeed with the part of the velocity along the body's forward axis, so sideways
    // drift does not count and going astern is negative.
    airspeed = dot(vec3_normalize({b.m[2][0], b.m[2][1], b.m[2][2]}), velocity);
  }
}

void vehicle::update_emitters() {
  if (!body_frame) return;
  const float d = water_height - body_frame->world.m[3][1] + hydro_alt;
  const float lo = body_mesh ? body_mesh->box_min.y : 0.0f;
  const float hi = body_mesh ? body_mesh->box_max.y : 0.0f;
  const bool contact = lo <= d && d <= hi;
  const bool near = lo - 10.0f <= d && d <= hi + 10.0f;
  const bool moving = contact && airspeed > 1.0f;
  const float fov = proxie.current_camera.fov ? *proxie.current_camera.fov : 1.0f;
  const float distance = mass_frame ? mass_frame->camera_distance : 0.0f;
  // The visible range grows with size and with a narrower view: a size of 10 is shown within 250
  // at fov 1 and within 500 at fov 0.5.
  const bool close = 25.0f * size > distance * fov;
  spray_setup.emitting = moving ? 1 : 0;
  spray_setup.shown = near && close ? 1 : 0;
  wake_setups[0].emitting = moving ? 1 : 0;
  wake_setups[1].emitting = contact ? 1 : 0;
  proxie.set_wake_emission(wakes[0], moving, beam > 0.0f ? beam : wake_setups[0].size);
  proxie.set_wake_emission(wakes[1], contact, wake_setups[1].size);

  if (spray) {
    spray->emitting = spray_setup.emitting;
    spray->active = spray_setup.shown;
    spray->life_factor = spray_intensity;
    spray->bow_offset = beam;
    spray->spread = spray_setup.side_offset;
  }

  const std::int32_t clock = static_cast<std::int32_t>(proxie.clock_ms);
  for (int i = 0; i < smoke_entry_count; ++i) {
    smoke_entry& s = smoke_entries[i];
    // Entries from smoke_count on have no smoke object behind them, so their values are worked out
    // but not copied to one.
    if (i < smoke_count) s.emission_interval = smokes[i]->period;
    const float n = static_cast<float>(s.particles);
    if (s.horn) {
      const float left = static_cast<float>(std::max(0, horn_until - clock));
      s.active_puffs = s.particles;
      // Grows as the horn's time runs out: with 400 ms left, 20 particles and an interval of 0.05,
      // it is 0.6 * 20 * 0.05 = 0.6.
      s.puff_start_age = (1.0f - left * 0.001f) * n * s.emission_interval;
    } else if (s.idle) {
      s.active_puffs = s.particles;
      s.puff_start_age = engine_on ? 0.0f : n;
    } else {
      float power = engine_power;
      if (twin_engines) power = twin_power[s.position.x >= 0.0f ? 0 : 1];
      // Power scales the puff count, cut to a whole number: 25 particles at half power give 12.
      // With twin engines, the side the smoke sits on decides whose power is used.
      s.active_puffs = static_cast<std::int32_t>(n * power);
      s.puff_start_age = s.sizes[0] * (1.0f - power) * 0.5f;
    }
    if (i < smoke_count) {
      smokes[i]->count = s.active_puffs;
      smokes[i]->burnout = s.puff_start_age;
    }
  }
}
