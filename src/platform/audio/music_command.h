// Parsing of the command strings that drive the music player:
//   open "<file>" alias <name>      setaudio <name> volume to <0..1000>
//   play <name> [notify]            stop <name>            close <name>
// Keywords and names are case-insensitive; anything else is refused.
#pragma once

#include <string>
#include <string_view>

namespace platform::audio {

enum class music_verb { open, set_volume, play, stop, close };

struct music_command {
  music_verb verb = music_verb::stop;
  std::string alias;
  std::string file;     // open only
  int volume = 0;       // set_volume only
  bool notify = false;  // play only
};

enum class music_result {
  ok,
  unknown_command,   // the first word is no command
  bad_syntax,        // a word is missing, unknown or in excess
  bad_file_name,     // the file name is empty, unquoted, or holds a double quote
  out_of_range,      // a volume outside 0..1000
  not_initialised,   // no sound device
  unknown_alias,     // no open music of that name
  alias_in_use,      // open with a name already open
  cannot_open_file,  // missing or not a playable MPEG audio file
};

inline constexpr int max_music_volume = 1000;

const char* describe(music_result result);

music_result parse_music_command(std::string_view text, music_command& out);

}  // namespace platform::audio
