// The millisecond tick count and sleeping: the system's monotonic clock, or a clock that a test
// harness puts in its place so that the program's time does not depend on how long its frames
// take to draw. The computer's local date and time, which a test may fix.
#pragma once

#include <cstdint>

namespace platform::os {

// Milliseconds since an arbitrary start, wrapping at 2^32.
std::uint32_t tick_count();
void sleep_ms(int ms);

// The time of day in UTC, as the system's calendar clock reads it. The program reads it through
// this pointer, which tests replace.
struct utc_time_of_day {
  int hour = 0, minute = 0, second = 0;
};
using utc_clock_reader = utc_time_of_day (*)();
extern utc_clock_reader utc_clock;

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

// A date and time of the computer's clock in its local time zone.
struct local_date_time {
  int year = 2005;
  int month = 1;  // 1..12
  int day = 1;    // 1..31
  int hour = 0;
  int minute = 0;
  int second = 0;
};
// The computer's local date and time now, or the time a test fixed.
local_date_time local_time();
// Fixes what local_time() answers (null: the computer's clock again). Tests only.
void use_local_time(const local_date_time* fixed);

}  // namespace platform::os
