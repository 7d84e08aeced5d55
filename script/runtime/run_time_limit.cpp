#include "script/runtime/run_time_limit.h"

#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include "common/script_exception.h"

namespace {

thread_local RunTimeLimit* t_innermost = nullptr;

constexpr std::chrono::milliseconds kIdleEnd(1000);

}  // namespace

// Sleeps until the earliest limit of the runs it watches and marks that run.
class RunWatchdog {
 public:
  using Clock = std::chrono::steady_clock;

  // Never deleted, so that a run ending late at exit still finds it; its thread ends with
  // the library, whose code it runs.
  static RunWatchdog& Instance() {
    static RunWatchdog* watchdog = new RunWatchdog;
    static struct Stopper {
      ~Stopper() { watchdog->EndThread(); }
    } stopper;
    return *watchdog;
  }

  void Watch(RunTimeLimit* run, Clock::time_point deadline) {
    std::lock_guard<std::mutex> lock(mutex_);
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
      first->second->overdue_.store(true, std::memory_order_relaxed);
      RunTimeLimit::overdueRuns_.fetch_add(1, std::memory_order_relaxed);
      runs_.erase(first);
    }
  }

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

void RunTimeLimit::EndIfOverdue() {
  for (const RunTimeLimit* run = t_innermost; run; run = run->outer_) {
    // Stays marked: a script "try" that catches it meets it again at the next turn.
    if (run->Passed()) ThrowError("page time limit exceeded");
  }
}
