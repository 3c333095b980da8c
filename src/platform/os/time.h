// The millisecond tick count and sleeping: the system's monotonic clock, or a clock that a test
// harness puts in its place so that the program's time does not depend on how long its frames
// take to draw.
#pragma once

#include <cstdint>

namespace platform::os {

// Milliseconds since an arbitrary start, wrapping at 2^32.
std::uint32_t tick_count();
void sleep_ms(int ms);

// A clock in place of the system's: tick_count() reads it and sleep_ms() asks it to wait. It
// may be read from any thread.
class time_source {
 public:
  virtual ~time_source() = default;
  virtual std::uint32_t tick_count() = 0;
  virtual void sleep_ms(int ms) = 0;
};

// Puts a clock in place of the system's (null: the system's again). The program itself never
// does; a harness that runs it does, and keeps the clock alive while it is in place.
void use_time_source(time_source* source);

}  // namespace platform::os
