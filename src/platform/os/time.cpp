// Tick count from the monotonic clock, so it never jumps with the wall clock.
#include "platform/os/time.h"

#include <chrono>
#include <thread>

namespace platform::os {

std::uint32_t tick_count() {
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<std::uint32_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

void sleep_ms(int ms) {
  if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

}  // namespace platform::os
