/*
 * Checks xcs through its scoped guard xcslock: the owning thread may enter again without
 * deadlocking and must leave as often as it entered, and threads holding it never overlap.
 */
#include "common/xcs.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

TEST(Xcs, OwnerEntersAgainWithoutDeadlock) {
  xcs cs;
  int depth = 0;
  {
    xcslock outer(&cs);
    ++depth;
    {
      xcslock inner(&cs);
      ++depth;
    }
  }
  EXPECT_EQ(depth, 2);
  // Left as often as entered: another thread can take it now.
  bool taken = false;
  // The probe needs a second thread, since the owner itself would re-enter even if one level were
  // still held.
  std::thread([&] {
    taken = cs.TryLock();
    if (taken) cs.Unlock();
  }).join();
  EXPECT_TRUE(taken);
}

TEST(Xcs, EightThreadsIncrementExactly) {
  constexpr int kThreads = 8;
  constexpr int kRounds = 20000;
  xcs cs;
  long total = 0;
  std::atomic<int> inside{0};
  std::atomic<bool> overlapped{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < kRounds; ++i) {
        xcslock lock(&cs);
        if (inside.fetch_add(1) != 0) overlapped = true;
        ++total;
        inside.fetch_sub(1);
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(total, static_cast<long>(kThreads) * kRounds);
  EXPECT_FALSE(overlapped);
}

}  // namespace
