// One network thread's share of the connections, owned by that thread alone: its epoll
// set, receiving and framing, handing requests to the shared worker pool, sending the
// responses in request order, and the idle sweep.
#pragma once

#include <sys/epoll.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "http/byte_budget.h"
#include "http/http_hooks.h"
#include "http/http_limits.h"
#include "http/job_thread.h"
#include "http/loop_inbox.h"
#include "http/request_pool.h"
#include "http/socket_connection.h"

class CNetworkLoop {
 public:
  // The budget, the count of open connections and the workers are the whole server's.
  CNetworkLoop(int32_t index, const HttpLimits& limits, std::shared_ptr<const HttpHooks> hooks,
               std::shared_ptr<ByteBudget> requestBudget, std::shared_ptr<ByteBudget> responseBudget,
               std::atomic<int32_t>* openConnections, const std::vector<std::unique_ptr<CHttpJobThread>>* workers);
  ~CNetworkLoop();
  CNetworkLoop(const CNetworkLoop&) = delete;
  CNetworkLoop& operator=(const CNetworkLoop&) = delete;

  // The epoll set with the inbox's wake event in it; false when either cannot be made.
  bool Open();
  // Every connection and whatever the inbox still holds.
  void Close();
  const std::shared_ptr<LoopInbox>& Inbox() const { return inbox_; }
  // Read by tests from other threads.
  int32_t ConnectionCount() const { return connectionCount_.load(std::memory_order_relaxed); }

  // One pass of the network thread: wait for sockets or a wake-up, then receive, frame,
  // hand out, collect, send, sweep and remove.
  void NetworkRound();

 private:
  // To the worker with the fewest pending requests, the first among equals.
  bool DispatchJob(CSocketRequest* request);
  void WakeWorkers();
  void CollectFinishedJobs();
  void AdmitConnections();
  void ReceiveData(CSocketConnection& connection);
  // Frames what was received into waiting requests, then hands out what may run.
  void ExtractRequests(CSocketConnection& connection);
  void FrameRequests(CSocketConnection& connection);
  // The refusal's answer after the requests before it; nothing more is framed.
  void QueueRefusal(CSocketConnection& connection, int32_t status);
  // While the server stops: for the idle time, a kept-alive connection takes one more
  // request, answered as its last, and closes once idle that long; after it, what the
  // workers took is answered, nothing else runs, and a connection closes once its answers
  // are out.
  void DrainConnections();
  void DrainConnection(CSocketConnection& connection, uint32_t now);
  // Requests not handed to a worker, and whatever else the client sent, get 503 instead.
  void RefuseUntaken(CSocketConnection& connection);
  // Waiting requests go to workers, or are answered here by a quick handler, while few
  // enough run and the unsent responses fit; true when one was answered here. Requests
  // held back by the outstanding limit are framed first once half the answers are out.
  bool DispatchWaiting(CSocketConnection& connection);
  // The request's answer into its slot.
  void Complete(CSocketConnection& connection, CSocketConnection::Slot& slot, CSocketRequest* request);
  void SendResponses(CSocketConnection& connection);
  // The connection's unsent answers, and its running requests at its largest answer each.
  static void KeepResponseShare(CSocketConnection& connection) {
    connection.responseShare.Set(connection.unsentBytes + connection.running * connection.largestResponse);
  }
  // After the last answer: shut the sending side and drain until the client closes.
  void BeginLingering(CSocketConnection& connection);
  void EndLingering();
  // Reading stops while the connection's unsent responses are over their budget, while
  // its framing is held at the outstanding limit, and while it is in the middle of a body
  // and the server's request budget is spent.
  bool ShouldRead(const CSocketConnection& connection) const;
  void UpdateReading(CSocketConnection& connection);
  // The client shut its sending side while the connection was not read (EPOLLRDHUP).
  void PeerShut(CSocketConnection& connection);
  void ResumeBudgetWaiters();
  void SweepIdle();
  // After a burst the allocator keeps what it freed: given back to the system once the
  // server has no connection left, and at each idle sweep.
  void TrimWhenIdle();
  void MarkClosing(CSocketConnection& connection);
  void RemoveClosed();
  void WatchEvents(CSocketConnection& connection);
  CSocketConnection* Find(uint64_t id);
  // The events of the pass's ready connections, the one served least recently first.
  void OrderReady(const epoll_event* events, int count);

  struct ReadyConnection {
    CSocketConnection* connection;
    uint32_t events;
  };

  const int32_t index_;
  const HttpLimits& limits_;
  std::shared_ptr<const HttpHooks> hooks_;
  // The host installed a quick handler: requests are tried here before a worker.
  const bool quick_;
  std::shared_ptr<ByteBudget> requestBudget_;
  std::shared_ptr<ByteBudget> responseBudget_;
  std::atomic<int32_t>* openConnections_;
  const std::vector<std::unique_ptr<CHttpJobThread>>* workers_;
  std::shared_ptr<LoopInbox> inbox_;
  RequestPool pool_;
  std::unordered_map<uint64_t, std::unique_ptr<CSocketConnection>> connections_;
  std::atomic<int32_t> connectionCount_{0};
  uint64_t connectionCounter_ = 0;
  int epoll_ = -1;
  uint32_t lastSweep_ = 0;
  bool trimmedIdle_ = true;
  uint32_t lastTrim_ = 0;
  std::vector<uint64_t> closing_;
  std::vector<uint64_t> lingering_;
  // Connections not read until the request budget frees.
  std::vector<uint64_t> budgetWaiters_;
  std::vector<CSocketRequest*> finishedBatch_;
  // Workers given requests in this pass and not yet woken.
  std::vector<CHttpJobThread*> toWake_;
  std::vector<AcceptedConnection> acceptedBatch_;
  std::vector<ReadyConnection> ready_;
  // Passes of this thread, and connections served in them.
  uint64_t passes_ = 0;
  uint64_t turns_ = 0;
  // The server is stopping (the inbox said so), since drainSince_.
  bool draining_ = false;
  uint32_t drainSince_ = 0;
  // Within the stop's idle time: requests still come in on kept-alive connections.
  bool keepingIdle_ = false;
};
