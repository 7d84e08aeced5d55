// A network thread: runs one network loop until it is stopped.
#pragma once

#include <atomic>

#include "common/thread_base.h"

class CNetworkLoop;

class CNetBusThread : public ThreadBase {
 public:
  explicit CNetBusThread(CNetworkLoop* loop) : loop_(loop) {}
  ~CNetBusThread() override { Stop(); }

  bool Start() override;
  // Wakes the loop out of its wait so that it sees the stop at once.
  void Stop() override;
  void Run() override;
  bool Stopping() const { return stopping_.load(std::memory_order_relaxed); }

 private:
  CNetworkLoop* loop_;
  std::atomic<bool> stopping_{false};
};
