// The sound frame.
#include "scene_graph/sound.h"

#include <cstdio>
#include <new>

#include "app/sound_device.h"
#include "scene/scene_proxie.h"

// Keeps one looping wave in step with a place in the scenery. load fills the buffer and gives it
// volume and minimum distance, and compute_radius renews that distance whenever the radius is
// worked out again. update decides from the camera distance whether the buffer plays and, while it
// does, passes on the position and velocity that proxie works out. The buffer stays null until a
// load succeeds.
sound::sound() {
  kind = kind_sound;
  std::snprintf(name, sizeof name, "%s", "sound");
  own_box_min = box_min = {-1.0f, -1.0f, -1.0f};
  own_box_max = box_max = {1.0f, 1.0f, 1.0f};
  own_radius = radius = 1.0f;
}

sound::~sound() = default;

bool sound::load(const char* file_name) {
  if (!sound_card.initialised) return false;
  // The name is stored before the wave is read, so it stays even when loading fails.
  std::snprintf(name, sizeof name, "%s", file_name);
  buffer = sound_card.load_wave(file_name);
  if (!buffer) return false;
  sound_card.set_volume(buffer.get(), sound_card.volume_sounds);
  buffer->set_min_distance(radius);
  return true;
}

void sound::compute_radius() {
  frame::compute_radius();
  if (buffer) buffer->set_min_distance(radius);
}

void sound::render() {
  frame::render();
  if (proxie.design_mode == 0) return;
  if (selected) {
    draw_design_box(own_box_min, own_box_max);
  } else {
    draw_design_cross(own_radius);
  }
}

void sound::update() {
  // With a radius of 2 the sound plays below a camera distance of 30 and stops at exactly 30.
  if (!buffer || 15.0f * radius <= camera_distance) {
    sound_card.stop(buffer.get());
    return;
  }
  sound_card.play_looping(buffer.get());
  vector3 position, velocity;
  proxie.get_sound_space(this, position, velocity);
  buffer->set_position(position);
  buffer->set_velocity(velocity);
}

bool sound::hit_ray(const vector3& direction, const vector3& origin, frame*& hit,
                    float& distance) {
  return hit_ray_position(direction, origin, hit, distance);
}

void sound::apply_volume() {
  frame::apply_volume();
  if (sound_card.initialised) sound_card.set_volume(buffer.get(), sound_card.volume_sounds);
}

void sound::stop_sounds() {
  frame::stop_sounds();
  if (sound_card.initialised) sound_card.stop(buffer.get());
}

platform::os::hresult create_sound(frame* parent, sound** out) {
  if (!out) return platform::os::e_fail;
  *out = new (std::nothrow) sound;
  if (!*out) return platform::os::e_fail;
  if (parent) parent->add_child(*out);
  (*out)->owned = 1;
  return platform::os::s_ok;
}
