#include "script/runtime/run_time_limit.h"

#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include "common/page_memory.h"
#include "common/script_exception.h"

namespace {

thread_local RunTimeLimit* t_innermost = nullptr;

constexpr std::chrono::milliseconds kIdleEnd(1000);

}  // namespace

// Sleeps until the earliest limit of the runs it watches and marks that run.
class RunWatchdog {
 public:
  using Clock = std::chrono::steady_clock;

  // Goes with the library, and its thread, which runs the library's code, with it.
  static RunWatchdog& Instance() {
    static RunWatchdog watchdog;
    return watchdog;
  }

  ~RunWatchdog() { EndThread(); }

  void Watch(RunTimeLimit* run, Clock::time_point deadline) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (run->outer_) run->outer_->inner_ = run;
    bool earliest = runs_.empty() || deadline < runs_.begin()->first;
    runs_.emplace(deadline, run);
    if (!threadRunning_ && !ended_) {
      // One that ended when idle has let go of the lock and is leaving.
      if (thread_.joinable()) thread_.join();
      threadRunning_ = true;
      thread_ = std::thread([this] { Loop(); });
    } else if (earliest) {
      changed_.notify_one();
    }
  }

  // The run is over: no longer watched, and no longer counted as overdue.
  void Forget(RunTimeLimit* run) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (run->outer_) run->outer_->inner_ = nullptr;
    for (auto it = runs_.begin(); it != runs_.end(); ++it) {
      if (it->second == run) {
        // The thread may be waiting for this very limit.
        if (it == runs_.begin()) changed_.notify_one();
        runs_.erase(it);
        return;
      }
    }
    if (run->overdue_.load(std::memory_order_relaxed)) {
      RunTimeLimit::overdueRuns_.fetch_sub(1, std::memory_order_relaxed);
    }
  }

 private:
  RunWatchdog() = default;

  void EndThread() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      ended_ = true;
    }
    changed_.notify_one();
    if (thread_.joinable()) thread_.join();
  }

  // Ends after a while without runs, so that no thread is left behind by a host that
  // stopped running pages; the next limited run starts another.
  void Loop() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      if (ended_) {
        threadRunning_ = false;
        return;
      }
      if (runs_.empty()) {
        if (!changed_.wait_for(lock, kIdleEnd, [this] { return !runs_.empty() || ended_; })) {
          threadRunning_ = false;
          return;
        }
        continue;
      }
      auto first = runs_.begin();
      // A copy: the entry may go while the lock is let go.
      const Clock::time_point deadline = first->first;
      if (Clock::now() < deadline) {
        changed_.wait_until(lock, deadline);
        continue;
      }
      RunTimeLimit* overdue = first->second;
      overdue->overdue_.store(true, std::memory_order_relaxed);
      RunTimeLimit::overdueRuns_.fetch_add(1, std::memory_order_relaxed);
      // The runs inside it end with it.
      for (RunTimeLimit* run = overdue; run; run = run->inner_) {
        if (run->gate_) run->gate_->store(0, std::memory_order_relaxed);
      }
      runs_.erase(first);
    }
  }

  friend class RunTimeLimit::CallGate;

  std::mutex mutex_;
  std::condition_variable changed_;
  std::multimap<Clock::time_point, RunTimeLimit*> runs_;
  bool threadRunning_ = false;
  bool ended_ = false;
  std::thread thread_;
};

std::atomic<int32_t> RunTimeLimit::overdueRuns_{0};

RunTimeLimit::RunTimeLimit(int32_t milliseconds) {
  if (milliseconds <= 0) return;
  watched_ = true;
  outer_ = t_innermost;
  t_innermost = this;
  RunWatchdog::Instance().Watch(this, RunWatchdog::Clock::now() + std::chrono::milliseconds(milliseconds));
}

RunTimeLimit::~RunTimeLimit() {
  if (!watched_) return;
  RunWatchdog::Instance().Forget(this);
  t_innermost = outer_;
}

bool RunTimeLimit::PassedHereOrOutside() const {
  for (const RunTimeLimit* run = this; run; run = run->outer_) {
    if (run->Passed()) return true;
  }
  return false;
}

RunTimeLimit::CallGate::CallGate(std::atomic<int32_t>& word, int32_t open) : run_(t_innermost) {
  if (!run_) {
    word.store(open, std::memory_order_relaxed);
    return;
  }
  RunWatchdog& watchdog = RunWatchdog::Instance();
  std::lock_guard<std::mutex> lock(watchdog.mutex_);
  previous_ = run_->gate_;
  run_->gate_ = &word;
  word.store(run_->PassedHereOrOutside() ? 0 : open, std::memory_order_relaxed);
}

RunTimeLimit::CallGate::~CallGate() {
  if (!run_) return;
  RunWatchdog& watchdog = RunWatchdog::Instance();
  std::lock_guard<std::mutex> lock(watchdog.mutex_);
  run_->gate_ = previous_;
  // The limit may have passed while the inner run held the gate.
  if (previous_ && run_->PassedHereOrOutside()) previous_->store(0, std::memory_order_relaxed);
}

void RunTimeLimit::EndIfOverdue() {
  for (const RunTimeLimit* run = t_innermost; run; run = run->outer_) {
    // Stays marked: a script "try" that catches it meets it again at the next turn.
    if (run->Passed()) ThrowError("page time limit exceeded");
  }
  if (page_memory::Passed()) page_memory::Refuse(*page_memory::t_meter);
}
