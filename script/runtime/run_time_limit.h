// A time limit for a run. One watchdog thread marks a run overdue once its limit passes;
// the run then fails with "page time limit exceeded" at its next loop turn or call. Between
// marks the check where loops turn and calls enter is one load of a counter.
#pragma once

#include <atomic>
#include <cstdint>

class RunTimeLimit {
 public:
  // Watches the run on this thread while the object lives; milliseconds <= 0 sets none.
  explicit RunTimeLimit(int32_t milliseconds);
  ~RunTimeLimit();
  RunTimeLimit(const RunTimeLimit&) = delete;
  RunTimeLimit& operator=(const RunTimeLimit&) = delete;

  // The limit passed while the run went on.
  bool Passed() const { return overdue_.load(std::memory_order_relaxed); }

  // Where loops turn and calls enter, in every executable form.
  static void Turn() {
    if (overdueRuns_.load(std::memory_order_relaxed) != 0) [[unlikely]] EndIfOverdue();
  }

 private:
  friend class RunWatchdog;
  [[gnu::cold, gnu::noinline]] static void EndIfOverdue();

  // Runs marked overdue and not yet over, in the whole process.
  static std::atomic<int32_t> overdueRuns_;
  std::atomic<bool> overdue_{false};
  bool watched_ = false;
  RunTimeLimit* outer_ = nullptr;  // a limited run this one runs inside, on the same thread
};
