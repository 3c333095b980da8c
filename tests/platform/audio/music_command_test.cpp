// The music command parser, without a device.
#include "platform/audio/music_command.h"

#include <gtest/gtest.h>

namespace platform::audio {
namespace {

// Runs the parser over a table of command texts and compares the result code and, for accepted
// commands, every field of the parsed command. The defaults let a row name only what its command
// sets: a refused row is just its text and result, and an accepted row without a file or volume
// still checks that these stay empty and 0.
struct command_case {
  const char* text;
  music_result result;
  music_verb verb = music_verb::stop;
  const char* alias = "";
  const char* file = "";
  int volume = 0;
  bool notify = false;
};

TEST(music_command, parses_the_program_commands_and_refuses_the_rest) {
  using r = music_result;
  using v = music_verb;
  // Keywords match in any case and extra spaces are skipped, but the alias keeps its spelling. A
  // volume outside 0 to 1000 is out of range, even with 20 digits, which no 64-bit integer holds;
  // a word in its place is a syntax error.
  const command_case cases[] = {
      {"open \"music\\intro.mp3\" alias MediaFile", r::ok, v::open, "MediaFile",
       "music\\intro.mp3"},
      {"open \"music\\my track.mp3\" alias MediaFile", r::ok, v::open, "MediaFile",
       "music\\my track.mp3"},
      {"OPEN \"a.mp3\"  ALIAS  mediafile ", r::ok, v::open, "mediafile", "a.mp3"},
      {"setaudio MediaFile volume to 500", r::ok, v::set_volume, "MediaFile", "", 500},
      {"setaudio MediaFile volume to 0", r::ok, v::set_volume, "MediaFile", "", 0},
      {"setaudio MediaFile volume to 1000", r::ok, v::set_volume, "MediaFile", "", 1000},
      {"play MediaFile notify", r::ok, v::play, "MediaFile", "", 0, true},
      {"play MediaFile", r::ok, v::play, "MediaFile"},
      {"stop MediaFile", r::ok, v::stop, "MediaFile"},
      {"close MediaFile", r::ok, v::close, "MediaFile"},
      // a double quote in the name would change the command
      {"open \"a\"b.mp3\" alias MediaFile", r::bad_file_name},
      {"open \"a.mp3\" alias x\" alias MediaFile", r::bad_syntax},
      {"open \"\" alias MediaFile", r::bad_file_name},
      {"open \"a.mp3 alias MediaFile", r::bad_file_name},
      {"open a.mp3 alias MediaFile", r::bad_file_name},
      {"open \"a.mp3\" MediaFile", r::bad_syntax},
      {"open \"a.mp3\" alias", r::bad_syntax},
      {"setaudio MediaFile volume to 1001", r::out_of_range},
      {"setaudio MediaFile volume to 99999999999999999999", r::out_of_range},
      {"setaudio MediaFile volume to -20", r::out_of_range},
      {"setaudio MediaFile volume to loud", r::bad_syntax},
      {"setaudio MediaFile volume 500", r::bad_syntax},
      {"play MediaFile wait", r::bad_syntax},
      {"play", r::bad_syntax},
      {"stop MediaFile now", r::bad_syntax},
      {"seek MediaFile to start", r::unknown_command},
      {"", r::unknown_command},
  };
  for (const command_case& c : cases) {
    SCOPED_TRACE(c.text);
    // Made anew for each row, so no field can be left over from the command before.
    music_command command;
    ASSERT_EQ(parse_music_command(c.text, command), c.result);
    // After a refusal only the result code is checked; what the command then holds is left open.
    if (c.result != r::ok) continue;
    EXPECT_EQ(command.verb, c.verb);
    EXPECT_EQ(command.alias, c.alias);
    EXPECT_EQ(command.file, c.file);
    EXPECT_EQ(command.volume, c.volume);
    EXPECT_EQ(command.notify, c.notify);
  }
}

}  // namespace
}  // namespace platform::audio
