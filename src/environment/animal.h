// An animal: a bird, fish or land animal living around the viewer, loaded from its folder
// "animals\<name>" (animal.cfg, a skinned, animated or morphing mesh, a sound, and an optional
// behaviour plug-in that moves it). Without a plug-in the built-in behaviour circles and follows
// the viewer, keeps a height above the ground or the water, drifts with the wind or the current,
// loiters, takes fright when the viewer comes close and asks to be removed where it cannot live.
// The scene owns the animals, updates them every frame the simulation runs and deletes those
// whose `remove` is set.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "platform/math/types.h"
#include "platform/os/library.h"
#include "plugins/plugin_abi.h"

class frame;
class mesh;
class SHierarchy;
class CSkinnedMesh;
namespace platform::audio {
class sound_buffer;
}

class animal {
 public:
  static constexpr int name_size = 32;
  // The animation states, as the animation sets name them and the plug-in's record holds them.
  enum behaviour_state : std::int32_t { walk = 0, pause = 1, loiter = 2 };

  animal();
  virtual ~animal();
  animal(const animal&) = delete;
  animal& operator=(const animal&) = delete;

  // Reads the folder of the name (one path component of at most 31 bytes, else refused with
  // "Failed to load %s"), places the animal near the camera and loads its plug-in. True when
  // a mesh of some kind can be drawn; the scene keeps the animal either way.
  bool load(const char* animal_name);
  // The skinned mesh's "walk", "pause" and "loiter" sets among its first twelve: each found
  // gives its state the set's index and period. False without a skinned mesh.
  bool find_animation_sets();
  // One frame: the plug-in's step or the built-in behaviour, then the frame's own update and
  // culling, so that its world matrix, camera distance and visibility are this frame's.
  void update();
  // Poses the mesh at the phase, taking one period off a phase past it, and moves the sound.
  void animate(float* p);
  // The sound at the sounds volume.
  void apply_volume();
  void stop_sound();
  // Releases the meshes, the frame, the sound and the plug-in (delete_animal first).
  void release();

  // animal.cfg: whitespace-separated pairs of a number and its key, to the end of the text or
  // its word "@" (the description of the animal follows it). Unknown keys are ignored and the
  // last of a repeated key wins; a word that is not a number ends the pairs with a line in the
  // log. Values that would break the animal are mended: a scale that is not positive and
  // finite is 1, a negative rmin 0 and a negative rmax 1.
  void read_config(std::string_view text);

  float ground_height = 0.0f;
  float water_height = 0.0f;
  float target_height = 0.0f;
  platform::math::vector3 work;  // toward the viewer, then the step, then the sound position
  platform::math::vector3 sound_velocity;
  platform::math::vector3 drift;  // wind or current displacement of this frame
  std::int32_t alarm_until = 0;   // clock_ms until which a frightened animal keeps its pause
  bool has_sets = false;
  bool morph = false;
  bool animated = false;
  std::int32_t state = walk;
  float walk_set = 0.0f, walk_period = 0.0f;
  float pause_set = 0.0f, pause_period = 0.0f;
  float loiter_set = 0.0f, loiter_period = 0.0f;
  mesh* morph_mesh = nullptr;  // drawn, under the frame; the key shapes have no parent
  mesh* key_mesh_a = nullptr;
  mesh* key_mesh_b = nullptr;
  ::frame* frame = nullptr;  // under the land's managed root
  SHierarchy* anim_mesh = nullptr;
  CSkinnedMesh* skin_mesh = nullptr;
  std::unique_ptr<platform::audio::sound_buffer> sound;
  bool night = true;        // stays at night
  bool underwater = false;  // both altitudes below 0: a fish
  bool on_ground = false;   // both altitudes exactly 0
  bool remove = false;
  char name[name_size] = {};
  float anim_rate = 1.0f;
  float fps = 1.0f;
  float speed = 10.0f;
  float turn_rate = 0.0f;  // heading change per frame, rad
  float altitude = 75.0f;  // above the ground, or for a fish below the surface (negative)
  float heading = 0.0f;
  float homing_constant = 0.25f;
  float homing_gain = 0.25f;
  float min_angle_flap = 0.01f;
  float change_timer = 0.0f;
  float change_time = 10.0f;
  float loiter_prob = 0.5f;
  float min_alt = 75.0f, max_alt = 75.0f;
  float min_vel = 5.0f, max_vel = 5.0f;
  float rmin = 10.0f, rmax = 100.0f;
  float scale = 1.0f;
  float phase = 0.0f;
  float viewer_distance = 0.0f;
  std::unique_ptr<animal_data> plugin_data;
  platform::os::library plugin_module;
  decltype(&create_animal) create_fn = nullptr;
  decltype(&delete_animal) delete_fn = nullptr;
  decltype(&update_animal) update_fn = nullptr;

 private:
  void load_meshes(const char* folder);
  void load_plugin(const char* folder);
  // The built-in behaviour and the plug-in's step of `update`.
  void update_built_in();
  void update_with_plugin();
  // New height, speed and steering gain within the configured ranges, and the phase speed.
  void choose_motion();
  // Puts the set of the state on the skinned mesh and takes the state.
  void select_state(std::int32_t s);
  float period_of(std::int32_t s) const;
  // Moves the frame along its own unscaled axes by metres.
  void move_along(float dx, float dy, float dz);
  void play_sound();
  // The morph's drawn positions: a of the first key shape and b of the second.
  void blend_morph(float a, float b);
};
