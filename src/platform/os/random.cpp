// A linear congruential generator with a 15-bit output.
#include "platform/os/random.h"

#include <atomic>

namespace platform::os {

namespace {
std::atomic<unsigned> state{1};
}

int random_int() {
  unsigned s = state.load(std::memory_order_relaxed);
  unsigned next = 0;
  do {
    next = s * 214013u + 2531011u;
  } while (!state.compare_exchange_weak(s, next, std::memory_order_relaxed));
  return static_cast<int>((next >> 16) & 0x7FFF);
}

void seed_random(unsigned seed) { state.store(seed, std::memory_order_relaxed); }

}  // namespace platform::os
