// The listener: accepts connections on the listening socket and queues them for the
// network thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "common/thread_base.h"
#include "common/xcs.h"
#include "http/http_limits.h"
#include "http/wake_event.h"

struct AcceptedConnection {
  int socket;
  char address[40];
  int32_t port;
};

class CListenThread : public ThreadBase {
 public:
  CListenThread() = default;
  ~CListenThread() override;

  // Opens the listening socket and starts the thread; false with the trace on failure.
  bool ListenStart(int32_t port, const HttpLimits& limits, std::shared_ptr<WakeEvent> wake,
                   const std::atomic<int32_t>* openConnections);
  // Stops the thread, closes the listening socket and every connection not yet taken.
  void Stop() override;
  void Run() override;

  // Network thread: takes every accepted connection.
  void TakeAccepted(std::vector<AcceptedConnection>& out);
  // The bound port (useful when 0 was asked for).
  int32_t GetPort() const { return port_; }

 private:
  // Accepts until the backlog is empty; false when accepting must pause.
  bool AcceptAll();

  xcs queueLock_;
  std::vector<AcceptedConnection> queue_;
  int listenSocket_ = -1;
  int32_t port_ = 0;
  int32_t maxConnections_ = 0;
  const std::atomic<int32_t>* openConnections_ = nullptr;
  std::shared_ptr<WakeEvent> wake_;
};
