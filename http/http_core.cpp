#include "http/http_core.h"

#include "platform/processors.h"
#include "platform/trace.h"

CHttpCore::~CHttpCore() { Stop(); }

bool CHttpCore::Start(int32_t port, const HttpLimits& limits) {
  if (running_) return false;
  limits_ = limits;
  requestBudget_ = std::make_shared<ByteBudget>(limits_.requestBudgetBytes);
  runHooks_ = std::make_shared<const HttpHooks>(*hooks_);
  running_ = true;
  if (!CreateNetworkLoops()) {
    platform::TraceText("=========network events cannot be created.");
    Stop();
    return false;
  }
  if (!CreateJobThreads()) {
    platform::TraceText("=========no worker thread could be started.");
    Stop();
    return false;
  }
  std::vector<std::shared_ptr<LoopInbox>> inboxes;
  for (auto& loop : loops_) {
    networkThreads_.push_back(std::make_unique<CNetBusThread>(loop.get()));
    if (!networkThreads_.back()->Start()) {
      Stop();
      return false;
    }
    inboxes.push_back(loop->Inbox());
  }
  if (!listener_.ListenStart(port, limits_, std::move(inboxes), &openConnections_)) {
    Stop();
    return false;
  }
  return true;
}

void CHttpCore::Stop() {
  // The threads go before the loops they run.
  for (auto& thread : networkThreads_) thread->Stop();
  networkThreads_.clear();
  listener_.Stop();
  for (auto& worker : workers_) worker->Stop();
  workers_.clear();
  // A worker left behind keeps the inboxes; what it hands back later is deleted with them.
  loops_.clear();
  openConnections_.store(0);
  running_ = false;
}

bool CHttpCore::CreateNetworkLoops() {
  int32_t count = limits_.networkThreadCount;
  if (count <= 0) count = platform::UsableProcessorCount();
  for (int32_t i = 0; i < count; ++i) {
    loops_.push_back(std::make_unique<CNetworkLoop>(i, limits_, runHooks_, requestBudget_, &openConnections_, &workers_));
    if (!loops_.back()->Open()) return false;
  }
  return true;
}

bool CHttpCore::CreateJobThreads() {
  int32_t count = limits_.workerCount;
  if (count <= 0) count = 2 * platform::UsableProcessorCount() + 2;
  std::vector<std::shared_ptr<LoopInbox>> inboxes;
  for (auto& loop : loops_) inboxes.push_back(loop->Inbox());
  for (int32_t i = 0; i < count; ++i) {
    auto worker = std::make_unique<CHttpJobThread>(runHooks_, inboxes);
    if (worker->Start()) workers_.push_back(std::move(worker));
  }
  return !workers_.empty();
}
