// Tick count from the monotonic clock, so it never jumps with the wall clock, unless a harness
// has put a clock of its own in its place.
#include "platform/os/time.h"

#include <atomic>
#include <chrono>
#include <ctime>
#include <optional>
#include <thread>

namespace platform::os {

namespace {

std::atomic<time_source*> installed{nullptr};
// Set and read on the main thread only, as the windows and the scene read the clock.
std::optional<local_date_time> fixed_local_time;

utc_time_of_day system_utc_clock() {
  const std::time_t now = std::time(nullptr);
  std::tm parts = {};
  if (!gmtime_r(&now, &parts)) return {};
  return {parts.tm_hour, parts.tm_min, parts.tm_sec};
}

}  // namespace

utc_clock_reader utc_clock = system_utc_clock;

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

local_date_time local_time() {
  if (fixed_local_time) return *fixed_local_time;
  const std::time_t now = std::time(nullptr);
  std::tm parts = {};
  if (!localtime_r(&now, &parts)) return {};
  return {parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday,
          parts.tm_hour,        parts.tm_min,     parts.tm_sec};
}

void use_local_time(const local_date_time* fixed) {
  fixed_local_time = fixed ? std::optional(*fixed) : std::nullopt;
}

}  // namespace platform::os
