// The scene's own sounds: the ten scene sounds and the one-shot sound file, their volumes and the
// animals', and the ambient wind and wave sounds of the frame update.
#include "scene/scene_sounds.h"

#include <algorithm>
#include <cmath>

#include "app/sound_device.h"
#include "environment/animal.h"
#include "platform/math/math.h"
#include "scene/scene.h"
#include "scene/scene_proxie.h"
#include "scene_graph/frame.h"
#include "vehicles/vehicle.h"

namespace {

// Loads, plays, stops and sets the volumes of the buffers held in the scene's sounds array, where
// each path's place in sound_files is its index. The proxie methods go through scene_sound, which
// checks the index, while the scene's own methods take the buffers directly. Each ambient update
// leaves at most one of wind and wave looping, at a rate computed from the camera's movement.
constexpr const char* sound_files[scene::sound_count] = {
    "sounds\\wind.wav",  "sounds\\thunder.wav", "sounds\\rain.wav",   "sounds\\wave.wav",
    "sounds\\click.wav", "sounds\\check.wav",   "sounds\\change.wav", "sounds\\beep.wav",
    "sounds\\mark.wav",  "sounds\\horn.wav"};

constexpr float sea_level_density = 1.225f;
constexpr float tropopause = 11000.0f;

// Turns an index outside the table into null, so a bad number never reads past the array; the
// callers hand that null on to the sound card.
sound_buffer* scene_sound(int index) {
  if (index < 0 || index >= scene::sound_count) return nullptr;
  return world.sounds[index].get();
}

}  // namespace

// The two formulas meet at the tropopause, both giving about 0.364 at 11000, so the wind's pitch
// does not jump there. The split also keeps the base of the power positive.
float standard_air_density(float altitude) {
  if (altitude <= tropopause) {
    return sea_level_density * std::pow(1.0f - 2.2557e-5f * altitude, 4.2561f);
  }
  return 2.06211f / std::exp(0.000157688f * altitude);
}

// Dividing by the sea level density makes the factor 1 at altitude 0: a move of -20 with a wind of
// 5 gives 25 and so 25100. At 11000 the same air gives about 7500, and the cap holds the result at
// 50100.
int wind_sound_frequency(float forward_move, float wind_speed, float altitude) {
  const float felt =
      (std::fabs(forward_move) + wind_speed) * standard_air_density(altitude) / sea_level_density;
  return 100 + static_cast<int>(1000.0f * std::min(50.0f, felt));
}

int wave_sound_frequency(float forward_move) {
  return 100 + static_cast<int>(1000.0f * std::min(50.0f, std::fabs(forward_move)));
}

void scene::load_sounds() {
  if (!sound_card.initialised) return;
  for (int i = 0; i < sound_count; ++i) sounds[i] = sound_card.load_wave(sound_files[i]);
}

void scene::apply_volumes() {
  sound_card.set_volume(sounds[wind_sound].get(), sound_card.volume_wind);
  // Rain has no volume setting of its own and follows the wave's.
  sound_card.set_volume(sounds[rain_sound].get(), sound_card.volume_wave);
  sound_card.set_volume(sounds[wave_sound].get(), sound_card.volume_wave);
  // The "change" sound keeps the volume it was loaded with.
  for (int i : {thunder_sound, click_sound, check_sound, beep_sound, mark_sound, horn_sound}) {
    sound_card.set_volume(sounds[i].get(), sound_card.volume_sounds);
  }
  set_music_volume(sound_card.volume_music);
  for (int i = 0; i < animal_count; ++i) animals[i]->apply_volume();
}

void scene::update_ambient_sound(float forward_move, bool camera_in_vehicle) {
  if (!sound_card.initialised || !sound_card.sound_on) return;
  sound_buffer* wind = sounds[wind_sound].get();
  sound_buffer* wave = sounds[wave_sound].get();
  if (camera_in_vehicle) {
    sound_card.stop(wind);
    sound_card.stop(wave);
  } else if (proxie.camera_above_water) {
    sound_card.stop(wave);
    sound_card.set_frequency(
        wind, wind_sound_frequency(forward_move, proxie.wind_speed, proxie.camera_alt));
    sound_card.play_looping(wind);
  } else {
    sound_card.stop(wind);
    sound_card.set_frequency(wave, wave_sound_frequency(forward_move));
    sound_card.play_looping(wave);
  }
  sound_card.commit_deferred();
}

void scene::stop_all_sounds() {
  for (const sound_buffer_ptr& s : sounds) sound_card.stop(s.get());
  sound_card.stop(one_shot_sound.get());
  for (int i = 0; i < animal_count; ++i) animals[i]->stop_sound();
  for (int i = 0; i < vehicle_count; ++i) vehicles[i]->stop_sounds();
  if (frame* objects = proxie.objects_root()) objects->stop_sounds();
}

void scene_proxie::play_sound(int index) {
  sound_card.play(scene_sound(index));
}

void scene_proxie::stop_sound(int index) {
  sound_card.stop(scene_sound(index));
}

void scene_proxie::set_sound_volume(int index, int hundredths_db) {
  sound_card.set_volume(scene_sound(index), hundredths_db);
}

void scene_proxie::play_sound_file(const char* path) {
  if (!sound_card.initialised) return;
  // The previous one-shot buffer is released before the next is loaded, so the scene holds one at
  // a time.
  world.one_shot_sound.reset();
  world.one_shot_sound = sound_card.load_wave(path);
  sound_card.set_volume(world.one_shot_sound.get(), sound_card.volume_sounds);
  sound_card.play(world.one_shot_sound.get());
}

void scene_proxie::get_sound_space(frame* source, platform::math::vector3& position,
                                   platform::math::vector3& velocity) {
  constexpr float max_speed = 250.0f;
  world.camera.local_position_of(source, position);
  world.camera.relative_velocity(source, velocity);
  const float speed = platform::math::length(velocity);
  // Scaling the whole vector keeps its direction: (300, 0, 400) has length 500 and becomes (150,
  // 0, 200). A zero velocity never reaches the division.
  if (speed > max_speed) velocity = velocity * (max_speed / speed);
}
