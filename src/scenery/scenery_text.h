// Reading the scenery's text files as the stream of whitespace-separated tokens they are, with
// numbers read as a leading number of each token in the "C" locale whatever the user's locale.
#pragma once

#include <cstdint>
#include <string_view>

class token_reader {
 public:
  explicit token_reader(std::string_view text) : text_(text) {}
  // The next token, or an empty one at the end of the text.
  std::string_view next();

 private:
  std::string_view text_;
  std::size_t at_ = 0;
};

// The number a token begins with ("12.5m" gives 12.5, "1e+06" a million); 0 when it begins
// with none or the number is not finite or does not fit.
float leading_float(std::string_view token);
std::int32_t leading_int(std::string_view token);
// A hexadecimal number, with or without its "0x".
std::uint32_t leading_hex(std::string_view token);
