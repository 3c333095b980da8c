// The navaid list of the current scenery: the radio stations of its "navaids.txt", each with
// the ground's elevation under it.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/os/files.h"
#include "scene/scene_proxie.h"

namespace {

constexpr std::size_t max_navaids_bytes = 4u << 20;

bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// A stream over the file's bytes with the reads the list needs: a look at the next byte, the
// rest of a line, a word, a number.
class station_reader {
 public:
  explicit station_reader(std::string_view text) : text_(text) {}

  bool at_end() const { return pos_ >= text_.size(); }
  // The next byte as an unsigned code: bytes from 0x80 up start a station like letters.
  unsigned char peek() const { return static_cast<unsigned char>(text_[pos_]); }
  void skip_line() {
    const std::size_t end = text_.find('\n', pos_);
    pos_ = end == std::string_view::npos ? text_.size() : end + 1;
  }
  std::string_view word() {
    skip_space();
    const std::size_t start = pos_;
    while (pos_ < text_.size() && !is_space(text_[pos_])) ++pos_;
    return text_.substr(start, pos_ - start);
  }
  // A number at the next word's start, as a stream reads it; false (nothing read) for none or
  // for a value that is not finite.
  bool number(float& out) {
    skip_space();
    std::size_t start = pos_;
    if (start < text_.size() && text_[start] == '+') ++start;
    float value = 0.0f;
    const char* first = text_.data() + start;
    const auto [end, error] = std::from_chars(first, text_.data() + text_.size(), value);
    if (error != std::errc() || !std::isfinite(value)) return false;
    pos_ = static_cast<std::size_t>(end - text_.data());
    out = value;
    return true;
  }

 private:
  void skip_space() {
    while (pos_ < text_.size() && is_space(text_[pos_])) ++pos_;
  }
  std::string_view text_;
  std::size_t pos_ = 0;
};

int navaid_kind(std::string_view word) {
  if (word == "ADF") return navaid::adf;
  if (word == "VOR") return navaid::vor;
  if (word == "ILS") return navaid::ils;
  return navaid::other;
}

}  // namespace

bool scene_proxie::read_navaids() {
  navaid_count = 0;
  for (navaid& n : navaids) n = navaid{};
  std::string text;
  if (!platform::os::read_file(std::string("scenery\\") + scenery_name + "\\navaids.txt", text,
                               max_navaids_bytes)) {
    return false;
  }
  station_reader in(text);
  while (navaid_count < navaid_capacity && !in.at_end() && in.peek() >= 1) {
    if (in.peek() < 'A') {
      in.skip_line();
      continue;
    }
    navaid& n = navaids[navaid_count];
    n.kind = navaid_kind(in.word());
    const std::string_view name = in.word();
    std::memcpy(n.name, name.data(), std::min(name.size(), sizeof n.name - 1));
    // A number that cannot be read ends the list; the station stays with what was read.
    const bool whole = in.number(n.frequency) && in.number(n.longitude) &&
                       in.number(n.latitude) && in.number(n.heading) && in.number(n.range);
    float x = 0.0f, z = 0.0f, ground = 0.0f;
    geo_to_world(n.longitude, n.latitude, x, z);
    get_ground_height(x, z, ground);
    n.elevation = ground + origin_offset[1];
    ++navaid_count;
    if (!whole) break;
  }
  return true;
}
