// What the sky's map readers share: whitespace-separated tokens of a text with a bounded
// length.
#pragma once

#include <cstddef>
#include <string_view>

namespace sky_text {

// The longest token either map file has a use for; a longer one is not a number.
inline constexpr std::size_t max_token = 64;

class token_reader {
 public:
  explicit token_reader(std::string_view text) : text_(text) {}

  // The next token; false at the end of the text or for a token longer than max_token.
  bool next(std::string_view& out) {
    while (pos_ < text_.size() && is_space(text_[pos_])) ++pos_;
    const std::size_t start = pos_;
    while (pos_ < text_.size() && !is_space(text_[pos_])) ++pos_;
    out = text_.substr(start, pos_ - start);
    return !out.empty() && out.size() <= max_token;
  }

 private:
  static bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
  }

  std::string_view text_;
  std::size_t pos_ = 0;
};

}  // namespace sky_text
