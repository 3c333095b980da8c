// The program's sound output: the device with its listener, wave files loaded into sound
// buffers, play helpers that honour the user's sound switch, the five volume settings, and the
// music command interpreter. One global instance, `sound_card`.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "platform/audio/device.h"
#include "platform/audio/music_command.h"

namespace platform::audio {
class music_player;
}
namespace platform::os {
struct window;
}

using sound_buffer = platform::audio::sound_buffer;
using sound_buffer_ptr = std::unique_ptr<sound_buffer>;

class sound_device {
 public:
  sound_device();
  ~sound_device();
  sound_device(const sound_device&) = delete;
  sound_device& operator=(const sound_device&) = delete;

  // Opens the default output with a Doppler factor of 1 and starts the music interpreter.
  // False without a sound device: sound stays off and every helper does nothing.
  bool init();
  // Ends the music and closes the device; buffers still held do nothing from then on.
  void release();

  // A wave file (a program path such as "sounds\\wind.wav") in a new buffer at full volume,
  // its play position at the start. Null, with "Failed to load %s" in the log, when the file
  // cannot be read or the device is not initialised.
  sound_buffer_ptr load_wave(const char* file_name);

  // Playing does nothing for a null buffer or while the sound switch is off.
  void play(sound_buffer* buffer);
  void play_looping(sound_buffer* buffer);
  // Stops, rewinds and plays once.
  void restart(sound_buffer* buffer);
  // These act whatever the sound switch says; nothing for a null buffer.
  void stop(sound_buffer* buffer);
  void set_volume(sound_buffer* buffer, int hundredths_db);
  void set_frequency(sound_buffer* buffer, int hertz);

  // Sends a music command ("open \"music\\intro.mp3\" alias MediaFile", "play MediaFile
  // notify", ...). A "play ... notify" names the window that receives the music-notify message
  // with the success code when the track plays to its end; stop and close never notify.
  platform::audio::music_result send_music_command(const char* command,
                                                   platform::os::window* notify_window = nullptr);
  // Sees every music command as it is sent, before it is read: tests record the commands
  // through it; the program leaves it null.
  void (*command_recorder)(const char* command) = nullptr;

  // Applies the deferred 3D settings of the listener and every buffer; once a frame.
  void commit_deferred();
  platform::audio::device& output() { return output_; }

  // The user's switches and volumes, as the settings file holds them. Volumes are hundredths
  // of a decibel (0 full, negative quieter) but for the music's 0..1000.
  std::uint8_t sound_on = 1;
  std::uint8_t music_on = 0;
  std::uint8_t initialised = 0;
  std::int32_t volume_wind = -1500;
  std::int32_t volume_wave = -1000;
  std::int32_t volume_engine = -500;
  std::int32_t volume_sounds = 0;
  std::int32_t volume_music = 500;

 private:
  platform::audio::device output_;
  std::unique_ptr<platform::audio::music_player> music_;
  // Read on the music thread when a track ends.
  std::atomic<platform::os::window*> notify_window_{nullptr};
};

// The one sound device.
extern sound_device sound_card;
