// The open OpenAL device shared by the sound buffers and the music and speech players. It
// lives until the device is closed and the last buffer or player holding it is gone.
#pragma once

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <vector>

#include "platform/audio/device.h"

namespace platform::audio {

struct device_state {
  struct slot {
    ALuint source = 0;
    sound_buffer* owner = nullptr;
  };

  struct listener_settings {
    math::vector3 position;
    math::vector3 velocity;
    math::vector3 front{0.0f, 0.0f, 1.0f};
    math::vector3 top{0.0f, 1.0f, 0.0f};
    float doppler_factor = 1.0f;
  };

  ~device_state() { shut(); }

  // Deletes the sources and closes the OpenAL device; buffers still held do nothing after it.
  void shut();

  // A free slot for `owner`, creating sources up to the pool's size and taking back those
  // whose sound ended; when every source is busy, the source of the farthest playing buffer
  // farther than `owner`; -1 when none is.
  int acquire(sound_buffer* owner);
  void release(int index);
  void reclaim_finished();
  // The slot of the playing buffer farthest from the listener, beyond `distance_squared`; -1.
  int farthest_beyond(float distance_squared) const;
  // Takes the source away from the buffer in the slot; a looping buffer keeps its position and
  // waits for a source to free.
  void preempt(int index);
  // Gives freed sources to the waiting looping buffers, nearest first.
  void resume_waiting();
  void forget_waiting(const sound_buffer* buffer);
  void log_line(const std::string& line) const;

  ALCdevice* al_device = nullptr;
  ALCcontext* context = nullptr;
  LPALDEFERUPDATESSOFT defer_updates = nullptr;
  LPALPROCESSUPDATESSOFT process_updates = nullptr;
  log_sink log;
  bool open = false;
  std::size_t pool_size = 0;
  std::vector<slot> slots;
  listener_settings listener;
  bool listener_changed = false;
  bool pool_full_logged = false;
  std::vector<sound_buffer*> waiting;  // looping buffers that lost their source
  bool resuming = false;
};

// The program's left-handed axes to OpenAL's right-handed ones.
inline void set_source_vector(ALuint source, ALenum parameter, const math::vector3& v) {
  alSource3f(source, parameter, v.x, v.y, -v.z);
}

}  // namespace platform::audio
