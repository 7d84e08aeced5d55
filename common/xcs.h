// A critical section and the guard through which it is always entered.
#pragma once

#include <mutex>

class xcs {
 public:
  xcs() = default;
  virtual ~xcs() = default;
  xcs(const xcs&) = delete;
  xcs& operator=(const xcs&) = delete;

  bool TryLock() { return mutex_.try_lock(); }
  void Lock() { mutex_.lock(); }
  void Unlock() { mutex_.unlock(); }

 private:
  // The owning thread may enter again, as with the system's critical sections.
  std::recursive_mutex mutex_;
};

// Holds the section for its scope. A waiter blocks instead of polling every 1 ms:
// the same exclusion without the added latency.
class xcslock {
 public:
  explicit xcslock(xcs* cs) : cs_(cs) {
    if (!cs_->TryLock()) cs_->Lock();
  }
  ~xcslock() { cs_->Unlock(); }
  xcslock(const xcslock&) = delete;
  xcslock& operator=(const xcslock&) = delete;

 private:
  xcs* cs_;
};
