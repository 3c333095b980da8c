// Text formatting with the rules of the system's small formatter that the program's log and
// loading texts use: %c %d %i %u %x %X %s and %%, with the flags '-', '0' and '#', a width and a
// precision, and the size prefixes 'h' and 'l'. There are no floating-point conversions: a
// conversion it does not know is copied as its letter and consumes no argument.
#pragma once

#include <cstdarg>
#include <cstddef>

namespace platform::os {

// Formats into out (always zero-terminated when size > 0); returns the length written.
std::size_t format_text_v(char* out, std::size_t size, const char* format, std::va_list args);
std::size_t format_text(char* out, std::size_t size, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

}  // namespace platform::os
