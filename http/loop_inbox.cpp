/*
 * Hands work to one network thread under a mutex and rings its wake event only when the inbox goes
 * from empty to non-empty, since the thread takes everything at once. Take appends to the caller's
 * vectors rather than replacing them.
 */
#include "http/loop_inbox.h"

#include <unistd.h>

LoopInbox::~LoopInbox() { Discard(); }

void LoopInbox::HandConnection(const AcceptedConnection& connection) {
  bool wasEmpty;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    wasEmpty = IsEmpty();
    connections_.push_back(connection);
  }
  if (wasEmpty) wake_.Ring();
}

void LoopInbox::HandFinished(CSocketRequest* request) {
  bool wasEmpty;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    wasEmpty = IsEmpty();
    finished_.push_back(request);
  }
  if (wasEmpty) wake_.Ring();
}

void LoopInbox::Take(std::vector<AcceptedConnection>& connections, std::vector<CSocketRequest*>& finished) {
  std::lock_guard<std::mutex> lock(mutex_);
  connections.insert(connections.end(), connections_.begin(), connections_.end());
  connections_.clear();
  finished.insert(finished.end(), finished_.begin(), finished_.end());
  finished_.clear();
}

void LoopInbox::Discard() {
  std::vector<AcceptedConnection> connections;
  std::vector<CSocketRequest*> finished;
  // Emptied through Take, under the lock, before the sockets are closed and the requests deleted.
  Take(connections, finished);
  for (const AcceptedConnection& connection : connections) close(connection.socket);
  for (CSocketRequest* request : finished) delete request;
}

void LoopInbox::BeginDrain() {
  draining_.store(true, std::memory_order_release);
  wake_.Ring();
}
