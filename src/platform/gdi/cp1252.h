// The program's strings are Windows-1252 bytes; cairo and fontconfig take UTF-8.
// These turn the one into the other.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace platform::gdi {

// The Unicode code point of a Windows-1252 byte. The five bytes the code page leaves
// undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the control characters of the same value.
char32_t cp1252_code_point(unsigned char byte);

// Writes the UTF-8 form of `text` into `out` and gives the number of bytes written. When `out`
// is too small the text is cut before the first character that does not fit whole.
// No terminating zero is written.
std::size_t cp1252_to_utf8(std::string_view text, std::span<char> out);

}  // namespace platform::gdi
