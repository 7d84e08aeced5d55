// Every test program checks that its tests leave no thread of their own running: a
// thread still running at exit races the process's teardown (and the sanitizers' leak
// check). An abandoned thread is given a little time to end on its own.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

namespace {

int ThreadsInProcess() {
  std::error_code error;
  int count = 0;
  for (std::filesystem::directory_iterator it("/proc/self/task", error), end; !error && it != end;
       it.increment(error)) {
    ++count;
  }
  return count;
}

class ThreadsAtExit : public ::testing::Environment {
 public:
  void SetUp() override { atStart_ = ThreadsInProcess(); }
  void TearDown() override {
#if defined(__SANITIZE_THREAD__)
    return;  // ThreadSanitizer starts a thread of its own with the first thread a test makes
#endif
    // Up to five seconds, in steps of 10 ms.
    for (int i = 0; i < 500 && ThreadsInProcess() > atStart_; ++i) usleep(10000);
    EXPECT_LE(ThreadsInProcess(), atStart_) << "threads left running when the tests ended";
  }

 private:
  int atStart_ = 0;
};

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new ThreadsAtExit);

}  // namespace
