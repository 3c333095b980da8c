// Joystick scheme files: the controllers a scheme was made for, the two action tables and the
// axis groups, as text. A scheme applies only to the same controllers in the same order; what
// it holds beyond the tables' sizes or cannot be read is left out and the rest still applies.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/d3d_app.h"
#include "app/joystick_input.h"
#include "platform/os/files.h"
#include "platform/os/library.h"

namespace {

constexpr std::string_view default_scheme = "defaults.cfg";
constexpr std::size_t max_line = 256;
constexpr int max_empty_lines = 100;
constexpr std::size_t max_file_size = 64 * 1024;  // a full scheme takes about 3 KiB
constexpr std::size_t max_token = 64;

// A cursor over a scheme's text: lines for the section headers and names, whitespace-separated
// numbers (across line ends) for the tables.
class scheme_reader {
 public:
  explicit scheme_reader(std::string_view text) : text_(text) {}

  // The next line without its end, cut to its first max_line characters; false at the end of
  // the text.
  bool next_line(std::string_view& line) {
    if (pos_ >= text_.size()) return false;
    const std::size_t end = std::min(text_.find('\n', pos_), text_.size());
    line = text_.substr(pos_, end - pos_);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    line = line.substr(0, max_line);
    pos_ = end + 1;
    return true;
  }

  // The next number as an integer in 0..65535 or a finite float. On failure nothing is taken,
  // so line reading goes on at what could not be read.
  bool next_code(std::uint16_t& value) {
    const std::string_view token = peek_token();
    unsigned v = 0;
    const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), v);
    if (token.empty() || error != std::errc() || end != token.data() + token.size() || v > 0xFFFF) {
      return false;
    }
    value = std::uint16_t(v);
    take(token);
    return true;
  }
  bool next_float(float& value) {
    const std::string_view token = peek_token();
    float v = 0.0f;
    const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), v);
    if (token.empty() || error != std::errc() || end != token.data() + token.size() ||
        !std::isfinite(v)) {
      return false;
    }
    value = v;
    take(token);
    return true;
  }

 private:
  std::string_view peek_token() {
    static constexpr std::string_view blanks = " \t\r\n\f\v";
    pos_ = std::min(text_.find_first_not_of(blanks, pos_), text_.size());
    const std::size_t end = std::min(text_.find_first_of(blanks, pos_), text_.size());
    return end - pos_ <= max_token ? text_.substr(pos_, end - pos_) : std::string_view();
  }
  void take(std::string_view token) { pos_ += token.size(); }

  std::string_view text_;
  std::size_t pos_ = 0;
};

// The number at the start of a line, as the section headers carry their counts; 0 for none.
double leading_count(std::string_view line) {
  const std::string copy(line);
  char* end = nullptr;
  const double n = std::strtod(copy.c_str(), &end);
  return end != copy.c_str() && std::isfinite(n) ? n : 0.0;
}

bool contains(std::string_view line, std::string_view key) {
  return line.find(key) != std::string_view::npos;
}

// Six significant digits in the shortest form, as the settings file writes its numbers.
std::string general_form(float v) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", double(v));
  return text;
}

}  // namespace

bool joystick_input::scheme_path(std::string_view name, std::string& path) {
  path.clear();
  if (name.empty()) {
    path = default_scheme;
    return true;
  }
  if (!platform::os::is_single_component(name)) return false;
  path.assign(name).append(".cfg");
  return true;
}

bool joystick_input::load_scheme(std::string_view path) {
  if (!platform::os::is_regular_file(path)) return false;
  std::FILE* f = platform::os::open_file(path, "rb");
  if (!f) return false;
  std::string text(max_file_size, '\0');
  text.resize(std::fread(text.data(), 1, text.size(), f));
  std::fclose(f);
  return apply_scheme(text);
}

bool joystick_input::apply_scheme(std::string_view text) {
  scheme_reader in(text);
  bool fits = false;
  int empty_lines = 0;
  std::string_view line;
  while (empty_lines < max_empty_lines && in.next_line(line)) {
    empty_lines = line.empty() ? empty_lines + 1 : 0;
    const double n = leading_count(line);
    if (contains(line, "[joysticks_num]")) {
      // The scheme's controllers, by their product names in order.
      fits = n == double(device_count);
      for (int d = 0; fits && d < device_count; ++d) {
        std::string_view name;
        fits = in.next_line(name) && name == device_names[d];
      }
    } else if (!fits || n < 1.0) {
      continue;
    } else if (contains(line, "[joystick_actions]")) {
      // Pairs beyond the tables are read past, not stored.
      for (double i = 0; i < n; ++i) {
        std::uint16_t axis = 0, button = 0;
        if (!in.next_code(axis) || !in.next_code(button)) break;
        if (i < action_slots) {
          action_axis[int(i)] = axis;
          action_button[int(i)] = button;
        }
      }
    } else if (contains(line, "[joystick_axes]")) {
      for (double i = 0; i < n; ++i) {
        std::uint16_t enabled = 0;
        float scales[joystick_axes::count] = {};
        if (!in.next_code(enabled)) break;
        bool read = true;
        for (float& s : scales) read = read && in.next_float(s);
        if (!read) break;
        if (i < max_devices) store_axis_group(int(i), enabled, scales);
      }
    }
  }
  return fits;
}

void joystick_input::store_axis_group(int device, std::uint16_t enabled,
                                      const float (&by_axis_number)[axis_count]) {
  if (device < 0 || device >= max_devices) return;
  axis_enabled[device] = enabled;
  for (int a = 0; a < joystick_axes::count; ++a) {
    axis_scales[device][joystick_axes::value_index[a]] = by_axis_number[a];
  }
}

std::string joystick_input::scheme_text() const {
  if (device_count < 1) return {};
  using std::to_string;
  std::string text = to_string(device_count) + "\t[joysticks_num]\n";
  for (int d = 0; d < device_count; ++d) text.append(device_names[d]).append("\n");
  text += "\n" + to_string(action_slots) + "\t[joystick_actions]\n";
  for (int i = 0; i < action_slots; ++i) {
    text += to_string(action_axis[i]) + '\t' + to_string(action_button[i]) + '\n';
  }
  text += "\n" + to_string(max_devices) + "\t[joystick_axes]\n";
  for (int d = 0; d < max_devices; ++d) {
    text += to_string(axis_enabled[d]);
    // By axis number, so the slider comes last.
    for (int index : joystick_axes::value_index) text += '\t' + general_form(axis_scales[d][index]);
    text += '\n';
  }
  return text;
}

bool joystick_input::save_scheme(std::string_view path) const {
  if (device_count < 1) {
    app.log("No joystick connected: %s not saved", std::string(path).c_str());
    return false;
  }
  if (platform::os::path_exists(path) && !platform::os::is_regular_file(path)) return false;
  std::FILE* f = platform::os::open_file(path, "wb");
  if (!f) return false;
  const std::string text = scheme_text();
  const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  return std::fclose(f) == 0 && written;
}
