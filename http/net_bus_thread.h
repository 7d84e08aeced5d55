// The network thread: runs the core's connection loop until it is stopped.
#pragma once

#include <atomic>
#include <memory>

#include "common/thread_base.h"
#include "http/wake_event.h"

class CHttpCore;

class CNetBusThread : public ThreadBase {
 public:
  explicit CNetBusThread(CHttpCore* core) : core_(core) {}
  ~CNetBusThread() override { Stop(); }

  bool Start(std::shared_ptr<WakeEvent> wake);
  // Wakes the loop out of its wait so that it sees the stop at once.
  void Stop() override;
  void Run() override;
  bool Stopping() const { return stopping_.load(std::memory_order_relaxed); }

 private:
  using ThreadBase::Start;

  CHttpCore* core_;
  std::shared_ptr<WakeEvent> wake_;
  std::atomic<bool> stopping_{false};
};
