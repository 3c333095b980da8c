// Conversions between the program's Windows-1252 strings and UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace platform::os {

// UTF-8 to Windows-1252; characters that 1252 cannot hold are dropped.
std::string utf8_to_cp1252(std::string_view utf8);
// Windows-1252 to UTF-8; the five bytes 1252 leaves undefined become U+FFFD.
std::string cp1252_to_utf8(std::string_view text);

}  // namespace platform::os
