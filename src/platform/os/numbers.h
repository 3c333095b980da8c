// Numbers at the start of a text, read by the rule of the C library's "%f" and "%d" scans but
// without regard to the locale, and numbers written as the program's files hold them: "C"
// numbers whatever the user's locale.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform::os {

// Skips leading white space, then reads an optional sign and a decimal number ("1e+06", ".5",
// "-3"), ignoring whatever follows it. False, with `value` unchanged, when there is no number or
// it is not a finite float ("inf", "nan", a value beyond the float range).
bool read_leading_float(std::string_view text, float& value);

// Whether the text starts with a number that read_leading_float refuses for what it is rather
// than for its form: "inf", "nan", or a value beyond the float range ("1e999").
bool names_non_finite(std::string_view text);

// The same for a whole number within the 32-bit range; "12.7" reads 12.
bool read_leading_int(std::string_view text, std::int32_t& value);

// Appends "%g" (six significant digits, the shorter of fixed and exponent form), and "%W.Pf"
// (fixed, P decimals, right-aligned in W characters).
void append_number(std::string& out, float value);
void append_fixed(std::string& out, float value, int width, int precision);

}  // namespace platform::os
