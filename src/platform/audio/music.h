// Background music: MPEG audio files decoded by mpg123 into a streaming OpenAL source that
// its own thread feeds, so music goes on while no frames run. Driven by the command strings
// of music_command.h; the end of a track is reported through a callback.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/audio/device.h"
#include "platform/audio/music_command.h"

namespace platform::audio {

// The code the notify callback receives when a track played to its natural end.
inline constexpr int music_notify_successful = 1;

class music_player {
 public:
  // Called on the music thread, only when a track started with "play ... notify" reaches its
  // natural end; never for stop or close.
  using notify_fn = std::function<void(int code)>;
  // Turns the file name of an "open" command into a native path.
  using path_fn = std::function<std::string(const std::string& name)>;

  // Without an initialised device every well-formed command answers not_initialised.
  music_player(const device& output, notify_fn notify, path_fn resolve_path = {},
               log_sink log = {});
  ~music_player();
  music_player(const music_player&) = delete;
  music_player& operator=(const music_player&) = delete;

  music_result send(std::string_view command);

 private:
  struct impl;
  std::unique_ptr<impl> impl_;
};

}  // namespace platform::audio
