// The program's sound device over the platform layer: device start and end, wave loading with
// the program's paths and log, the switch-gated play helpers and the music commands, whose
// end-of-track notice reaches the main window's queue from the music thread.
#include "app/sound_device.h"

#include <string>

#include "app/d3d_app.h"
#include "platform/audio/music.h"
#include "platform/os/files.h"
#include "platform/os/messages.h"

namespace audio = platform::audio;
namespace os = platform::os;

namespace {

// The line goes in as an argument, never as the format, so a percent sign in it is printed as it
// stands.
void log_line(const std::string& line) {
  app.log("%s", line.c_str());
}

}  // namespace

sound_device::sound_device() = default;

sound_device::~sound_device() = default;

bool sound_device::init() {
  // A second init starts from nothing: the old player is gone before the output it plays on is
  // opened again.
  release();
  // A failed open leaves music_ null and initialised at 0, so later music commands that parse
  // answer not_initialised.
  if (!output_.open(log_line)) return false;
  output_.set_doppler_factor(1.0f);
  music_ = std::make_unique<audio::music_player>(
      output_,
      [this](int code) {
        // Runs on the music thread. The pointer is loaded once, so the test and the post use the
        // same window even if another play command replaces it in between.
        os::window* w = notify_window_.load();
        if (code == audio::music_notify_successful && w) {
          os::post_message(w, os::mm_mcinotify, os::mci_notify_successful, 0);
        }
      },
      [](const std::string& name) { return os::native_path(name); }, log_line);
  initialised = 1;
  return true;
}

void sound_device::release() {
  music_.reset();  // joins the music thread before the device goes
  output_.close();
  notify_window_ = nullptr;
  initialised = 0;
}

sound_buffer_ptr sound_device::load_wave(const char* file_name) {
  sound_buffer_ptr buffer;
  // Both a null name and a failed load end with an empty buffer, so one test below logs either
  // case.
  if (file_name) buffer = output_.load_wave(os::native_path(file_name));
  if (!buffer) app.log("Failed to load %s", file_name ? file_name : "");
  return buffer;
}

void sound_device::play(sound_buffer* buffer) {
  if (buffer && sound_on) buffer->play(false);
}

void sound_device::play_looping(sound_buffer* buffer) {
  if (buffer && sound_on) buffer->play(true);
}

void sound_device::restart(sound_buffer* buffer) {
  if (buffer && sound_on) buffer->restart();
}

// Ignores sound_on, so a loop started before the switch went off can still be ended.
void sound_device::stop(sound_buffer* buffer) {
  if (buffer) buffer->stop();
}

void sound_device::set_volume(sound_buffer* buffer, int hundredths_db) {
  if (buffer) buffer->set_volume(hundredths_db);
}

void sound_device::set_frequency(sound_buffer* buffer, int hertz) {
  if (buffer) buffer->set_frequency(hertz);
}

audio::music_result sound_device::send_music_command(const char* command,
                                                     os::window* notify_window) {
  if (!command) return audio::music_result::bad_syntax;
  if (command_recorder) command_recorder(command);
  audio::music_command parsed;
  const audio::music_result syntax = audio::parse_music_command(command, parsed);
  if (syntax != audio::music_result::ok) return syntax;
  if (parsed.verb == audio::music_verb::play) {
    // Stored before the command is sent, because the track may end on the music thread at any time
    // afterwards. A play without notify clears the window of an earlier play; other verbs leave it
    // alone.
    notify_window_ = parsed.notify ? notify_window : nullptr;
  }
  if (!music_) return audio::music_result::not_initialised;
  // The player gets the original text; the parse above serves to reject bad syntax and to find the
  // notify flag.
  return music_->send(command);
}

void sound_device::commit_deferred() {
  output_.commit_deferred();
}
