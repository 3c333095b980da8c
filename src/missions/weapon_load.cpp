// A weapon's life outside the fight: building it from its folder into a frame tree, its
// sounds and their volume and places, taking it out of action, and its teardown.
#include <algorithm>
#include <cmath>
#include <string>

#include "app/d3d_app.h"
#include "app/sound_device.h"
#include "environment/flame.h"
#include "environment/smoke.h"
#include "environment/sprinkle.h"
#include "missions/weapon.h"
#include "scene/scene_proxie.h"
#include "scene_graph/mesh.h"
#include "scene_graph/shierarchy.h"
#include "scene_graph/visual.h"

namespace {

// load() turns the weapon's folder into nested base, turret, barrel and shell frames, then adds
// meshes and, by kind, a round emitter, an impact marker or a beam. The configuration is read
// first because the kind, offsets and scale steer what follows. Shell and marker spend time under
// parents outside that tree, so the weapon keeps ownership and releases them itself.
// return_shell() ends a flight for both a hit and stop(), and update_sounds() keeps the sounds at
// their frames.
constexpr int min_interval_ms = 1;
constexpr int max_interval_ms = 1000000;

// A mesh of the weapon's folder under `parent`, scaled, picked as its owner; null when the
// file is missing or unreadable.
mesh* load_part(const std::string& folder, const char* file, frame* parent, float scale,
                frame* owner) {
  std::string path = folder + "\\" + file;
  if (!parent || !app.file_exists(path, ".xx")) return nullptr;
  mesh* m = nullptr;
  if (create_mesh(parent, &m) != platform::os::s_ok) return nullptr;
  if (!m->load(path.c_str())) {
    // A mesh that fails to load is released, so no empty one stays under the parent.
    release_mesh(&m);
    return nullptr;
  }
  // A zero scale leaves the mesh at its own size instead of flattening it.
  if (scale != 0.0f) m->scale_by(scale, scale, scale);
  m->owner = owner;
  return m;
}

}  // namespace

weapon::weapon() = default;

weapon::~weapon() {
  // Rounds, smoke, flame and the animated barrel hang on the frames, so they are released before
  // them. Turret and barrel have no release of their own here.
  release_sprinkle(&rounds);
  release_smoke(&smoke_trail);
  release_flame(&motor_flame);
  release_SHierarchy(&animated_barrel);
  // A shell in flight hangs under the land's effects; it goes with the weapon.
  release_frame(&shell);
  release_frame(&base);
  release_frame(&impact_marker);
  for (auto& s : sounds) s.reset();
}

std::string weapon::folder() const {
  std::string path = std::string("weapons\\") + name;
  proxie.object_path(path);
  return path;
}

bool weapon::load(frame* parent) {
  if (!parent) return false;
  const std::string dir = folder();
  if (!read_cfg(dir)) return false;
  // Multiplied after the file is read, as [scale] overwrites the field: 2 in the file and an
  // owner's 0.5 give 1.
  scale *= owner_scale;

  create_frame(parent, &base, "base");
  create_frame(base, &turret, "turret");
  create_frame(turret, &barrel, "barrel");
  create_frame(barrel, &shell, "shell");
  // Frames made before a failure stay in their fields for the destructor.
  if (!base || !turret || !barrel || !shell) return false;
  // The shell leaves for the land's effects root in flight, which must not take it over.
  shell->owned = 0;
  base->set_position(base_position.x, base_position.y, base_position.z);
  turret->set_position(turret_offset.x, turret_offset.y, turret_offset.z);
  barrel->set_position(barrel_offset.x, barrel_offset.y, barrel_offset.z);
  shell->set_position(launch_offset.x, launch_offset.y, launch_offset.z);
  // A plain mount reads its base angles the other way round: the azimuth pitches the turret
  // and the elevation yaws the barrel. Weapon files are made for that reading.
  if (fixed_rotation && fixed_elevation && plain_mount) {
    turret->set_rotation(0.0f, beta_base, 0.0f);
    barrel->set_rotation(gama_base, 0.0f, 0.0f);
  } else {
    turret->set_rotation(-beta_base, 0.0f, 0.0f);
    barrel->set_rotation(0.0f, -gama_base, 0.0f);
  }
  load_meshes(parent, dir);

  if (is_gun && create_sprinkle(barrel, &rounds) == platform::os::s_ok) {
    rounds->set_position(launch_offset.x, launch_offset.y, launch_offset.z);
    rounds->count = 0;
    rounds->size = salvo_size;
    // Ten rounds a second give 100 ms. The clamp keeps the conversion to an integer in range, and
    // a rate of 2000 becomes 1 ms instead of zero.
    const float interval = 1000.0f / salvo_rate;
    rounds->interval_ms = static_cast<std::int32_t>(
        std::clamp(interval, static_cast<float>(min_interval_ms),
                   static_cast<float>(max_interval_ms)));
    rounds->speed = launch_vel;
    rounds->init((dir + "\\flame.dds").c_str(), sprinkle::gunfire);
  }
  if (is_bomb && create_frame(nullptr, &impact_marker, "ccip")) {
    // Held by the weapon: the land's root only carries it along with the world.
    impact_marker->owned = 0;
    proxie.attach_to_managed_frame(impact_marker);
  }
  if (is_laser && create_visual(barrel, &laser_beam) == platform::os::s_ok) {
    laser_beam->make_laser_beam();
    // For a laser salvo_size holds the beam width, since [laser_width] writes it. A width of 0.5
    // gives a flare of 5 and a first length of 5000, which update_laser replaces when it finds a
    // hit or a surface.
    laser_beam->beam_width = salvo_size;
    laser_beam->flare_size = salvo_size * 10.0f;
    laser_beam->beam_length = salvo_size * 10000.0f;
    if (create_smoke(laser_beam, &smoke_trail) == platform::os::s_ok) {
      smoke_trail->count = 64;
      smoke_trail->start_size = salvo_size * 10.0f;
      smoke_trail->growth = salvo_size * 20.0f;
      smoke_trail->set_color(255.0f, 255.0f, 255.0f);
      smoke_trail->emitting = 0;
      smoke_trail->init("graphics\\smoke.dds");
      smoke_trail->set_position(0.0f, 0.0f, laser_beam->beam_length);
    }
  }
  if (sound_card.initialised) load_sounds(dir);

  // The floor of 1 protects the divisions by mass in flight and in the impact prediction. Guns and
  // lasers launch no shell and take zero. The default damage was worked out earlier, from the mass
  // in the file.
  mass = is_gun || is_laser ? 0.0f : std::fmax(1.0f, mass);
  // Slewing starts from the base angles, so the first step has no jump from a stale angle.
  turret_azimuth = beta_base;
  barrel_elevation = gama_base;
  aim_azimuth = aim_elevation = 0.0f;
  return true;
}

void weapon::load_meshes(frame* parent, const std::string& dir) {
  mesh* parts[4] = {load_part(dir, "base.x", base, scale, parent),
                    load_part(dir, "turret.x", turret, scale, parent),
                    load_part(dir, "barrel.x", barrel, scale, parent),
                    load_part(dir, "shell.x", shell, scale, parent)};
  // A bump map needs a file name and at least one nonzero strength; missing parts are skipped.
  if ((reflect != 0.0f || bump != 0.0f) && bump_name[0] != '\0') {
    const std::string bump_file = dir + "\\" + bump_name;
    for (mesh* m : parts) {
      if (m) m->set_bump_map(bump, reflect, bump_file.c_str());
    }
  }
  // Loaded after the bump maps are applied, so the pilot gets none.
  pilot = load_part(dir, "pilot.x", turret, scale, parent);
  if (pilot) {
    // Gone while the camera sits in the gunner's place.
    pilot->min_distance = 0.65f;
    pilot->self_lit = 1;
  }
  std::string path = dir + "\\barrel_a.x";
  if (app.file_exists(path, ".xx") &&
      create_SHierarchy(barrel, &animated_barrel) == platform::os::s_ok) {
    if (animated_barrel->load(path.c_str()) != platform::os::s_ok) {
      // A failed load drops the animation, and update() then skips the barrel's timing.
      release_SHierarchy(&animated_barrel);
    } else {
      animated_barrel->scale_by(scale, scale, scale);
      animated_barrel->owner = parent;
    }
  }
  // The reach behind the shell's origin after scaling: a box minimum of -1.2 at scale 2 gives 2.4.
  // fire() puts flame and smoke that far back.
  if (parts[3]) shell_length = std::fabs(parts[3]->own_box_min.z * scale);
}

void weapon::load_sounds(const std::string& dir) {
  load_sound("fire.wav", fire_sound, 200.0f, dir);
  load_sound("flight.wav", flight_sound, 100.0f, dir);
  // The explosion's minimum distance grows with the blast: a kill radius of 30 gives 300.
  load_sound("explode.wav", explode_sound, kill_radius * 10.0f, dir);
  load_sound("check.wav", check_sound, 50.0f, dir);
  apply_volume();
}

bool weapon::load_sound(const char* file, int slot, float min_distance, const std::string& dir) {
  if (slot < 0 || slot >= sound_count) return false;
  std::string path = dir + "\\" + file;
  // The weapon's own sound wins over the shared one of the same name. A failure is logged when
  // both are absent, with the shared path.
  if (!app.file_exists(path)) {
    path = std::string("sounds\\") + file;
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

void weapon::apply_volume() {
  for (auto& s : sounds) {
    // Slots whose sound failed to load are null and are passed over.
    if (s) sound_card.set_volume(s.get(), sound_card.volume_sounds);
  }
}

void weapon::return_shell() {
  // Smoke and flame made at launch hang on the shell, so they go before it returns to the barrel.
  release_smoke(&smoke_trail);
  release_flame(&motor_flame);
  if (!shell || !barrel) return;
  barrel->add_child(shell);
  shell->reset();
  // The launch offset is set after the reset so that the reset can't undo it.
  shell->set_position(launch_offset.x, launch_offset.y, launch_offset.z);
}

void weapon::stop() {
  if (projectile_flying) {
    // The shell comes back without a burst or blast, unlike the end of a flight in
    // update_projectile.
    return_shell();
    target = nullptr;
    projectile_flying = 0;
  } else if (rounds_flying) {
    if (rounds) rounds->emitting = 0;
    rounds_flying = 0;
  }
  // From here update() returns early, so flight, barrel animation and sound positions stand still.
  stopped = 1;
}

void weapon::update_sounds() {
  if (!sound_card.initialised || !sound_card.sound_on) return;
  vector3 position, motion;
  if (sounds[fire_sound] && base) {
    proxie.get_sound_space(base, position, motion);
    sounds[fire_sound]->set_position(position);
    sounds[fire_sound]->set_velocity(motion);
  }
  if (sounds[flight_sound] && shell) {
    proxie.get_sound_space(shell, position, motion);
    sounds[flight_sound]->set_position(position);
    sounds[flight_sound]->set_velocity(motion);
    if (is_bomb) {
      // A bomb's whistle grows with dynamic pressure: 1531 gives -3469, and 6125 gives 1125, cut
      // to the sound setting if that is lower.
      const float whistle = std::clamp(dynamic_pressure - 5000.0f, -10000.0f,
                                       static_cast<float>(sound_card.volume_sounds));
      sound_card.set_volume(sounds[flight_sound].get(), static_cast<int>(whistle));
    }
  }
}
