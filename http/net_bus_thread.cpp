#include "http/net_bus_thread.h"

#include "http/http_core.h"

bool CNetBusThread::Start(std::shared_ptr<WakeEvent> wake) {
  wake_ = std::move(wake);
  stopping_.store(false);
  return ThreadBase::Start();
}

void CNetBusThread::Stop() {
  stopping_.store(true);
  if (wake_) wake_->Ring();
  ThreadBase::Stop();
  wake_.reset();
}

void CNetBusThread::Run() {
  // The loop waits in epoll, not in ThreadBase's 10 ms stop wait between rounds.
  while (!Stopping()) core_->NetworkRound();
}
