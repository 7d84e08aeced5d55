#include "http/network_loop.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>

#include "http/http_job.h"
#include "http/refusal.h"
#include "http/response_sender.h"
#include "platform/clock.h"
#include "platform/heap_trim.h"
#include "platform/trace.h"

namespace {

constexpr uint64_t kWakeTag = 0;  // connection ids start at 1
constexpr int kEventsPerWait = 256;
constexpr int kMaxWaitMs = 1000;
constexpr int kBudgetPollMs = 10;
// While a stop keeps idle connections: how often their idle time is looked at.
constexpr int kDrainPollMs = 20;
constexpr size_t kReceiveChunk = 64 * 1024;
// One connection reads at most this much per pass, so a fast sender cannot starve the rest.
constexpr size_t kReceivePerPass = 1024 * 1024;
// And sends at most about this much per pass: a send may pass it by one file chunk.
constexpr int64_t kSendPerTurn = 1024 * 1024;
// And has at most this many requests answered on the network thread per pass, so that a
// long pipelined burst cannot hold up the thread's other connections.
constexpr int32_t kQuickAnswersPerPass = 64;
// The heap is trimmed when the server has no connection left, at most this often.
constexpr uint32_t kTrimIntervalMs = 1000;

}  // namespace

CNetworkLoop::CNetworkLoop(int32_t index, const HttpLimits& limits, std::shared_ptr<const HttpHooks> hooks,
                           std::shared_ptr<ByteBudget> requestBudget, std::shared_ptr<ByteBudget> responseBudget,
                           std::atomic<int32_t>* openConnections,
                           const std::vector<std::unique_ptr<CHttpJobThread>>* workers)
    : index_(index),
      limits_(limits),
      hooks_(std::move(hooks)),
      quick_(hooks_->handlers.HasQuick()),
      requestBudget_(std::move(requestBudget)),
      responseBudget_(std::move(responseBudget)),
      openConnections_(openConnections),
      workers_(workers),
      inbox_(std::make_shared<LoopInbox>()) {}

CNetworkLoop::~CNetworkLoop() { Close(); }

bool CNetworkLoop::Open() {
  epoll_ = epoll_create1(EPOLL_CLOEXEC);
  if (!inbox_->Wake().IsOpen() || epoll_ < 0) return false;
  epoll_event event{};
  event.events = EPOLLIN;
  event.data.u64 = kWakeTag;
  epoll_ctl(epoll_, EPOLL_CTL_ADD, inbox_->Wake().GetFd(), &event);
  lastSweep_ = platform::TickCount();
  return true;
}

void CNetworkLoop::Close() {
  connections_.clear();
  connectionCount_.store(0);
  closing_.clear();
  lingering_.clear();
  budgetWaiters_.clear();
  toWake_.clear();
  inbox_->Discard();
  if (epoll_ >= 0) {
    close(epoll_);
    epoll_ = -1;
  }
}

bool CNetworkLoop::DispatchJob(CSocketRequest* request) {
  CHttpJobThread* chosen = nullptr;
  int32_t fewest = 0;
  for (auto& worker : *workers_) {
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

CSocketConnection* CNetworkLoop::Find(uint64_t id) {
  auto it = connections_.find(id);
  return it == connections_.end() ? nullptr : it->second.get();
}

void CNetworkLoop::MarkClosing(CSocketConnection& connection) {
  if (connection.closing) return;
  connection.closing = true;
  closing_.push_back(connection.id);
}

void CNetworkLoop::WatchEvents(CSocketConnection& connection) {
  epoll_event event{};
  event.events = (connection.reading ? static_cast<uint32_t>(EPOLLIN) : 0u) |
                 (connection.watchingWrites ? static_cast<uint32_t>(EPOLLOUT) : 0u) |
                 (!connection.reading && !connection.peerShut ? static_cast<uint32_t>(EPOLLRDHUP) : 0u);
  event.data.u64 = connection.id;
  epoll_ctl(epoll_, EPOLL_CTL_MOD, connection.socket, &event);
}

bool CNetworkLoop::ShouldRead(const CSocketConnection& connection) const {
  if (connection.peerDone) return false;
  if (connection.lingering || connection.answeringLast) return true;
  if (connection.framingHeld || connection.unsentBytes > limits_.responseBudgetBytes || connection.heldOver) {
    return false;
  }
  return connection.framer.AwaitedLength() < 0 || !requestBudget_->Exceeded();
}

void CNetworkLoop::PeerShut(CSocketConnection& connection) {
  connection.peerShut = true;
  const int64_t awaited = connection.framer.AwaitedLength();
  int unread = 0;
  if (awaited >= 0 && ioctl(connection.socket, FIONREAD, &unread) == 0 &&
      connection.received.GetLength() + unread < awaited) {
    // What is received and what waits in the socket fall short of the request: it can
    // never be whole, so its bytes go now, not at the idle sweep; answers owed still go.
    connection.peerDone = true;
    connection.received.Reserve(0);
    connection.receivedShare.Set(0);
    if (connection.pending.empty()) {
      MarkClosing(connection);
      return;
    }
  }
  WatchEvents(connection);
}

void CNetworkLoop::UpdateReading(CSocketConnection& connection) {
  if (connection.closing) return;
  bool reading = ShouldRead(connection);
  if (reading == connection.reading) return;
  connection.reading = reading;
  WatchEvents(connection);
  if (!reading && !connection.peerDone && !connection.heldOver && !connection.framingHeld &&
      connection.unsentBytes <= limits_.responseBudgetBytes) {
    budgetWaiters_.push_back(connection.id);
  }
}

void CNetworkLoop::ResumeBudgetWaiters() {
  if (budgetWaiters_.empty() || requestBudget_->Exceeded()) return;
  std::vector<uint64_t> waiters;
  waiters.swap(budgetWaiters_);
  for (uint64_t id : waiters) {
    if (CSocketConnection* connection = Find(id)) UpdateReading(*connection);
  }
}

void CNetworkLoop::NetworkRound() {
  epoll_event events[kEventsPerWait];
  uint32_t sinceSweep = platform::TickCount() - lastSweep_;
  int waitMs = sinceSweep >= limits_.idleSweepMs ? 0
                                                  : static_cast<int>(std::min<uint32_t>(
                                                        limits_.idleSweepMs - sinceSweep, kMaxWaitMs));
  // The request budget is the whole server's: another thread may free it without a word.
  if (!budgetWaiters_.empty()) waitMs = std::min(waitMs, kBudgetPollMs);
  if (keepingIdle_) waitMs = std::min(waitMs, kDrainPollMs);
  int ready = epoll_wait(epoll_, events, kEventsPerWait, waitMs);
  ++passes_;
  OrderReady(events, ready);
  for (const ReadyConnection& entry : ready_) {
    CSocketConnection* connection = entry.connection;
    if (connection->closing) continue;
    connection->lastTurn = ++turns_;
    uint32_t happened = entry.events;
    if ((happened & (EPOLLIN | EPOLLERR | EPOLLHUP)) && connection->reading) ReceiveData(*connection);
    if ((happened & EPOLLRDHUP) && !connection->reading && !connection->peerShut) PeerShut(*connection);
    if (happened & (EPOLLERR | EPOLLHUP)) {
      MarkClosing(*connection);
      continue;
    }
    if ((happened & EPOLLOUT) && !connection->closing) SendResponses(*connection);
  }
  WakeWorkers();
  acceptedBatch_.clear();
  finishedBatch_.clear();
  // Read before the take: every connection the listener handed in before the stop began
  // is then admitted and drained, not left in the inbox to be closed unanswered.
  const bool stopping = inbox_->Draining();
  inbox_->Take(acceptedBatch_, finishedBatch_);
  AdmitConnections();
  CollectFinishedJobs();
  if (stopping) DrainConnections();
  ResumeBudgetWaiters();
  EndLingering();
  SweepIdle();
  RemoveClosed();
  if (draining_ && connections_.empty()) inbox_->SetDrained();
  TrimWhenIdle();
  // Requests handed out while collecting must not wait for the next round.
  WakeWorkers();
}

void CNetworkLoop::OrderReady(const epoll_event* events, int count) {
  ready_.clear();
  for (int i = 0; i < count; ++i) {
    uint64_t tag = events[i].data.u64;
    if (tag == kWakeTag) {
      inbox_->Wake().Clear();
      continue;
    }
    CSocketConnection* connection = Find(tag);
    if (connection != nullptr && !connection->closing) ready_.push_back({connection, events[i].events});
  }
  // Level-triggered epoll lists the connections served in the last pass ahead of those that
  // became ready since, so a connection served late in one pass would be served late again,
  // a pass behind: served least recently first, requests are answered about in the order
  // they came.
  std::sort(ready_.begin(), ready_.end(), [](const ReadyConnection& a, const ReadyConnection& b) {
    return a.connection->lastTurn < b.connection->lastTurn;
  });
}

void CNetworkLoop::WakeWorkers() {
  for (CHttpJobThread* worker : toWake_) worker->Wake();
  toWake_.clear();
}

void CNetworkLoop::AdmitConnections() {
  uint32_t now = platform::TickCount();
  for (const AcceptedConnection& accepted : acceptedBatch_) {
    // Responses leave whole, so waiting to fill packets only adds latency.
    int on = 1;
    setsockopt(accepted.socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    uint64_t id = ++connectionCounter_;
    auto connection = std::make_unique<CSocketConnection>(id, accepted.socket, accepted.address, accepted.port, now);
    connection->receivedShare.Attach(requestBudget_);
    connection->responseShare.Attach(responseBudget_);
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.u64 = id;
    if (epoll_ctl(epoll_, EPOLL_CTL_ADD, accepted.socket, &event) != 0) {
      // Closed with the object; the listener counted it.
      openConnections_->fetch_sub(1, std::memory_order_relaxed);
      continue;
    }
    connections_.emplace(id, std::move(connection));
    connectionCount_.fetch_add(1, std::memory_order_relaxed);
  }
}

void CNetworkLoop::ReceiveData(CSocketConnection& connection) {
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

void CNetworkLoop::ExtractRequests(CSocketConnection& connection) {
  FrameRequests(connection);
  // While the socket is full, what is answered here waits for it to drain.
  if (connection.watchingWrites) {
    DispatchWaiting(connection);
  } else {
    SendResponses(connection);
  }
}

void CNetworkLoop::FrameRequests(CSocketConnection& connection) {
  connection.framingHeld = false;
  CSocketBuffer& bytes = connection.received;
  size_t offset = 0;
  size_t length = static_cast<size_t>(bytes.GetLength());
  if (draining_ && !keepingIdle_ && length > 0 && !connection.answeringLast) RefuseUntaken(connection);
  while (!connection.closing && !connection.answeringLast && offset < length) {
    // The client meets back-pressure: the rest is framed once answers are out, so a long
    // pipelined burst is answered whole and in order.
    if (static_cast<int32_t>(connection.pending.size()) >= limits_.maxPendingPerConnection) {
      connection.framingHeld = true;
      break;
    }
    FrameResult frame = connection.framer.Next(bytes.GetData() + offset, length - offset, limits_);
    offset += frame.skip;
    if (frame.status == FrameStatus::kIncomplete) break;
    if (frame.status == FrameStatus::kRefused) {
      QueueRefusal(connection, frame.refusal);
      break;
    }
    CSocketRequest* request = pool_.Take();
    request->SetIds(connection.id, ++connection.jobCounter);
    request->SetLoopIndex(index_);
    request->SetClient(connection.address, connection.port);
    request->SetHasBody(frame.bodyLength > 0);
    if (offset == 0 && static_cast<size_t>(frame.length) == length) {
      // The whole buffer is the request: handed over, not copied.
      bytes.Swap(request->RequestData());
      length = 0;
    } else {
      // Copied into a block of its size: a long pipelined burst waits framed, each request
      // in a block of its own.
      CSocketBuffer& data = request->RequestData();
      data.SetGrowthCeiling(static_cast<int32_t>(frame.length));
      if (!data.AppendBytes(bytes.GetData() + offset, static_cast<int32_t>(frame.length))) {
        pool_.Give(request);
        MarkClosing(connection);
        break;
      }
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
    // Once the server stops, a request is the connection's last.
    if (frame.closes || draining_) {
      // The client's last request: nothing after it is framed.
      request->SetClientCloses();
      connection.answeringLast = true;
    }
  }
  if (connection.closing || connection.answeringLast) {
    bytes.Reserve(0);
  } else {
    bytes.Consume(static_cast<int32_t>(std::min(offset, length)));
    // A body of known length goes into one block of its size, taken at once: its pages
    // cost memory only as the bytes arrive, where growing by doubling would copy the
    // bytes each time and leave the allocator the blocks it outgrew.
    int64_t awaited = connection.framer.AwaitedLength();
    const bool known = awaited > 0 && awaited <= INT32_MAX;
    bytes.SetGrowthCeiling(known ? static_cast<int32_t>(awaited) : 0);
    if (known && awaited > bytes.GetLength() && bytes.Reserve(static_cast<int32_t>(awaited)) != 0) {
      MarkClosing(connection);
    }
  }
  connection.receivedShare.Set(bytes.GetLength());
}

void CNetworkLoop::QueueRefusal(CSocketConnection& connection, int32_t status) {
  CSocketRequest* answer = pool_.Take();
  answer->SetIds(connection.id, ++connection.jobCounter);
  answer->SetLoopIndex(index_);
  if (!WriteRefusal(answer->Response(), status)) {
    pool_.Give(answer);
    MarkClosing(connection);
    return;
  }
  answer->SetCloseAfter();
  connection.answeringLast = true;
  // Waits in line with the requests before it, and is ready once its turn comes.
  connection.pending.push_back({answer->GetJobId(), CSocketConnection::State::kWaiting, answer});
  ++connection.waiting;
}

void CNetworkLoop::DrainConnections() {
  const uint32_t now = platform::TickCount();
  if (!draining_) {
    draining_ = true;
    drainSince_ = now;
  }
  keepingIdle_ = now - drainSince_ < limits_.stopIdleMs;
  for (auto& entry : connections_) DrainConnection(*entry.second, now);
}

void CNetworkLoop::DrainConnection(CSocketConnection& connection, uint32_t now) {
  if (connection.closing || connection.lingering) return;
  if (keepingIdle_) {
    // Its client may be sending a request now: only one idle for the whole time closes.
    if (connection.pending.empty() && connection.received.GetLength() == 0 &&
        now - connection.lastActivity >= limits_.stopIdleMs) {
      ReceiveData(connection);
      if (!connection.closing && connection.pending.empty()) MarkClosing(connection);
    }
    return;
  }
  // A refusal waits last, after any request not handed out (such as one the client said
  // was its last).
  const bool requestWaits =
      connection.waiting > 1 || (connection.waiting == 1 && !connection.pending.back().request->ClosesAfter());
  if (requestWaits || (!connection.answeringLast && connection.received.GetLength() > 0)) {
    RefuseUntaken(connection);
  } else if (connection.pending.empty()) {
    // A request already in the socket is refused rather than lost to the close.
    ReceiveData(connection);
    if (!connection.closing && connection.pending.empty()) MarkClosing(connection);
    return;
  }
  if (connection.watchingWrites) {
    DispatchWaiting(connection);
  } else {
    SendResponses(connection);
  }
}

void CNetworkLoop::RefuseUntaken(CSocketConnection& connection) {
  // The refusal takes the first number given up, so the numbers stay consecutive.
  while (connection.waiting > 0) {
    pool_.Give(connection.pending.back().request);
    connection.pending.pop_back();
    --connection.waiting;
    --connection.jobCounter;
  }
  connection.heldOver = false;
  connection.framingHeld = false;
  connection.received.Reserve(0);
  connection.receivedShare.Set(0);
  QueueRefusal(connection, 503);
}

bool CNetworkLoop::DispatchWaiting(CSocketConnection& connection) {
  // Half of the limit, so that a long burst is framed in large batches, not one request per
  // answer sent.
  if (connection.framingHeld && !connection.answeringLast && !connection.closing &&
      static_cast<int32_t>(connection.pending.size()) <= limits_.maxPendingPerConnection / 2) {
    FrameRequests(connection);
  }
  bool answered = false;
  if (connection.quickPass != passes_) {
    connection.quickPass = passes_;
    connection.quickAnswers = 0;
  }
  connection.heldOver = false;
  while (connection.waiting > 0 && !connection.closing && connection.running < limits_.maxRunningPerConnection &&
         connection.unsentBytes <= limits_.responseBudgetBytes) {
    // Each running request may answer as much as the largest answer so far: as many run
    // as fit the budget beside what waits to be sent, and always one; until an answer
    // shows how large they are, one at a time.
    if (connection.running > 0 &&
        (connection.largestResponse == 0 ||
         connection.unsentBytes + (connection.running + 1) * connection.largestResponse > limits_.responseBudgetBytes)) {
      break;
    }
    // Past the whole server's budget only a connection whose client took every answer
    // starts one; the others wait for their clients to read.
    if ((connection.running > 0 || connection.unsentBytes > 0) && responseBudget_->Exceeded()) break;
    CSocketConnection::Slot& slot = connection.pending[connection.pending.size() - connection.waiting];
    --connection.waiting;
    CSocketRequest* request = slot.request;
    if (request->ClosesAfter()) {
      // A refusal's answer, made here: the last of the connection.
      slot.state = CSocketConnection::State::kFinished;
      connection.unsentBytes += request->ResponseLength();
      KeepResponseShare(connection);
      return true;
    }
    // Answered here only when no request before it is still to run, so that the requests
    // of a connection run in their order.
    if (quick_ && connection.running == 0 && !request->HasBody() && MayAnswerQuickly(*request, *hooks_)) {
      if (connection.quickAnswers >= kQuickAnswersPerPass) {
        ++connection.waiting;
        connection.heldOver = true;
        return answered;
      }
      ++connection.quickAnswers;
      if (TryQuickJob(*request, *hooks_)) {
        Complete(connection, slot, request);
        answered = true;
        continue;
      }
    }
    if (!DispatchJob(request)) {
      ++connection.waiting;
      MarkClosing(connection);
      return answered;
    }
    slot.state = CSocketConnection::State::kRunning;
    slot.request = nullptr;
    ++connection.running;
    KeepResponseShare(connection);
  }
  return answered;
}

void CNetworkLoop::Complete(CSocketConnection& connection, CSocketConnection::Slot& slot, CSocketRequest* request) {
  slot.state = CSocketConnection::State::kFinished;
  slot.request = request;
  if (!request->IsDropped()) {
    connection.unsentBytes += request->ResponseLength();
    connection.largestResponse = std::max<int64_t>(connection.largestResponse, request->ResponseLength());
    KeepResponseShare(connection);
    if (!request->ClosesAfter()) return;
  }
  // Nothing after a refusal is answered; a dropped request, answered here, closes the
  // connection once the answers before it are sent.
  connection.answeringLast = true;
  connection.framingHeld = false;
  connection.received.Reserve(0);
  connection.receivedShare.Set(0);
  while (connection.waiting > 0) {
    pool_.Give(connection.pending.back().request);
    connection.pending.pop_back();
    --connection.waiting;
  }
}

void CNetworkLoop::CollectFinishedJobs() {
  std::vector<CSocketConnection*> touched;
  for (CSocketRequest* request : finishedBatch_) {
    CSocketConnection* connection = Find(request->GetConnectionId());
    // A dropped request takes its place like an answer: the answers before it go out first.
    if (connection == nullptr || connection->closing || connection->lingering || connection->pending.empty()) {
      pool_.Give(request);
      continue;
    }
    // Job numbers of a connection are consecutive, so the slot is found by difference.
    uint64_t index = request->GetJobId() - connection->pending.front().jobId;
    if (index >= connection->pending.size() ||
        connection->pending[index].state != CSocketConnection::State::kRunning) {
      pool_.Give(request);
      continue;
    }
    --connection->running;
    Complete(*connection, connection->pending[index], request);
    KeepResponseShare(*connection);
    if (std::find(touched.begin(), touched.end(), connection) == touched.end()) touched.push_back(connection);
  }
  for (CSocketConnection* connection : touched) {
    if (!connection->closing) SendResponses(*connection);
  }
}

void CNetworkLoop::SendResponses(CSocketConnection& connection) {
  if (connection.closing || connection.socket < 0 || connection.lingering) return;
  auto& pending = connection.pending;
  int64_t sentThisTurn = 0;
  // Requests handed out or answered here as sending frees the budget; what is answered here
  // goes out in the next turn.
  do {
    while (!pending.empty() && pending.front().state == CSocketConnection::State::kFinished) {
      if (pending.front().request->IsDropped()) {
        MarkClosing(connection);
        return;
      }
      // A connection that took its share of this turn waits for the socket's next event,
      // behind the others ready now, so that large files do not hold up small answers.
      const bool turnTaken = sentThisTurn >= kSendPerTurn;
      ssize_t sent = turnTaken ? -1 : SendFront(connection);
      if (sent < 0 && !turnTaken && errno == EINTR) continue;
      if (turnTaken || (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))) {
        if (!connection.watchingWrites) {
          connection.watchingWrites = true;
          WatchEvents(connection);
        }
        DispatchWaiting(connection);
        UpdateReading(connection);
        return;
      }
      if (sent <= 0) {
        MarkClosing(connection);
        return;
      }
      connection.lastActivity = platform::TickCount();
      connection.unsentBytes -= sent;
      KeepResponseShare(connection);
      sentThisTurn += sent;
      if (AdvanceSent(connection, static_cast<size_t>(sent), &pool_)) {
        BeginLingering(connection);
        return;
      }
    }
  } while (DispatchWaiting(connection) && !connection.closing);
  if (connection.closing) return;
  // Requests held over to the next pass are taken up when the writable socket reports.
  if (connection.watchingWrites != connection.heldOver) {
    connection.watchingWrites = connection.heldOver;
    WatchEvents(connection);
  }
  if (connection.peerDone && pending.empty()) {
    MarkClosing(connection);
    return;
  }
  if (draining_ && !keepingIdle_ && pending.empty()) {
    BeginLingering(connection);
    return;
  }
  UpdateReading(connection);
}

void CNetworkLoop::BeginLingering(CSocketConnection& connection) {
  // What the client sent after the refusal is still to come: a close now could reset the
  // answer away before the client reads it, so only the sending side shuts.
  for (CSocketConnection::Slot& slot : connection.pending) pool_.Give(slot.request);
  connection.pending.clear();
  connection.waiting = 0;
  connection.unsentBytes = 0;
  KeepResponseShare(connection);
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

void CNetworkLoop::EndLingering() {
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

void CNetworkLoop::TrimWhenIdle() {
  // One thread does it for the whole server.
  if (index_ != 0) return;
  if (openConnections_->load(std::memory_order_relaxed) != 0) {
    trimmedIdle_ = false;
    return;
  }
  // At most once a second: a server whose clients come one at a time is idle between each.
  const uint32_t now = platform::TickCount();
  if (trimmedIdle_ || now - lastTrim_ < kTrimIntervalMs) return;
  platform::TrimHeap();
  lastTrim_ = now;
  trimmedIdle_ = true;
}

void CNetworkLoop::SweepIdle() {
  uint32_t now = platform::TickCount();
  if (now - lastSweep_ < limits_.idleSweepMs) return;
  lastSweep_ = now;
  // A server never without connections gives back what bursts freed here.
  if (index_ == 0) {
    platform::TrimHeap();
    lastTrim_ = now;
  }
  for (auto& entry : connections_) {
    CSocketConnection& connection = *entry.second;
    if (!connection.closing && now - connection.lastActivity > limits_.idleTimeoutMs) MarkClosing(connection);
  }
}

void CNetworkLoop::RemoveClosed() {
  for (uint64_t id : closing_) {
    if (connections_.erase(id) > 0) {
      connectionCount_.fetch_sub(1, std::memory_order_relaxed);
      openConnections_->fetch_sub(1, std::memory_order_relaxed);
    }
  }
  closing_.clear();
}
