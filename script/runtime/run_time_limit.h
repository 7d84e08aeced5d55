// A time limit for a run. One watchdog thread marks a run overdue once its limit passes;
// the run then fails with "page time limit exceeded" at its next loop turn or call. Between
// marks the check where loops turn is one load of a counter, and calls pay nothing for it:
// the watchdog closes the call gate of the script run inside the limit, a word its calls
// already compare their depth with.
#pragma once

#include <atomic>
#include <cstdint>

#include "common/run_stop.h"

class RunTimeLimit {
 public:
  // Watches the run on this thread while the object lives; milliseconds <= 0 sets none.
  explicit RunTimeLimit(int32_t milliseconds);
  ~RunTimeLimit();
  RunTimeLimit(const RunTimeLimit&) = delete;
  RunTimeLimit& operator=(const RunTimeLimit&) = delete;

  // The limit passed while the run went on.
  bool Passed() const { return overdue_.load(std::memory_order_relaxed); }

  // Where loops turn, in every executable form.
  static void Turn() {
    if (overdueRuns_.load(std::memory_order_relaxed) != 0) [[unlikely]] EndIfOverdue();
  }
  // Fails the run with the limit's error when a limit it runs under has passed, or with
  // "out of memory" when its memory bound has.
  [[gnu::cold, gnu::noinline]] static void EndIfOverdue();
  // What Turn polls: runs of the process that are to stop, for time or for memory.
  static std::atomic<int32_t>& StoppedRuns() { return overdueRuns_; }
  // The same count and check for the native loops of other libraries.
  static RunStopLink StopLink() { return {&overdueRuns_, &EndIfOverdue}; }

  // While it lives, word is the call gate of the script run on this thread: it holds open
  // as long as no limit the thread runs under has passed, and 0 once one has. The word
  // stays 0 after that, so a "try" that catches the error meets it again at the next call.
  class CallGate {
   public:
    CallGate(std::atomic<int32_t>& word, int32_t open);
    ~CallGate();
    CallGate(const CallGate&) = delete;
    CallGate& operator=(const CallGate&) = delete;

   private:
    RunTimeLimit* run_;                     // the innermost limit of the thread, or null
    std::atomic<int32_t>* previous_ = nullptr;  // the gate it held before
  };

 private:
  friend class RunWatchdog;
  // This run or one it runs inside has passed its limit.
  bool PassedHereOrOutside() const;

  // Runs marked overdue, or past their memory bound, and not yet over, in the whole process.
  static std::atomic<int32_t> overdueRuns_;
  std::atomic<bool> overdue_{false};
  bool watched_ = false;
  RunTimeLimit* outer_ = nullptr;  // a limited run this one runs inside, on the same thread
  // Guarded by the watchdog's lock: the limited run inside this one, and the call gate of
  // the script run inside this limit and no inner one.
  RunTimeLimit* inner_ = nullptr;
  std::atomic<int32_t>* gate_ = nullptr;
};
