// Tick count from the monotonic clock, so it never jumps with the wall clock, unless a harness
// has put a clock of its own in its place.
#include "platform/os/time.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace platform::os {

namespace {

std::atomic<time_source*> installed{nullptr};

}  // namespace

std::uint32_t tick_count() {
  if (time_source* s = installed.load(std::memory_order_acquire)) return s->tick_count();
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<std::uint32_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

void sleep_ms(int ms) {
  if (time_source* s = installed.load(std::memory_order_acquire)) {
    s->sleep_ms(ms);
    return;
  }
  if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void use_time_source(time_source* source) { installed.store(source, std::memory_order_release); }

}  // namespace platform::os
