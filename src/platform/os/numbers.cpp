// Locale-free leading-number reading on std::from_chars.
#include "platform/os/numbers.h"

#include <charconv>
#include <cmath>

namespace platform::os {

namespace {

bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The text after leading white space and one optional sign; false when a second sign follows.
bool unsigned_part(std::string_view text, std::string_view& digits, bool& negative) {
  std::size_t i = 0;
  while (i < text.size() && is_space(text[i])) ++i;
  negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  digits = text.substr(i);
  return !digits.empty() && digits[0] != '+' && digits[0] != '-';
}

}  // namespace

bool read_leading_float(std::string_view text, float& value) {
  std::string_view digits;
  bool negative = false;
  if (!unsigned_part(text, digits, negative)) return false;
  double d = 0.0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), d);
  if (error != std::errc() || end == digits.data()) return false;
  const float f = static_cast<float>(negative ? -d : d);
  if (!std::isfinite(f)) return false;
  value = f;
  return true;
}

bool names_non_finite(std::string_view text) {
  std::string_view digits;
  bool negative = false;
  if (!unsigned_part(text, digits, negative)) return false;
  double d = 0.0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), d);
  if (end == digits.data()) return false;
  return error == std::errc::result_out_of_range ||
         (error == std::errc() && !std::isfinite(static_cast<float>(d)));
}

bool read_leading_int(std::string_view text, std::int32_t& value) {
  std::string_view digits;
  bool negative = false;
  if (!unsigned_part(text, digits, negative)) return false;
  std::uint64_t magnitude = 0;
  const auto [end, error] =
      std::from_chars(digits.data(), digits.data() + digits.size(), magnitude);
  if (error != std::errc() || end == digits.data()) return false;
  if (magnitude > (negative ? 2147483648u : 2147483647u)) return false;
  value = static_cast<std::int32_t>(negative ? -static_cast<std::int64_t>(magnitude)
                                             : static_cast<std::int64_t>(magnitude));
  return true;
}

}  // namespace platform::os
