// The sound device: the default output through OpenAL, the listener, and static sound buffers
// placed in 3D with their own volume, frequency and play position. Without a sound card the
// device stays in its null form: it reports not initialised and every call does nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/math/types.h"

namespace platform::audio {

struct wave_data;
struct device_state;
class sound_buffer;

// Where the layer reports failures that its callers cannot see otherwise.
using log_sink = std::function<void(const std::string& line)>;

// Lowest and highest playback frequency a buffer accepts, in Hz.
inline constexpr int min_frequency = 100;
inline constexpr int max_frequency = 200000;

// Volumes are hundredths of a decibel, 0 full and -10000 silent: gain = 10^(volume / 2000).
inline constexpr int min_volume = -10000;
float gain_of_volume(int hundredths_db);

// Positions, velocities and directions are in the program's left-handed axes (x right, y up,
// z forward) and in metres; the device converts them for OpenAL.
class device {
 public:
  device();
  ~device();
  device(const device&) = delete;
  device& operator=(const device&) = delete;

  // Opens the default output device. False (the null form) when there is none.
  bool open(log_sink log = {});
  // Closes the output and leaves the null form; buffers still held do nothing from then on.
  void close();
  bool initialised() const { return state_ != nullptr; }

  // Listener settings are deferred: they take effect at the next commit_deferred.
  void set_listener_position(const math::vector3& position);
  void set_listener_velocity(const math::vector3& velocity);
  void set_listener_orientation(const math::vector3& front, const math::vector3& top);
  void set_doppler_factor(float factor);

  // Applies the deferred settings of the listener and of every buffer at once; once a frame.
  // Also hands the sources of buffers that played to their end back to the pool.
  void commit_deferred();

  // A buffer holding the sound of a PCM file (8 or 16 bit, mono or stereo; stereo is mixed
  // down to mono, since only mono sounds can be placed in 3D). Null when the device is not
  // initialised or the sound cannot be made; `error` then says why. Nothing half-made is left.
  std::unique_ptr<sound_buffer> create_buffer(const wave_data& wave, std::string* error = nullptr);
  // Reads a wave file (a native path) into a new buffer, as create_buffer.
  std::unique_ptr<sound_buffer> load_wave(const std::string& path, std::string* error = nullptr);

  // The open device for the music and speech players; null in the null form.
  const std::shared_ptr<device_state>& state() const { return state_; }

 private:
  std::shared_ptr<device_state> state_;
};

// A static sound. It holds an OpenAL source only while it plays (sources are fewer than
// buffers) and keeps its own play position: play continues where stop left it, and a sound
// that played to its end starts again from the beginning.
class sound_buffer {
 public:
  ~sound_buffer();
  sound_buffer(const sound_buffer&) = delete;
  sound_buffer& operator=(const sound_buffer&) = delete;

  // Plays from the current position, once or looping; a playing buffer only takes the new
  // looping mode. Dropped when every source is busy.
  void play(bool looping);
  void stop();
  // Stops, rewinds and plays once.
  void restart();
  // Stops and moves the play position back to the start.
  void rewind();
  // Whether a source plays the buffer now, and whether it was last played looping.
  bool playing() const;
  bool looping() const { return looping_; }
  // The rate last set, 0 for the buffer's own.
  int frequency() const { return frequency_; }

  void set_volume(int hundredths_db);
  // Playback rate in Hz; the pitch is relative to the buffer's own rate, and 0 restores it.
  // Rates outside min_frequency..max_frequency are ignored.
  void set_frequency(int hertz);

  // Deferred 3D settings, applied at the device's next commit_deferred; a buffer that starts
  // playing takes its latest ones at once.
  void set_position(const math::vector3& position);
  void set_velocity(const math::vector3& velocity);
  void set_min_distance(float metres);

  std::uint32_t sample_rate() const { return sample_rate_; }

 private:
  friend class device;
  friend struct device_state;
  sound_buffer(std::shared_ptr<device_state> state, unsigned al_buffer, std::uint32_t rate);

  void apply_spatial(unsigned source);
  bool is_open() const;

  std::shared_ptr<device_state> state_;
  unsigned al_buffer_ = 0;
  std::uint32_t sample_rate_ = 0;
  int slot_ = -1;                    // the pool slot whose source plays this buffer, or -1
  std::uint32_t play_position_ = 0;  // in sample frames, while no source holds the buffer
  bool looping_ = false;
  int frequency_ = 0;
  float gain_ = 1.0f;
  float pitch_ = 1.0f;
  math::vector3 position_;
  math::vector3 velocity_;
  float min_distance_ = 1.0f;
  bool spatial_changed_ = false;
};

}  // namespace platform::audio
