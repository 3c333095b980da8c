// A weapon: one gun, rocket, missile, bomb, torpedo or laser with its meshes, its settings
// from "weapons\<name>\weapon.cfg", its aim state, the projectile it has in flight and its four
// sounds. Weapons sit on a vehicle's stations or stand alone in the scenery inside a ground
// weapon. The weapon owns the frames and effects it makes: they hang in the frame tree it was
// loaded into, and it releases them itself.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/math/types.h"

namespace platform::audio {
class sound_buffer;
}

class frame;
class flame;
class mesh;
class smoke;
class sprinkle;
class visual;
class SHierarchy;

class weapon {
 public:
  using vector3 = platform::math::vector3;
  static constexpr int name_size = 40;
  static constexpr int bump_name_size = 32;
  enum sound_slot { fire_sound = 0, flight_sound = 1, explode_sound = 2, check_sound = 3 };
  static constexpr int sound_count = 4;

  weapon();
  virtual ~weapon();
  weapon(const weapon&) = delete;
  weapon& operator=(const weapon&) = delete;

  // Builds the weapon under `parent`: reads weapon.cfg of its folder, makes the frame chain
  // base, turret, barrel and shell with their meshes, the gun's rounds, a bomb's impact marker,
  // a laser's beam and smoke, and the sounds. Set `name` and `base_position` first. False
  // without a parent or a readable weapon.cfg.
  bool load(frame* parent);
  // Reads "<folder>\weapon.cfg" over the defaults and derives the kind and the values that
  // follow from it; false, with "Failed to load %s" in the log, when the file cannot be read.
  bool read_cfg(const std::string& folder);
  // The settings of a weapon.cfg text: word pairs of a number and its key.
  void read_cfg_text(std::string_view text);
  // Sound `slot` from "<folder>\<file>", else "sounds\<file>", heard fully within
  // `min_distance` metres; false, logged, when neither can be read.
  bool load_sound(const char* file, int slot, float min_distance, const std::string& folder);
  // Every loaded sound at the sounds volume setting.
  void apply_volume();
  // Takes the weapon out of action: a projectile in flight comes back to the barrel, rounds in
  // flight stop; `stopped` stays set.
  void stop();
  // Places the fire sound at the base and the flight sound at the shell; a falling bomb's
  // whistle grows with its dynamic pressure.
  void update_sounds();

  // Whether the target lies within the turret's reach (a guided weapon's 0.5 rad wider), the
  // weapon is free to fire at it and has rounds left.
  bool can_engage(frame* candidate);
  // The turret angles that bring the rounds onto the target: its direction, and for weapons
  // that fly through the air the lead on its crossing speed and the drop over its range.
  void aim_at_target();
  // Turns the turret and the barrel a share of 5 x the frame time of what is left to the aim.
  void slew_turret();
  // The target's direction in the barrel's axes; false without a target.
  bool get_aim_angles(float& azimuth, float& elevation);
  // A guided weapon takes the candidate when both its angles off the barrel are below `best`,
  // which becomes the larger of them.
  bool consider_target(frame* candidate, float& best);
  // One shot: the beam on, the rounds flowing, or the shell launched.
  void fire();
  // One step of whatever is in flight, the bomb sight, the animated barrel and the sounds.
  void update();
  // Where a bomb released now would land, stepped in whole seconds: the impact marker goes
  // there and becomes the target.
  void predict_impact();
  // The ground height at the point's x, z; true when it lies above the point.
  bool ground_below(const vector3& p, float& ground);
  // The scene's vehicle and object tests for this weapon's shot at a point, its step `length`
  // widening the margin.
  bool hit_vehicles(const vector3& p, const vector3& direction, float length);
  bool hit_objects(const vector3& p, const vector3& direction, float length);

  // The weapon's folder, "weapons\<name>" or the current object's own copy of it.
  std::string folder() const;

  // ---- effects, frames and sounds ----
  smoke* smoke_trail = nullptr;  // laser impact smoke or a projectile's trail
  flame* motor_flame = nullptr;
  sprinkle* rounds = nullptr;    // a gun's bullets
  visual* laser_beam = nullptr;
  frame* base = nullptr;
  frame* turret = nullptr;
  frame* barrel = nullptr;
  frame* shell = nullptr;
  // The frame being aimed at (a vehicle's main frame, or the impact marker), or none.
  frame* target = nullptr;
  frame* impact_marker = nullptr;  // "ccip", the predicted impact point of a bomb
  mesh* pilot = nullptr;
  SHierarchy* animated_barrel = nullptr;
  std::unique_ptr<platform::audio::sound_buffer> sounds[sound_count];

  // ---- placement and flight ----
  vector3 velocity;        // of the projectile in flight, world m/s
  vector3 base_position;   // of the base frame under its parent, set before loading
  float owner_scale = 1.0f;  // the owner's scale, multiplying weapon.cfg's; set before loading
  vector3 turret_offset;   // in the base frame
  vector3 barrel_offset;   // in the turret frame
  vector3 launch_offset;   // the shell's place in the barrel frame

  // ---- state ----
  std::uint8_t is_bomb = 0;
  std::uint8_t is_gun = 0;
  std::uint8_t is_laser = 0;
  std::uint8_t projectile_flying = 0;
  std::uint8_t rounds_flying = 0;
  std::uint8_t laser_firing = 0;
  std::uint8_t stopped = 0;
  std::int32_t rounds_fired = 0;
  std::int32_t next_laser_test = 0;
  std::int32_t object_hits = 0;
  char name[name_size] = "NULL";
  float dynamic_pressure = 0.0f;
  float shot_timer = 0.0f;
  float since_last_shot = 0.0f;
  float speed = 0.0f;
  float aim_azimuth = 0.0f;
  float aim_elevation = 0.0f;
  float turret_azimuth = 0.0f;
  float barrel_elevation = 0.0f;
  float barrel_time = 0.0f;
  // 1 m until a shell mesh gives its length behind the shell's origin.
  float shell_length = 1.0f;

  // ---- weapon.cfg ----
  std::uint8_t explodes_in_water = 1;
  std::uint8_t fixed_rotation = 1;
  std::uint8_t fixed_elevation = 1;
  std::uint8_t weapon_guided = 0;
  float mass = 10.0f;
  float cross_section = 0.1f;
  float cd0 = 1.0f;
  float thrust = 0.0f;
  float burn_time = 0.0f;
  float time_max = 100.0f;
  float launch_vel = 0.0f;
  float beta_base = 0.0f;   // base azimuth of the turret, rad
  float gama_base = 0.0f;   // base elevation
  float beta_base_min = -2.0f;
  float beta_base_max = 2.0f;
  float gama_base_min = -0.25f;
  float gama_base_max = 1.25f;
  std::int32_t side = 0;    // "[axis_allied]"
  float max_engage = 2000.0f;
  float reload_time = 0.0f;
  float scale = 1.0f;
  float barrel_fps = 120.0f;
  float salvo_rate = 0.0f;  // rounds per second of a gun
  float salvo_size = 0.5f;  // a gun's bullet size, a laser's beam width
  std::int32_t max_rounds = 0;
  // -1 marks a fixed forward gun.
  std::int32_t weapon_group = 0;
  float damage = 0.0f;
  float kill_radius = 25.0f;
  float reflect = 0.0f;
  float bump = 0.0f;
  char bump_name[bump_name_size] = {};
  // Set while no key of an aimed mount (limits, side, range, reload, ammunition, group, damage,
  // radius, laser, bump) was read: such a weapon starts pitched and yawed the other way round.
  std::uint8_t plain_mount = 1;

 private:
  // The kind and the values that follow from it, once weapon.cfg is read.
  void derive_values();
  void load_meshes(frame* parent, const std::string& folder);
  void load_sounds(const std::string& folder);
  // Puts the shell back under the barrel at its launch place, after a flight.
  void return_shell();
  void update_laser();
  void update_rounds();
  // Has the scene gather the objects that rounds first .. last - 1 can strike this step, with
  // a margin of `step`.
  void gather_objects_near_rounds(std::int32_t first, std::int32_t last, float step);
  void update_projectile();
  void update_bomb_sight();
};

// False only when both sides are non-zero and equal: the one side test of scripts and weapons.
inline bool hostile(std::int32_t a, std::int32_t b) { return a == 0 || b == 0 || a != b; }
