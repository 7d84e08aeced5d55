#include "http/net_bus_thread.h"

#include "http/network_loop.h"

bool CNetBusThread::Start() {
  stopping_.store(false);
  return ThreadBase::Start();
}

void CNetBusThread::Stop() {
  stopping_.store(true);
  loop_->Inbox()->Wake().Ring();
  ThreadBase::Stop();
}

void CNetBusThread::Run() {
  // The loop waits in epoll, not in ThreadBase's 10 ms stop wait between rounds.
  while (!Stopping()) loop_->NetworkRound();
}
