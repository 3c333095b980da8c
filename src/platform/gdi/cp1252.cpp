// Windows-1252 to Unicode: bytes 0x80..0x9F carry typographic characters, every other byte
// is the Latin-1 code point of the same value.
#include "platform/gdi/cp1252.h"

#include <array>

namespace platform::gdi {
namespace {

constexpr std::array<char16_t, 32> high_controls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 0x80
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 0x88
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 0x90
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 0x98
};

}  // namespace

char32_t cp1252_code_point(unsigned char byte) {
  if (byte >= 0x80 && byte <= 0x9F) return high_controls[byte - 0x80];
  return byte;
}

std::size_t cp1252_to_utf8(std::string_view text, std::span<char> out) {
  std::size_t written = 0;
  for (const char byte : text) {
    const char32_t c = cp1252_code_point(static_cast<unsigned char>(byte));
    // Every code point of the code page is below 0x10000: one to three bytes.
    const std::size_t length = c < 0x80 ? 1 : c < 0x800 ? 2 : 3;
    if (out.size() - written < length) break;
    char* p = out.data() + written;
    if (length == 1) {
      p[0] = static_cast<char>(c);
    } else if (length == 2) {
      p[0] = static_cast<char>(0xC0 | (c >> 6));
      p[1] = static_cast<char>(0x80 | (c & 0x3F));
    } else {
      p[0] = static_cast<char>(0xE0 | (c >> 12));
      p[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      p[2] = static_cast<char>(0x80 | (c & 0x3F));
    }
    written += length;
  }
  return written;
}

}  // namespace platform::gdi
