// The music command parser: words separated by blanks, the file name of "open" in double
// quotes. It runs without a device, so every command can be checked on its own.
#include "platform/audio/music_command.h"
#include "platform/os/text.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace platform::audio {
namespace {

// Turns one line of text into a music_command or the reason it was refused. parse_music_command
// cuts off the first word as the verb and hands the rest either to parse_open, which must respect
// quotes, or to split_words, after which the verb decides how many words are allowed. The command
// is built in a local variable and moved to the caller's only on success, so a refused text leaves
// the caller's command as it was.
bool is_blank(char c) {
  return c == ' ' || c == '\t';
}

// The words are views into `text` and valid only as long as its characters are; runs of blanks and
// blanks at either end give no empty words.
std::vector<std::string_view> split_words(std::string_view text) {
  std::vector<std::string_view> words;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && is_blank(text[i])) ++i;
    const std::size_t start = i;
    while (i < text.size() && !is_blank(text[i])) ++i;
    if (i > start) words.push_back(text.substr(start, i - start));
  }
  return words;
}

// 0..1000 from decimal digits; anything signed or larger is out of range.
music_result parse_volume(std::string_view word, int& volume) {
  // Skips a leading minus so the digits are still checked: "-5" ends as out of range, while "-"
  // and "-x" are bad syntax.
  std::size_t i = word.empty() || word[0] != '-' ? 0 : 1;
  if (i == word.size()) return music_result::bad_syntax;
  int value = 0;
  for (; i < word.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(word[i]))) return music_result::bad_syntax;
    // Capping at 1001 keeps a long number from overflowing yet still too large: "99999" goes 9,
    // 99, 999, 1001, 1001 and is refused.
    value = std::min(value * 10 + (word[i] - '0'), max_music_volume + 1);
  }
  if (word[0] == '-' || value > max_music_volume) return music_result::out_of_range;
  volume = value;
  return music_result::ok;
}

// `open "<file>" alias <name>`, with `rest` the text after "open".
music_result parse_open(std::string_view rest, music_command& out) {
  std::size_t i = 0;
  while (i < rest.size() && is_blank(rest[i])) ++i;
  if (i == rest.size() || rest[i] != '"') return music_result::bad_file_name;
  // The name is cut by its quotes rather than by split_words, so it may contain blanks. A closing
  // quote right after the opening one means an empty name.
  const std::size_t close = rest.find('"', i + 1);
  if (close == std::string_view::npos || close == i + 1) return music_result::bad_file_name;
  // A quote inside the name ends it early; what follows it must start a new word.
  if (close + 1 < rest.size() && !is_blank(rest[close + 1])) return music_result::bad_file_name;

  // For `"a b.mp3" alias m` the words left are "alias" and "m"; one more or one fewer is refused.
  const std::vector<std::string_view> words = split_words(rest.substr(close + 1));
  if (words.size() != 2 || !os::equal_no_case(words[0], "alias")) return music_result::bad_syntax;
  out.verb = music_verb::open;
  out.file = std::string(rest.substr(i + 1, close - i - 1));
  out.alias = std::string(words[1]);
  return music_result::ok;
}

}  // namespace

const char* describe(music_result result) {
  switch (result) {
    case music_result::ok:
      return "ok";
    case music_result::unknown_command:
      return "unknown command";
    case music_result::bad_syntax:
      return "bad command syntax";
    case music_result::bad_file_name:
      return "bad file name";
    case music_result::out_of_range:
      return "value out of range";
    case music_result::not_initialised:
      return "no sound device";
    case music_result::unknown_alias:
      return "no music open under that name";
    case music_result::alias_in_use:
      return "that name is already open";
    case music_result::cannot_open_file:
      return "cannot open the file";
  }
  // Reached only by a value outside the enumeration; a new result needs its own case above.
  return "unknown result";
}

music_result parse_music_command(std::string_view text, music_command& out) {
  music_command command;
  std::size_t start = 0;
  while (start < text.size() && is_blank(text[start])) ++start;
  std::size_t end = start;
  while (end < text.size() && !is_blank(text[end])) ++end;
  // The verb ends at a blank, so `open"a.mp3"` without one is taken as a single word and is an
  // unknown command. Empty text gives an empty verb.
  const std::string_view verb = text.substr(start, end - start);

  if (os::equal_no_case(verb, "open")) {
    const music_result result = parse_open(text.substr(end), command);
    if (result == music_result::ok) out = std::move(command);
    return result;
  }

  const std::vector<std::string_view> words = split_words(text.substr(end));
  if (os::equal_no_case(verb, "setaudio")) {
    // The words after the verb are counted before they are indexed: "setaudio m volume to 500"
    // leaves four, with the alias first and the number last.
    if (words.size() != 4 || !os::equal_no_case(words[1], "volume") || !os::equal_no_case(words[2], "to")) {
      return music_result::bad_syntax;
    }
    if (const music_result r = parse_volume(words[3], command.volume); r != music_result::ok) {
      return r;
    }
    command.verb = music_verb::set_volume;
  } else if (os::equal_no_case(verb, "play")) {
    if (words.empty() || words.size() > 2) return music_result::bad_syntax;
    if (words.size() == 2 && !os::equal_no_case(words[1], "notify")) return music_result::bad_syntax;
    command.verb = music_verb::play;
    command.notify = words.size() == 2;
  } else if (os::equal_no_case(verb, "stop") || os::equal_no_case(verb, "close")) {
    if (words.size() != 1) return music_result::bad_syntax;
    command.verb = os::equal_no_case(verb, "stop") ? music_verb::stop : music_verb::close;
  } else {
    return music_result::unknown_command;
  }
  // Each branch that gets here has made sure of at least one word, and the first is the alias in
  // all of them.
  command.alias = std::string(words[0]);
  out = std::move(command);
  return music_result::ok;
}

}  // namespace platform::audio
