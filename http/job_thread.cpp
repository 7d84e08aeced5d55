#include "http/job_thread.h"

#include "http/http_job.h"

CHttpJobThread::Queues::~Queues() { DeleteAll(); }

void CHttpJobThread::Queues::DeleteAll() {
  std::deque<CSocketRequest*> queued;
  {
    std::lock_guard<std::mutex> lock(mutex);
    queued.swap(jobs);
    pending.store(0);
  }
  for (CSocketRequest* request : queued) delete request;
}

CHttpJobThread::CHttpJobThread(std::shared_ptr<const HttpHooks> hooks,
                               std::vector<std::shared_ptr<LoopInbox>> inboxes,
                               std::shared_ptr<const std::atomic<bool>> stopping)
    : queues_(std::make_shared<Queues>()) {
  queues_->hooks = std::move(hooks);
  queues_->inboxes = std::move(inboxes);
  queues_->serverStopping = std::move(stopping);
}

CHttpJobThread::~CHttpJobThread() { Stop(); }

bool CHttpJobThread::Start() {
  queues_->DeleteAll();
  queues_->stopping.store(false);
  return ThreadBase::Start();
}

void CHttpJobThread::Stop() {
  {
    std::lock_guard<std::mutex> lock(queues_->mutex);
    queues_->stopping.store(true);
  }
  queues_->arrived.notify_all();
  ThreadBase::Stop();
  queues_->DeleteAll();
}

void CHttpJobThread::Run() {
  std::shared_ptr<Queues> q = queues_;
  // Loops here rather than returning to ThreadBase, whose 10 ms stop wait between
  // rounds would hold up every request.
  for (;;) {
    CSocketRequest* request;
    {
      std::unique_lock<std::mutex> lock(q->mutex);
      // No timed wake-ups: idle workers would take turns on the cores the network threads
      // need. Stop sets the flag under the lock and wakes every worker.
      q->arrived.wait(lock, [&] { return !q->jobs.empty() || q->stopping.load(); });
      if (q->stopping.load()) return;
      request = q->jobs.front();
      q->jobs.pop_front();
    }
    RunJob(*request, *q->hooks, q->serverStopping.get());
    // Counted until finished: a worker running a slow page is not free for the next. Free
    // again before the answer can bring the client's next request.
    q->pending.fetch_sub(1, std::memory_order_relaxed);
    q->inboxes[request->GetLoopIndex()]->HandFinished(request);
    // After an abandoned stop this object may be gone: only q is touched from here.
  }
}

void CHttpJobThread::Dispatch(CSocketRequest* request) {
  {
    std::lock_guard<std::mutex> lock(queues_->mutex);
    // Counted before the worker can take it, so the count never goes below 0.
    queues_->pending.fetch_add(1, std::memory_order_relaxed);
    queues_->jobs.push_back(request);
  }
}

void CHttpJobThread::Wake() { queues_->arrived.notify_one(); }
