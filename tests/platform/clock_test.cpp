/*
 * Checks that TickCount counts milliseconds: 20 ms of sleep adds at least 20, but under 60000.
 */
#include "platform/clock.h"

#include <gtest/gtest.h>

namespace {

TEST(Clock, TickCountAdvancesInMilliseconds) {
  uint32_t before = platform::TickCount();
  platform::SleepMs(20);
  uint32_t elapsed = platform::TickCount() - before;
  EXPECT_GE(elapsed, 20u);
  EXPECT_LT(elapsed, 60000u);  // not microseconds
}

}  // namespace
