#include "http/http_core.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <thread>

#include "http/refusal.h"
#include "platform/clock.h"
#include "platform/trace.h"

namespace {

constexpr uint64_t kWakeTag = 0;  // connection ids start at 1
constexpr int kEventsPerWait = 256;
constexpr int kMaxWaitMs = 1000;
constexpr size_t kReceiveChunk = 64 * 1024;
// One connection reads at most this much per pass, so a fast sender cannot starve the rest.
constexpr size_t kReceivePerPass = 1024 * 1024;
constexpr int kResponsesPerSend = 64;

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
  requestBudget_ = std::make_shared<ByteBudget>(limits_.requestBudgetBytes);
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
  lingering_.clear();
  budgetWaiters_.clear();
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
  if (count <= 0) count = 2 * static_cast<int32_t>(std::max(1u, std::thread::hardware_concurrency())) + 2;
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
  event.events = (connection.reading ? static_cast<uint32_t>(EPOLLIN) : 0u) |
                 (connection.watchingWrites ? static_cast<uint32_t>(EPOLLOUT) : 0u);
  event.data.u64 = connection.id;
  epoll_ctl(epoll_, EPOLL_CTL_MOD, connection.socket, &event);
}

bool CHttpCore::ShouldRead(const CSocketConnection& connection) const {
  if (connection.peerDone) return false;
  if (connection.lingering || connection.answeringLast) return true;
  if (connection.unsentBytes > limits_.responseBudgetBytes) return false;
  return connection.framer.AwaitedLength() < 0 || !requestBudget_->Exceeded();
}

void CHttpCore::UpdateReading(CSocketConnection& connection) {
  if (connection.closing) return;
  bool reading = ShouldRead(connection);
  if (reading == connection.reading) return;
  connection.reading = reading;
  WatchEvents(connection);
  if (!reading && !connection.peerDone && connection.unsentBytes <= limits_.responseBudgetBytes) {
    budgetWaiters_.push_back(connection.id);
  }
}

void CHttpCore::ResumeBudgetWaiters() {
  if (budgetWaiters_.empty() || requestBudget_->Exceeded()) return;
  std::vector<uint64_t> waiters;
  waiters.swap(budgetWaiters_);
  for (uint64_t id : waiters) {
    if (CSocketConnection* connection = Find(id)) UpdateReading(*connection);
  }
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
    if ((happened & (EPOLLIN | EPOLLERR | EPOLLHUP)) && connection->reading) ReceiveData(*connection);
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
  ResumeBudgetWaiters();
  EndLingering();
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
    connection->receivedShare.Attach(requestBudget_);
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
  // Past its refusal or its last answer, what the client sends is read and dropped.
  bool dropping = connection.answeringLast || connection.lingering;
  for (;;) {
    if (!dropping && connection.framer.AwaitedLength() >= 0 && requestBudget_->Exceeded()) break;
    ssize_t n = recv(connection.socket, chunk, sizeof chunk, 0);
    if (n > 0) {
      connection.lastActivity = platform::TickCount();
      if (!dropping && !connection.received.AppendBytes(chunk, static_cast<int32_t>(n))) {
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
      break;
    }
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) break;
    MarkClosing(connection);
    return;
  }
  if (connection.lingering && connection.peerDone) {
    MarkClosing(connection);
    return;
  }
  if (!dropping) ExtractRequests(connection);
  if (connection.peerDone && connection.pending.empty()) {
    MarkClosing(connection);
    return;
  }
  UpdateReading(connection);
}

void CHttpCore::ExtractRequests(CSocketConnection& connection) {
  CSocketBuffer& bytes = connection.received;
  size_t offset = 0;
  size_t length = static_cast<size_t>(bytes.GetLength());
  while (!connection.closing && !connection.answeringLast && offset < length) {
    FrameResult frame = connection.framer.Next(bytes.GetData() + offset, length - offset, limits_);
    offset += frame.skip;
    if (frame.status == FrameStatus::kIncomplete) break;
    if (frame.status == FrameStatus::kRefused) {
      QueueRefusal(connection, frame.refusal);
      break;
    }
    if (static_cast<int32_t>(connection.pending.size()) >= limits_.maxPendingPerConnection) {
      MarkClosing(connection);
      break;
    }
    auto* request = new CSocketRequest;
    request->SetIds(connection.id, ++connection.jobCounter);
    request->SetClient(connection.address, connection.port);
    if (offset == 0 && static_cast<size_t>(frame.length) == length) {
      // The whole buffer is the request: handed over, not copied.
      bytes.Swap(request->RequestData());
      length = 0;
    } else if (!request->RequestData().AppendBytes(bytes.GetData() + offset, static_cast<int32_t>(frame.length))) {
      delete request;
      MarkClosing(connection);
      break;
    } else {
      offset += static_cast<size_t>(frame.length);
    }
    request->RequestData().SetGrowthCeiling(0);
    request->ChargeTo(requestBudget_);
    // Only the number: the request itself may carry cookies and passwords.
    if (platform::TraceEnabled()) {
      platform::Trace("******************产生一个JOB：JOBID=%llu", static_cast<unsigned long long>(request->GetJobId()));
    }
    connection.pending.push_back({request->GetJobId(), CSocketConnection::State::kWaiting, request});
    ++connection.waiting;
    connection.framer.Reset();
  }
  if (connection.closing || connection.answeringLast) {
    bytes.Reserve(0);
  } else {
    bytes.Consume(static_cast<int32_t>(std::min(offset, length)));
    // A body of known length ends in a block of its size, not of the next doubling.
    int64_t awaited = connection.framer.AwaitedLength();
    bytes.SetGrowthCeiling(awaited > 0 && awaited <= INT32_MAX ? static_cast<int32_t>(awaited) : 0);
  }
  connection.receivedShare.Set(bytes.GetLength());
  DispatchWaiting(connection);
}

void CHttpCore::QueueRefusal(CSocketConnection& connection, int32_t status) {
  auto* answer = new CSocketRequest;
  answer->SetIds(connection.id, ++connection.jobCounter);
  if (!WriteRefusal(answer->Response(), status)) {
    delete answer;
    MarkClosing(connection);
    return;
  }
  answer->SetCloseAfter();
  connection.answeringLast = true;
  // Waits in line with the requests before it, and is ready once its turn comes.
  connection.pending.push_back({answer->GetJobId(), CSocketConnection::State::kWaiting, answer});
  ++connection.waiting;
}

void CHttpCore::DispatchWaiting(CSocketConnection& connection) {
  while (connection.waiting > 0 && !connection.closing && connection.running < limits_.maxRunningPerConnection &&
         connection.unsentBytes <= limits_.responseBudgetBytes) {
    // Each running request may answer as much as the largest answer so far: as many run
    // as fit the budget beside what waits to be sent, and always one.
    if (connection.running > 0 &&
        connection.unsentBytes + (connection.running + 1) * connection.largestResponse > limits_.responseBudgetBytes) {
      break;
    }
    CSocketConnection::Slot& slot = connection.pending[connection.pending.size() - connection.waiting];
    --connection.waiting;
    if (slot.request->ClosesAfter()) {
      // A refusal's answer, made here: the last of the connection.
      slot.state = CSocketConnection::State::kFinished;
      connection.unsentBytes += slot.request->Response().GetLength();
      if (&slot == &connection.pending.front()) SendResponses(connection);
      return;
    }
    if (!DispatchJob(slot.request)) {
      ++connection.waiting;
      MarkClosing(connection);
      return;
    }
    slot.state = CSocketConnection::State::kRunning;
    slot.request = nullptr;
    ++connection.running;
  }
}

void CHttpCore::CollectFinishedJobs() {
  finishedBatch_.clear();
  for (auto& worker : workers_) worker->TakeFinished(finishedBatch_);
  std::vector<CSocketConnection*> touched;
  for (CSocketRequest* request : finishedBatch_) {
    CSocketConnection* connection = Find(request->GetConnectionId());
    if (connection == nullptr || connection->closing || connection->lingering || request->IsDropped() ||
        connection->pending.empty()) {
      if (connection != nullptr && request->IsDropped()) MarkClosing(*connection);
      delete request;
      continue;
    }
    // Job numbers of a connection are consecutive, so the slot is found by difference.
    uint64_t index = request->GetJobId() - connection->pending.front().jobId;
    if (index >= connection->pending.size() ||
        connection->pending[index].state != CSocketConnection::State::kRunning) {
      delete request;
      continue;
    }
    CSocketConnection::Slot& slot = connection->pending[index];
    slot.state = CSocketConnection::State::kFinished;
    slot.request = request;
    --connection->running;
    connection->unsentBytes += request->Response().GetLength();
    connection->largestResponse = std::max<int64_t>(connection->largestResponse, request->Response().GetLength());
    if (request->ClosesAfter()) {
      // Nothing after a refusal is answered.
      connection->answeringLast = true;
      connection->received.Reserve(0);
      connection->receivedShare.Set(0);
      while (connection->waiting > 0) {
        delete connection->pending.back().request;
        connection->pending.pop_back();
        --connection->waiting;
      }
    }
    if (std::find(touched.begin(), touched.end(), connection) == touched.end()) touched.push_back(connection);
  }
  for (CSocketConnection* connection : touched) {
    if (connection->closing) continue;
    SendResponses(*connection);
    DispatchWaiting(*connection);
  }
}

void CHttpCore::SendResponses(CSocketConnection& connection) {
  if (connection.closing || connection.socket < 0 || connection.lingering) return;
  auto& pending = connection.pending;
  using State = CSocketConnection::State;
  while (!pending.empty() && pending.front().state == State::kFinished) {
    iovec parts[kResponsesPerSend];
    int count = 0;
    for (size_t i = 0; i < pending.size() && count < kResponsesPerSend && pending[i].state == State::kFinished; ++i) {
      CSocketBuffer& response = pending[i].request->Response();
      int32_t skip = i == 0 ? connection.sentOfFirst : 0;
      parts[count].iov_base = response.GetData() + skip;
      parts[count].iov_len = static_cast<size_t>(response.GetLength() - skip);
      ++count;
      if (pending[i].request->ClosesAfter()) break;
    }
    msghdr message{};
    message.msg_iov = parts;
    message.msg_iovlen = static_cast<size_t>(count);
    ssize_t sent = sendmsg(connection.socket, &message, MSG_NOSIGNAL);
    if (sent < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) {
        if (!connection.watchingWrites) {
          connection.watchingWrites = true;
          WatchEvents(connection);
        }
        UpdateReading(connection);
        return;
      }
      MarkClosing(connection);
      return;
    }
    connection.lastActivity = platform::TickCount();
    connection.unsentBytes -= sent;
    size_t left = static_cast<size_t>(sent);
    for (int i = 0; i < count; ++i) {
      if (left < parts[i].iov_len) {
        connection.sentOfFirst += static_cast<int32_t>(left);
        break;
      }
      left -= parts[i].iov_len;
      bool last = pending.front().request->ClosesAfter();
      delete pending.front().request;
      pending.pop_front();
      connection.sentOfFirst = 0;
      if (last) {
        BeginLingering(connection);
        return;
      }
    }
  }
  if (connection.watchingWrites) {
    connection.watchingWrites = false;
    WatchEvents(connection);
  }
  if (connection.peerDone && pending.empty()) {
    MarkClosing(connection);
    return;
  }
  DispatchWaiting(connection);
  UpdateReading(connection);
}

void CHttpCore::BeginLingering(CSocketConnection& connection) {
  // What the client sent after the refusal is still to come: a close now could reset the
  // answer away before the client reads it, so only the sending side shuts.
  for (CSocketConnection::Slot& slot : connection.pending) delete slot.request;
  connection.pending.clear();
  connection.waiting = 0;
  connection.unsentBytes = 0;
  if (connection.peerDone) {
    MarkClosing(connection);
    return;
  }
  shutdown(connection.socket, SHUT_WR);
  connection.lingering = true;
  connection.lingerSince = platform::TickCount();
  lingering_.push_back(connection.id);
  connection.watchingWrites = false;
  connection.reading = true;
  WatchEvents(connection);
}

void CHttpCore::EndLingering() {
  if (lingering_.empty()) return;
  uint32_t now = platform::TickCount();
  size_t kept = 0;
  for (uint64_t id : lingering_) {
    CSocketConnection* connection = Find(id);
    if (connection == nullptr || connection->closing) continue;
    if (now - connection->lingerSince >= limits_.closeLingerMs) {
      MarkClosing(*connection);
      continue;
    }
    lingering_[kept++] = id;
  }
  lingering_.resize(kept);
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
