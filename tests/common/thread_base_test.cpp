/*
 * Tests ThreadBase's lifecycle. Start launches a thread that calls Run over and over until Stop,
 * and Stop waits for the thread and clears its handle. A thread still blocked in Run is abandoned,
 * with one trace line naming the object's address. The fixture collects trace lines under a mutex
 * through SetTraceSink, because they may arrive from another thread. The blocked case keeps its
 * Gate in a shared_ptr so the abandoned thread can finish after the thread object is destroyed.
 */
#include "common/thread_base.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/trace.h"

namespace {

// Polls `done` for up to ten seconds; the bound only keeps a broken build from hanging.
template <class Predicate>
bool WaitUntil(Predicate done) {
  // At most 10000 sleeps of 1 ms; done is checked once more after the loop, so the result reflects
  // the final state.
  for (int i = 0; i < 10000 && !done(); ++i) platform::SleepMs(1);
  return done();
}

// Reads the "Threads:" entry of /proc/self/status and gives -1 if it is absent.
int ThreadsInProcess() {
  std::ifstream status("/proc/self/status");
  std::string key;
  while (status >> key) {
    if (key == "Threads:") {
      int n = 0;
      status >> n;
      return n;
    }
  }
  return -1;
}

std::string AbandonLine(const void* object) {
  char line[64];
  // The abandon line the tests expect, built with the same %p form of the object's address.
  std::snprintf(line, sizeof line, "终止一个线程：%p", object);
  return line;
}

class ThreadBaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Lines may come from another thread, so every append is locked.
    platform::SetTraceSink([this](const std::string& line) {
      std::lock_guard<std::mutex> lock(mutex_);
      lines_.push_back(line);
    });
  }
  // Clears the sink so no later line reaches this destroyed fixture.
  void TearDown() override { platform::SetTraceSink(nullptr); }

  std::vector<std::string> Lines() {
    std::lock_guard<std::mutex> lock(mutex_);
    return lines_;
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> lines_;
};

class CountingThread : public ThreadBase {
 public:
  // Stops the thread while rounds, which Run uses, still exists.
  ~CountingThread() override { Stop(); }
  void Run() override { rounds.fetch_add(1); }
  std::atomic<int> rounds{0};
};

TEST_F(ThreadBaseTest, ThreadThatReturnsAtOnceStopsWithoutBeingAbandoned) {
  CountingThread thread;
  EXPECT_TRUE(thread.IsNotRunning());
  ASSERT_TRUE(thread.Start());
  EXPECT_FALSE(thread.IsNotRunning());
  EXPECT_NE(thread.GetHandle(), ThreadBase::Handle{});
  // Three rounds show that Run is called again after it returns.
  ASSERT_TRUE(WaitUntil([&] { return thread.rounds.load() >= 3; }));
  EXPECT_NE(thread.GetThreadId(), 0u);
  // The thread id must be a new thread's, not the test thread's.
  EXPECT_NE(thread.GetThreadId(), static_cast<uint32_t>(gettid()));

  thread.Stop();
  EXPECT_TRUE(thread.IsNotRunning());
  EXPECT_TRUE(thread.IsStopRequested());
  EXPECT_EQ(thread.GetHandle(), ThreadBase::Handle{});
  const int rounds = thread.rounds.load();
  platform::SleepMs(30);
  // The count is read after Stop, and 30 ms later it must be unchanged.
  EXPECT_EQ(thread.rounds.load(), rounds);  // no round after Stop returned
  // A thread that returns from Run is joined, so no abandon line is traced.
  EXPECT_TRUE(Lines().empty());
}

TEST_F(ThreadBaseTest, StopIsHarmlessWhenNotRunningAndStartWorksAgain) {
  CountingThread thread;
  thread.Stop();
  ASSERT_TRUE(thread.Start());
  // A second Start while running fails, and a fresh Start clears the stop request.
  EXPECT_FALSE(thread.Start());  // already running
  EXPECT_FALSE(thread.IsStopRequested());
  thread.Stop();
  thread.Stop();

  thread.rounds = 0;
  ASSERT_TRUE(thread.Start());
  EXPECT_FALSE(thread.IsStopRequested());
  ASSERT_TRUE(WaitUntil([&] { return thread.rounds.load() > 0; }));
  thread.Stop();
  EXPECT_TRUE(Lines().empty());
}

TEST_F(ThreadBaseTest, KeepRunningIsFalseWithoutAStartedThread) {
  ThreadBase thread;
  EXPECT_FALSE(thread.KeepRunning());
}

// Lives apart from the thread object, so the thread can finish after the object is gone.
struct Gate {
  std::mutex mutex;
  std::condition_variable changed;
  bool entered = false;
  bool open = false;
  bool left = false;
};

class BlockedThread : public ThreadBase {
 public:
  explicit BlockedThread(std::shared_ptr<Gate> gate) : gate_(std::move(gate)) {}
  void Run() override {
    // Keeps its own reference on the thread's stack, since the member may be destroyed while the
    // wait goes on.
    std::shared_ptr<Gate> gate = gate_;  // the object may be gone when the wait ends
    std::unique_lock<std::mutex> lock(gate->mutex);
    gate->entered = true;
    gate->changed.notify_all();
    gate->changed.wait(lock, [&] { return gate->open; });
    gate->left = true;
    gate->changed.notify_all();
  }

 private:
  std::shared_ptr<Gate> gate_;
};

TEST_F(ThreadBaseTest, ThreadBlockedInRunIsAbandonedWithTheTraceLine) {
#if defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "ThreadSanitizer's own thread changes the count";
#endif
  // The count before the test lets the end check that the abandoned thread has really exited.
  const int threadsBefore = ThreadsInProcess();
  auto gate = std::make_shared<Gate>();
  std::string expected;
  {
    BlockedThread thread(gate);
    expected = AbandonLine(&thread);
    ASSERT_TRUE(thread.Start());
    {
      std::unique_lock<std::mutex> lock(gate->mutex);
      // Waits until Run holds the gate, so that Stop meets a thread that cannot return.
      gate->changed.wait(lock, [&] { return gate->entered; });
    }
    thread.Stop();
    EXPECT_TRUE(thread.IsNotRunning());
    // Exactly one line, the abandon line for this object.
    EXPECT_EQ(Lines(), std::vector<std::string>{expected});
  }
  // The object is destroyed; the abandoned thread must end without touching it.
  {
    std::unique_lock<std::mutex> lock(gate->mutex);
    // Opening the gate lets the abandoned thread leave Run after its object is gone.
    gate->open = true;
    gate->changed.notify_all();
    gate->changed.wait(lock, [&] { return gate->left; });
  }
  EXPECT_TRUE(WaitUntil([&] { return ThreadsInProcess() == threadsBefore; }));
  // The thread's finishing adds no further trace line.
  EXPECT_EQ(Lines().size(), 1u);
}

}  // namespace
