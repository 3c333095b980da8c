// The formatter of format.h.
#include "platform/os/format.h"

#include <cstring>
#include <string>

namespace platform::os {

namespace {

// Builds the whole text in a growing string, then cuts it to the caller's buffer, so the returned
// length is what was stored and not what the full text needed. format_text_v walks the format
// once: plain characters are copied, and each conversion reads its flags, width, precision and
// size prefix in that order before it takes an argument. digits gives the magnitude of an integer,
// the switch adds sign, precision zeros and prefix around it, and put_padded widens the result.
// format_text only wraps its arguments for format_text_v.
void put_padded(std::string& out, const std::string& body, std::size_t width, bool left,
                char pad) {
  const std::size_t fill = body.size() < width ? width - body.size() : 0;
  if (left) {
    out += body;
    out.append(fill, ' ');
  } else if (pad == '0' && !body.empty() && (body[0] == '-')) {
    out += '-';  // zero padding goes after the sign
    out.append(fill, '0');
    // Appends the body from position 1, its sign being out already: "-42" in width 6 becomes "-",
    // "000", "42", so "-00042".
    out.append(body, 1);
  } else {
    out.append(fill, pad);
    out += body;
  }
}

std::string digits(unsigned long long v, unsigned base, bool upper) {
  const char* set = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  std::string s;
  // Runs at least once so that zero gives "0". Remainders come lowest digit first, hence the
  // insertion at the front: 26 in base 16 yields 'a', then '1', giving "1a".
  do {
    s.insert(s.begin(), set[v % base]);
    v /= base;
  } while (v);
  return s;
}

}  // namespace

std::size_t format_text_v(char* out, std::size_t size, const char* format, std::va_list args) {
  std::string text;
  for (const char* p = format; *p; ++p) {
    if (*p != '%') {
      text += *p;
      continue;
    }
    ++p;
    bool left = false, alternate = false;
    char pad = ' ';
    for (;; ++p) {
      if (*p == '-') left = true;
      else if (*p == '0') pad = '0';
      else if (*p == '#') alternate = true;
      else break;
    }
    std::size_t width = 0;
    while (*p >= '0' && *p <= '9') width = width * 10 + static_cast<std::size_t>(*p++ - '0');
    // Minus one means no precision was given. A bare "." gives 0, which for a string means no
    // characters at all.
    int precision = -1;
    if (*p == '.') {
      precision = 0;
      ++p;
      while (*p >= '0' && *p <= '9') precision = precision * 10 + (*p++ - '0');
    }
    bool is_long = false;
    if (*p == 'l') is_long = true, ++p;
    else if (*p == 'h') ++p;
    // A format that ends inside a conversion stops the loop here, before p could step past the
    // terminator; the text gathered so far is still written.
    if (!*p) break;
    if (left) pad = ' ';

    std::string body;
    switch (*p) {
      case '%': body = "%"; break;
      case 'c': case 'C': body = std::string(1, static_cast<char>(va_arg(args, int))); break;
      case 'd':
      case 'i': {
        const long long v = is_long ? va_arg(args, long) : va_arg(args, int);
        // Negated as unsigned, because the most negative value has no positive counterpart in its
        // signed type.
        std::string d = digits(v < 0 ? 0ull - static_cast<unsigned long long>(v)
                                     : static_cast<unsigned long long>(v), 10, false);
        if (precision > 0 && d.size() < static_cast<std::size_t>(precision)) {
          d.insert(0, static_cast<std::size_t>(precision) - d.size(), '0');
        }
        body = (v < 0 ? "-" : "") + d;
        break;
      }
      case 'u':
      case 'x':
      case 'X': {
        const unsigned long long v =
            is_long ? va_arg(args, unsigned long) : va_arg(args, unsigned);
        const unsigned base = *p == 'u' ? 10 : 16;
        body = digits(v, base, *p == 'X');
        if (precision > 0 && body.size() < static_cast<std::size_t>(precision)) {
          body.insert(0, static_cast<std::size_t>(precision) - body.size(), '0');
        }
        // Added after the precision zeros so that they stay behind the prefix: 26 with "%#.4x"
        // gives "0x001a". Zero gets no prefix.
        if (alternate && base == 16 && v) body.insert(0, *p == 'X' ? "0X" : "0x");
        break;
      }
      case 's':
      case 'S': {
        const char* s = va_arg(args, const char*);
        if (!s) s = "(null)";
        std::size_t n = std::strlen(s);
        if (precision >= 0 && n > static_cast<std::size_t>(precision)) {
          n = static_cast<std::size_t>(precision);
        }
        body.assign(s, n);
        break;
      }
      default: body = std::string(1, *p); break;
    }
    put_padded(text, body, width, left, *p == 's' || *p == 'c' ? ' ' : pad);
  }
  // Must come before the subtraction below, which would wrap around for a size of 0.
  if (size == 0) return 0;
  const std::size_t n = text.size() < size - 1 ? text.size() : size - 1;
  std::memcpy(out, text.data(), n);
  out[n] = '\0';
  return n;
}

std::size_t format_text(char* out, std::size_t size, const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  const std::size_t n = format_text_v(out, size, format, args);
  va_end(args);
  return n;
}

}  // namespace platform::os
