// The mission script language: a script file is read word by word, each word tested for the
// keywords it contains (anywhere in it, in a fixed order), and each keyword that makes a
// statement reads its operand words after it. Words that hold no keyword are skipped, "//"
// starts a comment to the end of the line, and `print` keeps the rest of its line as a text.
// Script files come from anywhere: every word, text and table stays within its buffer, and
// the reader always moves on.
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>

#include "app/d3d_app.h"
#include "missions/script.h"
#include "platform/os/files.h"
#include "platform/os/library.h"
#include "platform/os/numbers.h"

namespace {

constexpr float feet_per_metre = 3.28084f;
constexpr float knots_per_mps = 1.945f;

// What a keyword reads after it.
enum class operands { none, comment, engage, until, movement, turn, on_off, numbers, print };

struct keyword {
  const char* text;
  std::int32_t opcode;
  operands reads;
  int numbers;  // with operands::numbers: how many number words
};

// In the order they are tested: the first one a word contains decides, so "disengage" comes
// before "engage", "fly", "go" and "sail" before "land", "anchor" and "dock" before "horn".
constexpr keyword keywords[] = {
    {"//", opcode_none, operands::comment, 0},
    {"takeoff", opcode_takeoff, operands::none, 0},
    {"disengage", opcode_disengage, operands::none, 0},
    {"engage", opcode_engage, operands::engage, 0},
    {"until", opcode_until, operands::until, 0},
    {"done", opcode_done, operands::none, 0},
    {"fly", opcode_fly, operands::movement, 0},
    {"go", opcode_fly, operands::movement, 0},
    {"sail", opcode_fly, operands::movement, 0},
    {"bomb", opcode_bomb, operands::numbers, 1},
    {"land", opcode_land, operands::none, 0},
    {"turn", opcode_turn, operands::turn, 0},
    {"stay", opcode_stay, operands::none, 0},
    {"refuel", opcode_refuel, operands::none, 0},
    {"break", opcode_break, operands::none, 0},
    {"repair", opcode_repair, operands::none, 0},
    {"eject", opcode_eject, operands::none, 0},
    {"lights", opcode_lights, operands::on_off, 0},
    {"anchor", opcode_anchor, operands::on_off, 0},
    {"dock", opcode_dock, operands::on_off, 0},
    {"horn", opcode_horn, operands::none, 0},
    {"engine", opcode_engine, operands::on_off, 0},
    {"restart", opcode_restart, operands::none, 0},
    {"respawn", opcode_respawn, operands::none, 0},
    {"print", opcode_print, operands::print, 0},
    {"verbal", opcode_verbal, operands::on_off, 0},
    {"random", opcode_random, operands::numbers, 2},
    {"wait", opcode_wait, operands::numbers, 1},
    {"moveto", opcode_moveto, operands::numbers, 3},
    {"moveby", opcode_moveby, operands::numbers, 3},
    {"thrusters", opcode_thrusters, operands::numbers, 3},
    {"gear", opcode_gear, operands::on_off, 0},
    {"parachute", opcode_parachute, operands::on_off, 0},
    {"animation", opcode_animation, operands::on_off, 0},
    {"door", opcode_door, operands::on_off, 0},
    {"fold", opcode_fold, operands::on_off, 0},
};

// The stream is the compiler's alone while it reads: bytes are taken without the stream's lock.
int next_byte(std::FILE* in) {
  return getc_unlocked(in);
}

bool is_space(int c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool contains(const char* word, const char* what) {
  return std::strstr(word, what) != nullptr;
}

const keyword* find_keyword(const char* word) {
  for (const keyword& k : keywords)
    if (contains(word, k.text)) return &k;
  return nullptr;
}

// The first of the sub-words the word contains, as its 1-based place in the list; 0 for none.
int find_sub_word(const char* word, std::initializer_list<const char*> words) {
  int code = 1;
  for (const char* w : words) {
    if (contains(word, w)) return code;
    ++code;
  }
  return 0;
}

// Reads the rest of the line (a CR LF, a lone LF or a lone CR ends it, and is read with it),
// keeping its first `capacity - 1` bytes in `out` when given.
void read_rest_of_line(std::FILE* in, char* out, std::size_t capacity) {
  std::size_t n = 0;
  for (int c = next_byte(in); c != EOF; c = next_byte(in)) {
    if (c == '\n') break;
    if (c == '\r') {
      const int next = next_byte(in);
      if (next != '\n' && next != EOF) std::ungetc(next, in);
      break;
    }
    if (out && n + 1 < capacity) out[n++] = static_cast<char>(c);
  }
  if (out) out[n] = '\0';
}

// One statement's operand words, read after its keyword into its operand slots.
class operand_reader {
 public:
  operand_reader(std::FILE* in, char (&word)[script::word_size], bool& push_back)
      : in_(in), word_(word), push_back_(push_back) {}

  const char* word() {
    script::next_word(in_, word_, push_back_);
    return word_;
  }
  // The word's leading number; 0 for a word that is not a finite float.
  float number() {
    float value = 0.0f;
    return platform::os::read_leading_float(word(), value) ? value : 0.0f;
  }
  // An optional operand that did not match: its word is read again as what comes next.
  void push_back() { push_back_ = true; }

 private:
  std::FILE* in_;
  char (&word_)[script::word_size];
  bool& push_back_;
};

void read_engage(operand_reader& in, float* p) {
  if (const int who = find_sub_word(in.word(), {"me", "all"}))
    p[0] = static_cast<float>(who);
  else
    in.push_back();
  if (const int what = find_sub_word(in.word(), {"land", "sea", "air", "all"}))
    p[1] = static_cast<float>(what);
  else
    in.push_back();
  if (contains(in.word(), "range"))
    p[2] = in.number();
  else
    in.push_back();
  if (contains(in.word(), "fire"))
    p[3] = in.number();
  else
    in.push_back();
}

void read_until(operand_reader& in, float* p) {
  const int condition =
      find_sub_word(in.word(), {"distance", "time", "altitude", "kills", "fuel", "engage"});
  if (condition)
    p[0] = static_cast<float>(condition);
  else
    in.push_back();
  p[1] = in.number();
}

// A waypoint's letter: "a" is 1, the first route point; a first byte below "a" gives 0.
float route_letter(const char* word) {
  const auto first = static_cast<unsigned char>(word[0]);
  return first < 'a' ? 0.0f : static_cast<float>(first - 96);
}

void read_movement(operand_reader& in, float* p) {
  switch (find_sub_word(
      in.word(), {"ahead", "heading", "waypoint", "position", "origin", "airport", "enemy"})) {
    case 0:  // no target word: ahead, and the word is read again
      in.push_back();
      break;
    case 1:
      break;
    case 2:
      p[0] = 1.0f;
      p[1] = in.number();
      break;
    case 3:
      p[0] = 2.0f;
      p[1] = route_letter(in.word());
      break;
    case 4:
      p[0] = 3.0f;
      p[1] = in.number();
      p[2] = in.number();
      break;
    case 5:
      p[0] = 4.0f;
      break;
    case 6:
      p[0] = 5.0f;
      break;
    case 7:
      p[0] = 6.0f;
      break;
  }
  // Both land in slot 3 as feet, and as knots in feet a second over 1.945: the interpreter's
  // one division by 3.28084 gives metres, or metres a second.
  const char* w = in.word();
  if (contains(w, "altitude"))
    p[3] = in.number();
  else if (contains(w, "speed"))
    p[3] = in.number() * feet_per_metre / knots_per_mps;
  else
    in.push_back();
}

}  // namespace

bool script::next_word(std::FILE* in, char (&word)[word_size], bool& push_back) {
  if (push_back) {
    push_back = false;
    return true;
  }
  word[0] = '\0';
  int c = next_byte(in);
  while (c != EOF && is_space(c)) c = next_byte(in);
  if (c == EOF) return false;
  std::size_t n = 0;
  for (; c != EOF && !is_space(c); c = next_byte(in)) {
    if (n + 1 < word_size) word[n++] = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  }
  // The white space that ended the word stays in the stream: a comment or a text reads the
  // rest of the word's own line.
  if (c != EOF) std::ungetc(c, in);
  word[n] = '\0';
  return true;
}

void script::compile(std::FILE* in) {
  char word[word_size] = {};
  bool push_back = false;
  operand_reader operands_in(in, word, push_back);
  while (statement_count < max_statements && next_word(in, word, push_back)) {
    const keyword* k = find_keyword(word);
    if (!k) continue;
    float* p = param[statement_count];
    switch (k->reads) {
      case operands::comment:
        read_rest_of_line(in, nullptr, 0);
        continue;
      case operands::none:
        break;
      case operands::engage:
        read_engage(operands_in, p);
        break;
      case operands::until:
        read_until(operands_in, p);
        break;
      case operands::movement:
        read_movement(operands_in, p);
        break;
      case operands::turn:
        p[0] = static_cast<float>(find_sub_word(operands_in.word(), {"left", "right"}));
        break;
      case operands::on_off:
        p[0] = static_cast<float>(find_sub_word(operands_in.word(), {"on", "off"}));
        break;
      case operands::numbers:
        for (int i = 0; i < k->numbers; ++i) p[i] = operands_in.number();
        break;
      case operands::print:
        // With every message slot taken the statement is dropped, and the line's words are
        // read as script.
        if (message_count >= max_messages) continue;
        read_rest_of_line(in, message[message_count], message_size);
        p[0] = static_cast<float>(message_count++);
        break;
    }
    opcode[statement_count++] = k->opcode;
  }
}

void script::load(const char* file_name) {
  reset();
  const std::string_view file = file_name ? file_name : "";
  const std::string path = "scripts\\" + std::string(file);
  std::FILE* in = nullptr;
  if (file.size() < name_size && platform::os::is_single_component(file))
    in = platform::os::open_file(path, "rb");
  if (!in) {
    app.log("Failed to load %s", path.c_str());
    return;
  }
  file.copy(name, file.size());
  compile(in);
  std::fclose(in);
}
