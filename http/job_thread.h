// A worker: executes the requests of its job queue and hands each back to the network
// thread that owns its connection.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "common/thread_base.h"
#include "http/http_hooks.h"
#include "http/loop_inbox.h"
#include "http/socket_request.h"

class CHttpJobThread : public ThreadBase {
 public:
  // The inboxes of the network threads, by the loop index their requests carry; stopping is
  // the server's, set when it stops.
  CHttpJobThread(std::shared_ptr<const HttpHooks> hooks, std::vector<std::shared_ptr<LoopInbox>> inboxes,
                 std::shared_ptr<const std::atomic<bool>> stopping);
  ~CHttpJobThread() override;

  // Empties both queues, then starts the thread.
  bool Start() override;
  // Waits for the thread as ThreadBase does, then deletes every queued request.
  void Stop() override;
  void Run() override;

  // A network thread hands a request in; the worker is woken by Wake, once for all the
  // requests of a pass, which saves a wake-up for each.
  void Dispatch(CSocketRequest* request);
  void Wake();
  // Requests put on the job queue and not yet finished, the running one included.
  int32_t GetPending() const { return queues_->pending.load(std::memory_order_relaxed); }

 private:
  // Everything Run touches, kept alive by the thread itself: a worker left behind at
  // stop (a handler that does not return) finishes later without its object.
  struct Queues {
    ~Queues();
    void DeleteAll();

    std::mutex mutex;
    std::condition_variable arrived;
    std::deque<CSocketRequest*> jobs;
    std::atomic<int32_t> pending{0};  // queued or running
    std::atomic<bool> stopping{false};
    std::shared_ptr<const HttpHooks> hooks;
    std::vector<std::shared_ptr<LoopInbox>> inboxes;
    std::shared_ptr<const std::atomic<bool>> serverStopping;
  };

  std::shared_ptr<Queues> queues_;
};
