// Locale-free number reading and writing on std::from_chars and std::to_chars.
#include "platform/os/numbers.h"

#include <charconv>
#include <cmath>

namespace platform::os {

namespace {

// Reads a number from the start of a text and ignores what follows it, and appends numbers to a
// string. The readers share unsigned_part, which takes off white space and sign, since
// std::from_chars accepts neither leading white space nor a plus. They then parse the magnitude,
// put the sign back and check the range, and they leave the caller's value untouched on failure.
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
  // A second sign is refused here because from_chars would accept a minus itself and read "+-5" as
  // -5.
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
  // Refuses "inf" and "nan", which from_chars accepts, and values such as 1e39 that fit a double
  // but not a float.
  if (!std::isfinite(f)) return false;
  value = f;
  return true;
}

// Tells a text that read_leading_float refuses for its value, such as "nan" or 1e39, from one that
// holds no number.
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
  // The negative side reaches one further: "-2147483648" is read, "2147483648" is refused. The
  // negation below is done in 64 bits so that this limit doesn't overflow.
  if (magnitude > (negative ? 2147483648u : 2147483647u)) return false;
  value = static_cast<std::int32_t>(negative ? -static_cast<std::int64_t>(magnitude)
                                             : static_cast<std::int64_t>(magnitude));
  return true;
}

void append_number(std::string& out, float value) {
  char buffer[32];
  // Six significant digits, without trailing zeros: 0.5 gives "0.5" and 1234567 gives
  // "1.23457e+06".
  const auto r =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 6);
  out.append(buffer, r.ptr);
}

void append_fixed(std::string& out, float value, int width, int precision) {
  char buffer[64];
  const auto r =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, precision);
  const auto length = static_cast<int>(r.ptr - buffer);
  // The width is a minimum: 3.14159 with width 8 and precision 2 gets four spaces before "3.14",
  // and a longer number is not cut.
  if (length < width) out.append(static_cast<std::size_t>(width - length), ' ');
  out.append(buffer, r.ptr);
}

}  // namespace platform::os
