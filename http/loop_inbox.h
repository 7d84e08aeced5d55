// What other threads hand to one network thread: connections from the listener and
// finished requests from the workers, with the event that wakes the thread for them.
// Shared, so that a worker abandoned at stop can still hand its request back.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "http/socket_request.h"
#include "http/wake_event.h"

struct AcceptedConnection {
  int socket;
  char address[40];
  int32_t port;
};

class LoopInbox {
 public:
  LoopInbox() = default;
  // Closes the connections and deletes the requests never taken.
  ~LoopInbox();
  LoopInbox(const LoopInbox&) = delete;
  LoopInbox& operator=(const LoopInbox&) = delete;

  WakeEvent& Wake() { return wake_; }
  // Each rings the thread when the inbox was empty: one wake-up per batch.
  void HandConnection(const AcceptedConnection& connection);
  void HandFinished(CSocketRequest* request);
  // The network thread takes everything handed in so far.
  void Take(std::vector<AcceptedConnection>& connections, std::vector<CSocketRequest*>& finished);
  // What was handed in and not taken is closed and deleted.
  void Discard();
  // The server stops: the thread answers what its workers took and closes its connections.
  void BeginDrain();
  bool Draining() const { return draining_.load(std::memory_order_acquire); }
  // Set by the thread once draining left it no connection.
  void SetDrained() { drained_.store(true, std::memory_order_release); }
  bool Drained() const { return drained_.load(std::memory_order_acquire); }

 private:
  bool IsEmpty() const { return connections_.empty() && finished_.empty(); }

  std::mutex mutex_;
  std::vector<AcceptedConnection> connections_;
  std::vector<CSocketRequest*> finished_;
  WakeEvent wake_;
  std::atomic<bool> draining_{false};
  std::atomic<bool> drained_{false};
};
