// Conversions between the program's Windows-1252 strings and UTF-8.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace platform::os {

// Whether two texts are equal without regard to the case of ASCII letters.
bool equal_no_case(std::string_view a, std::string_view b);
// Whether a comes before b in an order that ignores the case of ASCII letters (as folder
// listings made on Windows are ordered).
bool less_no_case(std::string_view a, std::string_view b);

// UTF-8 to Windows-1252; characters that 1252 cannot hold are dropped.
std::string utf8_to_cp1252(std::string_view utf8);
// The Unicode code point of a Windows-1252 byte. The five bytes the code page leaves
// undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the control characters of the same value.
char32_t cp1252_code_point(unsigned char byte);
// Windows-1252 to UTF-8.
std::string cp1252_to_utf8(std::string_view text);
// The same into `out`, returning the bytes written; when `out` is too small the text is cut
// before the first character that does not fit whole. No terminating zero is written.
std::size_t cp1252_to_utf8(std::string_view text, std::span<char> out);

}  // namespace platform::os
