// The program's clock: the system's monotonic tick count, or a clock a harness puts in its place,
// which the tick count then reads and sleeping then asks.
#include <gtest/gtest.h>

#include "platform/os/time.h"

namespace {

using namespace platform::os;

class counting_clock final : public time_source {
 public:
  std::uint32_t tick_count() override { return now; }
  void sleep_ms(int ms) override { now += static_cast<std::uint32_t>(ms); }
  std::uint32_t now = 5000;
};

TEST(Clock, AClockPutInPlaceIsReadAndAskedToWaitUntilTheSystemsReturns) {
  counting_clock clock;
  use_time_source(&clock);
  EXPECT_EQ(tick_count(), 5000u);
  sleep_ms(250);
  EXPECT_EQ(tick_count(), 5250u) << "the wait is the clock's";
  use_time_source(nullptr);
  sleep_ms(1);
  EXPECT_EQ(clock.now, 5250u) << "the system's clock again: this one no longer asked";
}

}  // namespace
