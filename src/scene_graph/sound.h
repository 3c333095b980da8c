// The sound frame: a positional sound placed in the scenery. Its wave plays looping while the
// camera is within fifteen times the frame's radius, placed relative to the camera; farther
// away it is stopped. The radius is also the sound's minimum distance.
#pragma once

#include <memory>

#include "platform/os/result.h"
#include "scene_graph/frame.h"

namespace platform::audio {
class sound_buffer;
}

class sound : public frame {
 public:
  sound();
  ~sound() override;

  // Loads the wave file; false without a sound device or when the file cannot be read.
  bool load(const char* file_name);

  // In design mode: a yellow cross, or its box while selected.
  void render() override;
  void compute_radius() override;
  // Starts or stops the sound by the camera distance; a sound frame does not move by itself
  // and does not update its children.
  void update() override;
  // The frame's position against the ray's line, within its radius; children are not asked.
  bool hit_ray(const vector3& direction, const vector3& origin, frame*& hit,
               float& distance) override;
  void apply_volume() override;
  void stop_sounds() override;

  std::unique_ptr<platform::audio::sound_buffer> buffer;
};

platform::os::hresult create_sound(frame* parent, sound** out);
