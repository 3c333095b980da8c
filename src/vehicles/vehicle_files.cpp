// What the vehicle's file readers and writers share.
#include <algorithm>
#include <cstring>
#include <limits>
#include <string>

#include "app/d3d_app.h"
#include "platform/os/files.h"
#include "platform/os/library.h"
#include "platform/os/numbers.h"
#include "platform/os/replace_file.h"
#include "vehicles/vehicle_local.h"

namespace vehicle_files {

namespace {

bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

}  // namespace

bool read_text(const std::string& path, std::string& text) {
  return platform::os::read_file(path, text, max_file_bytes);
}

// The line is a view into the text, without its newline and one carriage return before it. A last
// line needs no newline, and a closing newline adds no empty line: "a\r\n\nb\n" gives "a", "" and
// "b".
bool line_reader::next(std::string_view& line) {
  if (pos_ >= text_.size()) return false;
  const std::size_t end = text_.find('\n', pos_);
  const std::size_t stop = end == std::string_view::npos ? text_.size() : end;
  line = text_.substr(pos_, stop - pos_);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  pos_ = stop == text_.size() ? stop : stop + 1;
  return true;
}

bool word_reader::next(std::string_view& word) {
  while (pos_ < text_.size() && is_space(text_[pos_])) ++pos_;
  if (pos_ >= text_.size()) return false;
  const std::size_t start = pos_;
  while (pos_ < text_.size() && !is_space(text_[pos_])) ++pos_;
  word = text_.substr(start, pos_ - start);
  return true;
}

// A word that is no number is consumed all the same, so the next call goes on behind it.
bool word_reader::next_float(float& value) {
  std::string_view word;
  return next(word) && platform::os::read_leading_float(word, value);
}

// A word that names a non-finite value counts as read: it yields NaN and raises non_finite, which
// lets the caller tell such data from a malformed word, where the result is false.
bool word_reader::next_value(float& value) {
  std::string_view word;
  if (!next(word)) return false;
  if (platform::os::read_leading_float(word, value)) return true;
  if (!platform::os::names_non_finite(word)) return false;
  ++non_finite;
  value = std::numeric_limits<float>::quiet_NaN();
  return true;
}

bool word_reader::next_int(std::int32_t& value) {
  std::string_view word;
  return next(word) && platform::os::read_leading_int(word, value);
}

bool word_reader::skip() {
  std::string_view word;
  return next(word);
}

bool usable_name(std::string_view name) {
  // The length must stay below name_size, which leaves room for a terminating zero.
  if (name.size() < vehicle::name_size && platform::os::is_single_component(name)) return true;
  app.log("Failed to load %s", std::string(name).c_str());
  return false;
}

bool save_file(const std::string& path, const std::function<bool(std::FILE*)>& write) {
  if (platform::os::replace_file(path, write)) return true;
  app.log("Failed to save %s", path.c_str());
  return false;
}

bool save_text(const std::string& path, const std::string& text) {
  return save_file(path, [&text](std::FILE* f) {
    // A short write returns false to replace_file; empty text compares 0 with 0 and succeeds.
    return std::fwrite(text.data(), 1, text.size(), f) == text.size();
  });
}

}  // namespace vehicle_files
