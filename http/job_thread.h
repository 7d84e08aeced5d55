// A worker: executes the requests of its job queue and hands them back through its
// finished queue.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "common/thread_base.h"
#include "http/http_hooks.h"
#include "http/socket_request.h"
#include "http/wake_event.h"

class CHttpJobThread : public ThreadBase {
 public:
  CHttpJobThread(std::shared_ptr<const HttpHooks> hooks, std::shared_ptr<WakeEvent> wake);
  ~CHttpJobThread() override;

  // Empties both queues, then starts the thread.
  bool Start() override;
  // Waits for the thread as ThreadBase does, then deletes every queued request.
  void Stop() override;
  void Run() override;

  // Network thread: hands a request in; the worker is woken by Wake, once for all the
  // requests of a pass, which saves a wake-up for each.
  void Dispatch(CSocketRequest* request);
  void Wake();
  // Requests put on the job queue and not yet finished, the running one included.
  int32_t GetPending() const { return queues_->pending.load(std::memory_order_relaxed); }
  // Network thread: takes every executed request.
  void TakeFinished(std::vector<CSocketRequest*>& out);

 private:
  // Everything Run touches, kept alive by the thread itself: a worker left behind at
  // stop (a handler that does not return) finishes later without its object.
  struct Queues {
    ~Queues();
    void DeleteAll();

    std::mutex mutex;
    std::condition_variable arrived;
    std::deque<CSocketRequest*> jobs;
    std::mutex finishedMutex;
    std::vector<CSocketRequest*> finished;
    std::atomic<int32_t> pending{0};  // queued or running
    std::atomic<bool> stopping{false};
    std::shared_ptr<const HttpHooks> hooks;
    std::shared_ptr<WakeEvent> wake;
  };

  std::shared_ptr<Queues> queues_;
};
