// The server core: the connections, the listener, the worker pool and the network
// thread that alone owns the connections.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "http/byte_budget.h"
#include "http/http_hooks.h"
#include "http/http_limits.h"
#include "http/job_thread.h"
#include "http/listen_thread.h"
#include "http/net_bus_thread.h"
#include "http/socket_connection.h"
#include "http/wake_event.h"

class CHttpCore {
 public:
  explicit CHttpCore(const HttpHooks* hooks);
  ~CHttpCore();
  CHttpCore(const CHttpCore&) = delete;
  CHttpCore& operator=(const CHttpCore&) = delete;

  // Workers, then the network thread, then the listener. A failure stops whatever was
  // started and gives false.
  bool Start(int32_t port, const HttpLimits& limits);
  // The network thread, the listener, the workers, then every connection.
  void Stop();
  bool IsRunning() const { return running_; }
  int32_t GetPort() const { return listener_.GetPort(); }

  // One pass of the network thread: wait for sockets or a wake-up, then receive, frame,
  // hand out, collect, send, sweep and remove.
  void NetworkRound();

 private:
  friend struct HttpTestAccess;

  bool CreateJobThreads();
  void StopJobThreads();
  // To the worker with the fewest pending requests, the first among equals.
  bool DispatchJob(CSocketRequest* request);
  void CollectFinishedJobs();
  void AdmitConnections();
  void ReceiveData(CSocketConnection& connection);
  // Frames what was received into waiting requests, then hands out what may run.
  void ExtractRequests(CSocketConnection& connection);
  // The refusal's answer after the requests before it; nothing more is framed.
  void QueueRefusal(CSocketConnection& connection, int32_t status);
  // Waiting requests go to workers while few enough run and the unsent responses fit.
  void DispatchWaiting(CSocketConnection& connection);
  void SendResponses(CSocketConnection& connection);
  // After the last answer: shut the sending side and drain until the client closes.
  void BeginLingering(CSocketConnection& connection);
  void EndLingering();
  // Reading stops while the connection's unsent responses are over their budget, and
  // while it is in the middle of a body and the server's request budget is spent.
  bool ShouldRead(const CSocketConnection& connection) const;
  void UpdateReading(CSocketConnection& connection);
  void ResumeBudgetWaiters();
  void SweepIdle();
  void MarkClosing(CSocketConnection& connection);
  void RemoveClosed();
  void WatchEvents(CSocketConnection& connection);
  CSocketConnection* Find(uint64_t id);

  const HttpHooks* hooks_;
  HttpLimits limits_;
  bool running_ = false;
  std::unordered_map<uint64_t, std::unique_ptr<CSocketConnection>> connections_;
  uint64_t connectionCounter_ = 0;
  std::atomic<int32_t> openConnections_{0};
  std::vector<std::unique_ptr<CHttpJobThread>> workers_;
  CListenThread listener_;
  CNetBusThread network_;
  std::shared_ptr<WakeEvent> wake_;
  int epoll_ = -1;
  uint32_t lastSweep_ = 0;
  std::vector<uint64_t> closing_;
  std::vector<uint64_t> lingering_;
  // Connections not read until the request budget frees.
  std::vector<uint64_t> budgetWaiters_;
  std::shared_ptr<ByteBudget> requestBudget_;
  std::vector<CSocketRequest*> finishedBatch_;
  // Workers given requests in this pass and not yet woken.
  std::vector<CHttpJobThread*> toWake_;
  std::vector<AcceptedConnection> acceptedBatch_;
};
