// The call gate a run's calls compare their depth with: closed by the watchdog once a
// limit the thread runs under passes, the limit of an enclosing run included.
#include "script/runtime/run_time_limit.h"

#include <gtest/gtest.h>

#include <atomic>

#include "platform/clock.h"

namespace {

constexpr int32_t kOpen = 1000;

// True once word is 0; the bound is only a safety net.
bool ClosesSoon(const std::atomic<int32_t>& word) {
  const uint32_t start = platform::TickCount();
  while (word.load() != 0) {
    if (platform::TickCount() - start > 30000) return false;
    platform::SleepMs(1);
  }
  return true;
}

TEST(RunTimeLimitGate, OpenWithoutALimitAndClosedOnceTheLimitPasses) {
  std::atomic<int32_t> free{0};
  {
    RunTimeLimit::CallGate gate(free, kOpen);
    EXPECT_EQ(free.load(), kOpen);
  }
  RunTimeLimit limit(20);
  std::atomic<int32_t> word{0};
  RunTimeLimit::CallGate gate(word, kOpen);
  EXPECT_TRUE(ClosesSoon(word));
  EXPECT_TRUE(limit.Passed());
}

TEST(RunTimeLimitGate, AnOuterLimitClosesTheGateOfARunInsideAnInnerOne) {
  RunTimeLimit outer(20);
  RunTimeLimit inner(600000);
  std::atomic<int32_t> word{0};
  RunTimeLimit::CallGate gate(word, kOpen);
  EXPECT_TRUE(ClosesSoon(word));
  EXPECT_FALSE(inner.Passed());
}

TEST(RunTimeLimitGate, AnInnerLimitLeavesTheOuterRunsGateOpen) {
  RunTimeLimit outer(600000);
  std::atomic<int32_t> outerWord{0};
  RunTimeLimit::CallGate outerGate(outerWord, kOpen);
  {
    RunTimeLimit inner(20);
    std::atomic<int32_t> innerWord{0};
    RunTimeLimit::CallGate innerGate(innerWord, kOpen);
    EXPECT_TRUE(ClosesSoon(innerWord));
  }
  EXPECT_EQ(outerWord.load(), kOpen);
  // A gate taken after the inner limit passed and went is the outer run's, still open.
  std::atomic<int32_t> later{0};
  RunTimeLimit::CallGate laterGate(later, kOpen);
  EXPECT_EQ(later.load(), kOpen);
}

}  // namespace
