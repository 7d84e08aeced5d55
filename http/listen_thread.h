// The listener: accepts connections on the listening socket and hands them to the
// network threads in turn.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "common/thread_base.h"
#include "http/http_limits.h"
#include "http/loop_inbox.h"
#include "http/wake_event.h"

class CListenThread : public ThreadBase {
 public:
  CListenThread() = default;
  ~CListenThread() override;

  // Opens the listening socket and starts the thread; false with the trace on failure.
  // Each connection accepted counts in openConnections until its network thread lets it
  // go, so that the limit holds over all the threads.
  bool ListenStart(int32_t port, const HttpLimits& limits, std::vector<std::shared_ptr<LoopInbox>> inboxes,
                   std::atomic<int32_t>* openConnections);
  // Stops the thread, taking what completed its handshake, and closes the listening socket.
  void Stop() override;
  void Run() override;

  // The bound port (useful when 0 was asked for).
  int32_t GetPort() const { return port_; }

 private:
  // Accepts until the backlog is empty; false when accepting must pause.
  bool AcceptAll();

  int listenSocket_ = -1;
  int32_t port_ = 0;
  int32_t maxConnections_ = 0;
  std::atomic<int32_t>* openConnections_ = nullptr;
  std::vector<std::shared_ptr<LoopInbox>> inboxes_;
  // The network thread that gets the next connection.
  size_t next_ = 0;
  // Set at stop once new handshakes are refused: the thread's last act is to accept the rest.
  std::atomic<bool> takeBacklog_{false};
  // Set at stop, with the wake-up that takes the thread out of its wait.
  std::atomic<bool> leaving_{false};
  WakeEvent wake_;
};
