// The millisecond tick count and sleeping.
#pragma once

#include <cstdint>

namespace platform::os {

// Milliseconds since an arbitrary start, wrapping at 2^32.
std::uint32_t tick_count();
void sleep_ms(int ms);

}  // namespace platform::os
