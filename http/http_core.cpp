#include "http/http_core.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "http/response_sender.h"
#include "platform/clock.h"
#include "platform/processors.h"
#include "platform/trace.h"

namespace {

constexpr uint64_t kWakeTag = 0;  // connection ids start at 1
constexpr int kEventsPerWait = 256;
constexpr int kMaxWaitMs = 1000;
constexpr size_t kReceiveChunk = 64 * 1024;
// One connection reads at most this much per pass, so a fast sender cannot starve the rest.
constexpr size_t kReceivePerPass = 1024 * 1024;

}  // namespace

CHttpCore::CHttpCore(const HttpHooks* hooks) : hooks_(hooks), network_(this) {}

CHttpCore::~CHttpCore() { Stop(); }

bool CHttpCore::Start(int32_t port, const HttpLimits& limits) {
  if (running_) return false;
  limits_ = limits;
  wake_ = std::make_shared<WakeEvent>();
  epoll_ = epoll_create1(EPOLL_CLOEXEC);
  if (!wake_->IsOpen() || epoll_ < 0) {
    platform::TraceText("=========network events cannot be created.");
    Stop();
    return false;
  }
  epoll_event event{};
  event.events = EPOLLIN;
  event.data.u64 = kWakeTag;
  epoll_ctl(epoll_, EPOLL_CTL_ADD, wake_->GetFd(), &event);
  lastSweep_ = platform::TickCount();
  running_ = true;
  if (!CreateJobThreads()) {
    platform::TraceText("=========no worker thread could be started.");
    Stop();
    return false;
  }
  if (!network_.Start(wake_)) {
    Stop();
    return false;
  }
  if (!listener_.ListenStart(port, limits_, wake_, &openConnections_)) {
    Stop();
    return false;
  }
  return true;
}

void CHttpCore::Stop() {
  network_.Stop();
  listener_.Stop();
  StopJobThreads();
  connections_.clear();
  closing_.clear();
  openConnections_.store(0);
  if (epoll_ >= 0) {
    close(epoll_);
    epoll_ = -1;
  }
  // A worker left behind keeps its own share of the wake event.
  wake_.reset();
  running_ = false;
}

bool CHttpCore::CreateJobThreads() {
  int32_t count = limits_.workerCount;
  if (count <= 0) count = 2 * platform::UsableProcessorCount() + 2;
  // The workers share a copy of the hooks, which a worker left behind at stop keeps.
  auto hooks = std::make_shared<const HttpHooks>(*hooks_);
  for (int32_t i = 0; i < count; ++i) {
    auto worker = std::make_unique<CHttpJobThread>(hooks, wake_);
    if (worker->Start()) workers_.push_back(std::move(worker));
  }
  return !workers_.empty();
}

void CHttpCore::StopJobThreads() {
  toWake_.clear();
  for (auto& worker : workers_) worker->Stop();
  workers_.clear();
}

bool CHttpCore::DispatchJob(CSocketRequest* request) {
  CHttpJobThread* chosen = nullptr;
  int32_t fewest = 0;
  for (auto& worker : workers_) {
    int32_t pending = worker->GetPending();
    if (chosen == nullptr || pending < fewest) {
      chosen = worker.get();
      fewest = pending;
    }
  }
  if (chosen == nullptr) return false;
  chosen->Dispatch(request);
  if (std::find(toWake_.begin(), toWake_.end(), chosen) == toWake_.end()) toWake_.push_back(chosen);
  return true;
}

CSocketConnection* CHttpCore::Find(uint64_t id) {
  auto it = connections_.find(id);
  return it == connections_.end() ? nullptr : it->second.get();
}

void CHttpCore::MarkClosing(CSocketConnection& connection) {
  if (connection.closing) return;
  connection.closing = true;
  closing_.push_back(connection.id);
}

void CHttpCore::WatchEvents(CSocketConnection& connection) {
  epoll_event event{};
  event.events = (connection.peerDone ? 0u : static_cast<uint32_t>(EPOLLIN)) |
                 (connection.watchingWrites ? static_cast<uint32_t>(EPOLLOUT) : 0u);
  event.data.u64 = connection.id;
  epoll_ctl(epoll_, EPOLL_CTL_MOD, connection.socket, &event);
}

void CHttpCore::NetworkRound() {
  epoll_event events[kEventsPerWait];
  uint32_t sinceSweep = platform::TickCount() - lastSweep_;
  int waitMs = sinceSweep >= limits_.idleSweepMs ? 0
                                                  : static_cast<int>(std::min<uint32_t>(
                                                        limits_.idleSweepMs - sinceSweep, kMaxWaitMs));
  int ready = epoll_wait(epoll_, events, kEventsPerWait, waitMs);
  for (int i = 0; i < ready; ++i) {
    uint64_t tag = events[i].data.u64;
    if (tag == kWakeTag) {
      wake_->Clear();
      continue;
    }
    CSocketConnection* connection = Find(tag);
    if (connection == nullptr || connection->closing) continue;
    uint32_t happened = events[i].events;
    if (happened & (EPOLLIN | EPOLLERR | EPOLLHUP)) ReceiveData(*connection);
    if (happened & (EPOLLERR | EPOLLHUP)) {
      MarkClosing(*connection);
      continue;
    }
    if ((happened & EPOLLOUT) && !connection->closing) SendResponses(*connection);
  }
  for (CHttpJobThread* worker : toWake_) worker->Wake();
  toWake_.clear();
  AdmitConnections();
  CollectFinishedJobs();
  SweepIdle();
  RemoveClosed();
}

void CHttpCore::AdmitConnections() {
  acceptedBatch_.clear();
  listener_.TakeAccepted(acceptedBatch_);
  uint32_t now = platform::TickCount();
  for (const AcceptedConnection& accepted : acceptedBatch_) {
    if (static_cast<int32_t>(connections_.size()) >= limits_.maxConnections) {
      close(accepted.socket);
      continue;
    }
    // Responses leave whole, so waiting to fill packets only adds latency.
    int on = 1;
    setsockopt(accepted.socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    uint64_t id = ++connectionCounter_;
    auto connection = std::make_unique<CSocketConnection>(id, accepted.socket, accepted.address, accepted.port, now);
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.u64 = id;
    if (epoll_ctl(epoll_, EPOLL_CTL_ADD, accepted.socket, &event) != 0) continue;  // closed with the object
    connections_.emplace(id, std::move(connection));
    openConnections_.fetch_add(1, std::memory_order_relaxed);
  }
}

void CHttpCore::ReceiveData(CSocketConnection& connection) {
  char chunk[kReceiveChunk];
  size_t total = 0;
  for (;;) {
    ssize_t n = recv(connection.socket, chunk, sizeof chunk, 0);
    if (n > 0) {
      connection.lastActivity = platform::TickCount();
      if (!connection.received.AppendBytes(chunk, static_cast<int32_t>(n))) {
        MarkClosing(connection);
        return;
      }
      total += static_cast<size_t>(n);
      // A short read emptied the socket; level-triggered events bring back what remains.
      if (static_cast<size_t>(n) < sizeof chunk || total >= kReceivePerPass) break;
      continue;
    }
    if (n == 0) {
      connection.peerDone = true;
      WatchEvents(connection);
      break;
    }
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) break;
    MarkClosing(connection);
    return;
  }
  ExtractRequests(connection);
  if (connection.peerDone && connection.pending.empty()) MarkClosing(connection);
}

void CHttpCore::ExtractRequests(CSocketConnection& connection) {
  CSocketBuffer& bytes = connection.received;
  size_t offset = 0;
  size_t length = static_cast<size_t>(bytes.GetLength());
  while (!connection.closing && offset < length) {
    const char* data = bytes.GetData() + offset;
    FrameResult frame = connection.framer.Next(data, length - offset, limits_);
    if (frame.status == FrameStatus::kIncomplete) break;
    if (frame.status == FrameStatus::kRefused ||
        static_cast<int32_t>(connection.pending.size()) >= limits_.maxPendingPerConnection) {
      MarkClosing(connection);
      break;
    }
    auto* request = new CSocketRequest;
    request->SetIds(connection.id, ++connection.jobCounter);
    request->SetClient(connection.address, connection.port);
    if (!request->RequestData().AppendBytes(data, static_cast<int32_t>(frame.length))) {
      delete request;
      MarkClosing(connection);
      break;
    }
    // Only the number: the request itself may carry cookies and passwords.
    if (platform::TraceEnabled()) {
      platform::Trace("******************产生一个JOB：JOBID=%llu", static_cast<unsigned long long>(request->GetJobId()));
    }
    uint64_t jobId = request->GetJobId();
    if (!DispatchJob(request)) {
      delete request;
      MarkClosing(connection);
      break;
    }
    connection.pending.push_back({jobId, nullptr});
    offset += static_cast<size_t>(frame.length);
    connection.framer.Reset();
  }
  if (connection.closing) {
    bytes.Reserve(0);
  } else {
    bytes.Consume(static_cast<int32_t>(offset));
  }
}

void CHttpCore::CollectFinishedJobs() {
  finishedBatch_.clear();
  for (auto& worker : workers_) worker->TakeFinished(finishedBatch_);
  std::vector<CSocketConnection*> touched;
  for (CSocketRequest* request : finishedBatch_) {
    CSocketConnection* connection = Find(request->GetConnectionId());
    if (connection == nullptr || connection->closing || request->IsDropped() || connection->pending.empty()) {
      if (connection != nullptr && request->IsDropped()) MarkClosing(*connection);
      delete request;
      continue;
    }
    // Job numbers of a connection are consecutive, so the slot is found by difference.
    uint64_t index = request->GetJobId() - connection->pending.front().jobId;
    if (index >= connection->pending.size() || connection->pending[index].finished != nullptr) {
      delete request;
      continue;
    }
    connection->pending[index].finished = request;
    if (index == 0) touched.push_back(connection);
  }
  for (CSocketConnection* connection : touched) SendResponses(*connection);
}

void CHttpCore::SendResponses(CSocketConnection& connection) {
  if (connection.closing || connection.socket < 0) return;
  auto& pending = connection.pending;
  while (!pending.empty() && pending.front().finished != nullptr) {
    ssize_t sent = SendFront(connection);
    if (sent < 0 && errno == EINTR) continue;
    if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (!connection.watchingWrites) {
        connection.watchingWrites = true;
        WatchEvents(connection);
      }
      return;
    }
    if (sent <= 0) {
      MarkClosing(connection);
      return;
    }
    connection.lastActivity = platform::TickCount();
    AdvanceSent(connection, static_cast<size_t>(sent));
  }
  if (connection.watchingWrites) {
    connection.watchingWrites = false;
    WatchEvents(connection);
  }
  if (connection.peerDone && pending.empty()) MarkClosing(connection);
}

void CHttpCore::SweepIdle() {
  uint32_t now = platform::TickCount();
  if (now - lastSweep_ < limits_.idleSweepMs) return;
  lastSweep_ = now;
  for (auto& entry : connections_) {
    CSocketConnection& connection = *entry.second;
    if (!connection.closing && now - connection.lastActivity > limits_.idleTimeoutMs) MarkClosing(connection);
  }
}

void CHttpCore::RemoveClosed() {
  for (uint64_t id : closing_) {
    if (connections_.erase(id) > 0) openConnections_.fetch_sub(1, std::memory_order_relaxed);
  }
  closing_.clear();
}
