// What other threads hand to one network thread: connections from the listener and
// finished requests from the workers, with the event that wakes the thread for them.
// Shared, so that a worker abandoned at stop can still hand its request back.
#pragma once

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

 private:
  bool IsEmpty() const { return connections_.empty() && finished_.empty(); }

  std::mutex mutex_;
  std::vector<AcceptedConnection> connections_;
  std::vector<CSocketRequest*> finished_;
  WakeEvent wake_;
};
