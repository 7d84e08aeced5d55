// The server core: the listener, the worker pool, and the network threads, each of which
// alone owns its share of the connections.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "http/byte_budget.h"
#include "http/http_hooks.h"
#include "http/http_limits.h"
#include "http/job_thread.h"
#include "http/listen_thread.h"
#include "http/net_bus_thread.h"
#include "http/network_loop.h"

class CHttpCore {
 public:
  explicit CHttpCore(const HttpHooks* hooks) : hooks_(hooks) {}
  ~CHttpCore();
  CHttpCore(const CHttpCore&) = delete;
  CHttpCore& operator=(const CHttpCore&) = delete;

  // The network loops, the workers, the network threads, then the listener. A failure
  // stops whatever was started and gives false.
  bool Start(int32_t port, const HttpLimits& limits);
  // The listener first; then, for at most stopIdleMs, a kept-alive connection takes one
  // more request; then, for at most stopWaitMs, the requests the workers took run and are
  // answered while no other runs (one half received gets 503); then the network threads,
  // the workers and every connection.
  void Stop();
  bool IsRunning() const { return running_; }
  int32_t GetPort() const { return listener_.GetPort(); }

 private:
  friend struct HttpTestAccess;

  bool CreateNetworkLoops();
  bool CreateJobThreads();
  void Drain();
  bool Drained() const;

  const HttpHooks* hooks_;
  // The copy the threads share, which a worker left behind at stop keeps.
  std::shared_ptr<const HttpHooks> runHooks_;
  HttpLimits limits_;
  bool running_ = false;
  // Connections accepted and not yet let go, over all network threads.
  std::atomic<int32_t> openConnections_{0};
  std::shared_ptr<ByteBudget> requestBudget_;
  // Set at stop; workers answer with "Connection: close" from then on.
  std::shared_ptr<std::atomic<bool>> stopping_;
  std::shared_ptr<ByteBudget> responseBudget_;
  std::vector<std::unique_ptr<CNetworkLoop>> loops_;
  std::vector<std::unique_ptr<CHttpJobThread>> workers_;
  std::vector<std::unique_ptr<CNetBusThread>> networkThreads_;
  CListenThread listener_;
};
