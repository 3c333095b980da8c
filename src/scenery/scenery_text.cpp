// Tokens and leading numbers of the scenery's text files.
#include "scenery/scenery_text.h"

#include <charconv>

#include "platform/os/numbers.h"

namespace {

bool is_blank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

}  // namespace

std::string_view token_reader::next() {
  while (at_ < text_.size() && is_blank(text_[at_])) ++at_;
  // At the end of the text this equals the size, which substr accepts, so further calls keep
  // returning an empty view.
  const std::size_t start = at_;
  while (at_ < text_.size() && !is_blank(text_[at_])) ++at_;
  return text_.substr(start, at_ - start);
}

float leading_float(std::string_view token) {
  float v = 0.0f;
  platform::os::read_leading_float(token, v);
  return v;
}

std::int32_t leading_int(std::string_view token) {
  std::int32_t v = 0;
  platform::os::read_leading_int(token, v);
  return v;
}

std::uint32_t leading_hex(std::string_view token) {
  // from_chars takes no prefix: "0x1F" would stop at the x and give 0 rather than 31.
  if (token.size() >= 2 && token[0] == '0' && (token[1] == 'x' || token[1] == 'X')) {
    token.remove_prefix(2);
  }
  std::uint32_t v = 0;
  const auto r = std::from_chars(token.data(), token.data() + token.size(), v, 16);
  // Trailing characters are ignored, so "1Fz" gives 31; no digits, or more than 32 bits as in
  // "1FFFFFFFF", gives 0.
  return r.ec == std::errc() ? v : 0;
}
