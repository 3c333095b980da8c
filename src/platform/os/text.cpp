// Windows-1252 <-> UTF-8. Bytes 0x80..0x9F are the only ones that differ from Latin-1.
#include "platform/os/text.h"

#include <algorithm>
#include <cctype>
#include <cstdint>

namespace platform::os {

namespace {

// Code points of bytes 0x80..0x9F.
constexpr char32_t high_block[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 0x80
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 0x88
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 0x90
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 0x98
};

// The 1252 byte of a code point, or -1.
int cp1252_byte(char32_t c) {
  // Here byte and code point are equal. U+0080..U+009F must go through the table instead: U+0080
  // is not in it and gives -1, while U+0081 is and gives 0x81.
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<int>(c);
  for (int i = 0; i < 32; ++i) {
    // The index is the byte's distance from 0x80: U+2122 is entry 25 and gives 0x99.
    if (high_block[i] == c) return 0x80 + i;
  }
  return -1;
}

// Writes the UTF-8 form of a code point below 0x10000; returns its length (1 to 3).
std::size_t encode_utf8(char32_t c, char* p) {
  if (c < 0x80) {
    p[0] = static_cast<char>(c);
    return 1;
  }
  if (c < 0x800) {
    p[0] = static_cast<char>(0xC0 | (c >> 6));
    p[1] = static_cast<char>(0x80 | (c & 0x3F));
    return 2;
  }
  // Four bits, then six, then six: U+20AC becomes E2 82 AC.
  p[0] = static_cast<char>(0xE0 | (c >> 12));
  p[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
  p[2] = static_cast<char>(0x80 | (c & 0x3F));
  return 3;
}

}  // namespace

bool equal_no_case(std::string_view a, std::string_view b) {
  // The sizes are compared first because std::equal reads as many characters of b as a has.
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
           // The unsigned char parameters matter: tolower is undefined for a negative char other
           // than EOF.
           return std::tolower(x) == std::tolower(y);
         });
}

bool less_no_case(std::string_view a, std::string_view b) {
  return std::lexicographical_compare(
      a.begin(), a.end(), b.begin(), b.end(),
      [](unsigned char x, unsigned char y) { return std::tolower(x) < std::tolower(y); });
}

char32_t cp1252_code_point(unsigned char byte) {
  return byte >= 0x80 && byte <= 0x9F ? high_block[byte - 0x80] : byte;
}

std::string utf8_to_cp1252(std::string_view utf8) {
  std::string out;
  std::size_t i = 0;
  while (i < utf8.size()) {
    const auto lead = static_cast<std::uint8_t>(utf8[i]);
    int extra = 0;
    char32_t c = 0;
    if (lead < 0x80) {
      c = lead;
    } else if ((lead & 0xE0) == 0xC0) {
      extra = 1, c = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
      extra = 2, c = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
      extra = 3, c = lead & 0x07;
    } else {
      ++i;  // a stray continuation byte
      continue;
    }
    // A sequence cut off by the end of the text fails here, before a byte past the end is read.
    bool valid = i + extra < utf8.size();
    for (int k = 1; valid && k <= extra; ++k) {
      const auto next = static_cast<std::uint8_t>(utf8[i + k]);
      valid = (next & 0xC0) == 0x80;
      c = (c << 6) | (next & 0x3F);
    }
    if (!valid) {
      // Skips the lead byte alone, so the next one is read afresh: of C3 41 the C3 is dropped and
      // the "A" kept.
      ++i;
      continue;
    }
    i += extra + 1;
    const int b = cp1252_byte(c);
    if (b >= 0) out += static_cast<char>(b);
  }
  return out;
}

std::string cp1252_to_utf8(std::string_view text) {
  // No 1252 byte needs more than three bytes, so nothing is cut; the resize drops the unused tail.
  std::string out(text.size() * 3, '\0');
  out.resize(cp1252_to_utf8(text, std::span<char>(out)));
  return out;
}

std::size_t cp1252_to_utf8(std::string_view text, std::span<char> out) {
  std::size_t written = 0;
  char encoded[3];
  for (const char byte : text) {
    const std::size_t length = encode_utf8(cp1252_code_point(static_cast<unsigned char>(byte)), encoded);
    // `written` never passes out.size(), so the unsigned subtraction cannot wrap.
    if (out.size() - written < length) break;
    std::copy(encoded, encoded + length, out.data() + written);
    written += length;
  }
  return written;
}

}  // namespace platform::os
