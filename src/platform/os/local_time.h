// Clock times and dates in the user's own formats ("%X" and "%x" of the locale the environment
// names), while the program's own locale stays "C" for its numbers.
#pragma once

#include <cstddef>

#include "platform/os/time.h"

namespace platform::os {

// The time of day or the date in the user's format, as Windows-1252 text cut to fit the buffer
// (always zero-terminated when size > 0); the length written.
std::size_t format_local_time(const local_date_time& t, char* out, std::size_t size);
std::size_t format_local_date(const local_date_time& t, char* out, std::size_t size);
// The locale the two take their formats from: null or "" the environment's (the default).
// False, the old one kept, for a locale the system does not have.
bool use_time_locale(const char* name);

}  // namespace platform::os
