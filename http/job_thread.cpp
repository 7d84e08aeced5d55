#include "http/job_thread.h"

#include "http/http_job.h"

namespace {

// An idle worker looks at the stop flag at least this often.
constexpr std::chrono::milliseconds kIdleWait(10);

}  // namespace

CHttpJobThread::Queues::~Queues() { DeleteAll(); }

void CHttpJobThread::Queues::DeleteAll() {
  std::deque<CSocketRequest*> queued;
  std::vector<CSocketRequest*> done;
  {
    std::lock_guard<std::mutex> lock(mutex);
    queued.swap(jobs);
    pending.store(0);
  }
  {
    std::lock_guard<std::mutex> lock(finishedMutex);
    done.swap(finished);
  }
  for (CSocketRequest* request : queued) delete request;
  for (CSocketRequest* request : done) delete request;
}

CHttpJobThread::CHttpJobThread(std::shared_ptr<const HttpHooks> hooks, std::shared_ptr<WakeEvent> wake)
    : queues_(std::make_shared<Queues>()) {
  queues_->hooks = std::move(hooks);
  queues_->wake = std::move(wake);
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
      q->arrived.wait_for(lock, kIdleWait, [&] { return !q->jobs.empty() || q->stopping.load(); });
      if (q->stopping.load()) return;
      if (q->jobs.empty()) continue;
      request = q->jobs.front();
      q->jobs.pop_front();
    }
    RunJob(*request, *q->hooks);
    bool wasEmpty;
    {
      std::lock_guard<std::mutex> lock(q->finishedMutex);
      wasEmpty = q->finished.empty();
      q->finished.push_back(request);
    }
    // Counted until finished: a worker running a slow page is not free for the next.
    q->pending.fetch_sub(1, std::memory_order_relaxed);
    // The network thread takes all finished requests at once; one ring per batch.
    if (wasEmpty) q->wake->Ring();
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

void CHttpJobThread::TakeFinished(std::vector<CSocketRequest*>& out) {
  std::lock_guard<std::mutex> lock(queues_->finishedMutex);
  out.insert(out.end(), queues_->finished.begin(), queues_->finished.end());
  queues_->finished.clear();
}
