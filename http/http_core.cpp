#include "http/http_core.h"

#include <algorithm>
#include <cstdint>

#include "platform/clock.h"
#include "platform/heap_trim.h"
#include "platform/processors.h"
#include "platform/trace.h"

namespace {

// How often a stop looks whether the network threads and workers are done.
constexpr uint32_t kDrainPollMs = 5;

}  // namespace

CHttpCore::~CHttpCore() { Stop(); }

bool CHttpCore::Start(int32_t port, const HttpLimits& limits) {
  if (running_) return false;
  limits_ = limits;
  // The budgets bound what is held at once; what bursts freed goes back to the system.
  platform::KeepHeapSmall();
  requestBudget_ = std::make_shared<ByteBudget>(limits_.requestBudgetBytes);
  responseBudget_ = std::make_shared<ByteBudget>(limits_.serverResponseBudgetBytes);
  runHooks_ = std::make_shared<const HttpHooks>(*hooks_);
  stopping_ = std::make_shared<std::atomic<bool>>(false);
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
  // No connection comes in any more, so a balancer passes new requests to another server
  // while the ones taken here are answered.
  listener_.Stop();
  Drain();
  // The threads go before the loops they run.
  for (auto& thread : networkThreads_) thread->Stop();
  networkThreads_.clear();
  for (auto& worker : workers_) worker->Stop();
  workers_.clear();
  // A worker left behind keeps the inboxes; what it hands back later is deleted with them.
  loops_.clear();
  openConnections_.store(0);
  running_ = false;
}

void CHttpCore::Drain() {
  if (networkThreads_.empty() || limits_.stopWaitMs == 0) return;
  stopping_->store(true);
  for (auto& loop : loops_) loop->Inbox()->BeginDrain();
  const uint32_t start = platform::TickCount();
  const uint32_t wait = limits_.stopWaitMs + std::min(limits_.stopIdleMs, UINT32_MAX - limits_.stopWaitMs);
  while (!Drained() && platform::TickCount() - start < wait) platform::SleepMs(kDrainPollMs);
}

bool CHttpCore::Drained() const {
  for (const auto& loop : loops_) {
    if (!loop->Inbox()->Drained()) return false;
  }
  // A request whose client has gone still runs to its end.
  for (const auto& worker : workers_) {
    if (worker->GetPending() > 0) return false;
  }
  return true;
}

bool CHttpCore::CreateNetworkLoops() {
  int32_t count = limits_.networkThreadCount;
  if (count <= 0) count = platform::UsableProcessorCount();
  for (int32_t i = 0; i < count; ++i) {
    loops_.push_back(std::make_unique<CNetworkLoop>(i, limits_, runHooks_, requestBudget_, responseBudget_,
                                                    &openConnections_, &workers_));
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
    auto worker = std::make_unique<CHttpJobThread>(runHooks_, inboxes, stopping_);
    if (worker->Start()) workers_.push_back(std::move(worker));
  }
  return !workers_.empty();
}
