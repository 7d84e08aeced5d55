#include "http/listen_thread.h"

#include <arpa/inet.h>
#include <linux/filter.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/clock.h"
#include "platform/trace.h"

namespace {

constexpr int kAcceptWaitMs = 100;
// Out of descriptors, or at the connection limit: accepting waits this long before it
// tries again, instead of spinning on a backlog it cannot take.
constexpr uint32_t kAcceptPauseMs = 50;
// At stop, how long handshakes already under way may take to complete (a round trip on the
// local network), so that they are accepted and answered rather than reset by the close.
constexpr uint32_t kHandshakeGraceMs = 5;

// Drops a segment that opens a connection (SYN without ACK) and lets every other through.
// The client's kernel sends it again a second later and then meets the closed port.
bool RefuseNewHandshakes(int listenSocket) {
  static sock_filter code[] = {
      BPF_STMT(BPF_LD | BPF_B | BPF_ABS, 13),  // the TCP header's flags
      BPF_STMT(BPF_ALU | BPF_AND | BPF_K, 0x12),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, 0x02, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, 0),
      BPF_STMT(BPF_RET | BPF_K, 0xFFFFFFFF),
  };
  sock_fprog program{static_cast<unsigned short>(sizeof code / sizeof code[0]), code};
  return setsockopt(listenSocket, SOL_SOCKET, SO_ATTACH_FILTER, &program, sizeof program) == 0;
}

}  // namespace

CListenThread::~CListenThread() { Stop(); }

bool CListenThread::ListenStart(int32_t port, const HttpLimits& limits,
                                std::vector<std::shared_ptr<LoopInbox>> inboxes, std::atomic<int32_t>* openConnections) {
  listenSocket_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (listenSocket_ < 0) {
    platform::TraceText("===========bind listen socket failed!!!!!");
    return false;
  }
  int on = 1;
  setsockopt(listenSocket_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_ANY);
  bool addressOk = limits.listenAddress.empty() ||
                   inet_pton(AF_INET, limits.listenAddress.c_str(), &address.sin_addr) == 1;
  if (!addressOk || port < 0 || port > 65535 ||
      bind(listenSocket_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(listenSocket_, SOMAXCONN) != 0) {
    platform::TraceText("===========bind listen socket failed!!!!!");
    close(listenSocket_);
    listenSocket_ = -1;
    return false;
  }
  socklen_t length = sizeof address;
  getsockname(listenSocket_, reinterpret_cast<sockaddr*>(&address), &length);
  port_ = ntohs(address.sin_port);
  maxConnections_ = limits.maxConnections;
  openConnections_ = openConnections;
  inboxes_ = std::move(inboxes);
  next_ = 0;
  leaving_.store(false);
  wake_.Clear();
  if (inboxes_.empty() || !wake_.IsOpen() || !Start()) {
    close(listenSocket_);
    listenSocket_ = -1;
    return false;
  }
  return true;
}

void CListenThread::Stop() {
  // A connection still in the backlog when the socket closes is reset, after its client may
  // have sent a request on it (which a proxy cannot send again): no new one is let in, the
  // ones under way complete, and the thread takes the backlog before it ends.
  if (listenSocket_ >= 0 && !IsNotRunning()) {
    if (RefuseNewHandshakes(listenSocket_)) {
      takeBacklog_.store(true);
      platform::SleepMs(kHandshakeGraceMs);
    }
    // Out of its wait at once: while the socket stays open, new handshakes go unanswered.
    leaving_.store(true);
    wake_.Ring();
  }
  ThreadBase::Stop();
  takeBacklog_.store(false);
  if (listenSocket_ >= 0) {
    close(listenSocket_);
    listenSocket_ = -1;
  }
  inboxes_.clear();
}

void CListenThread::Run() {
  // Loops here rather than between ThreadBase rounds, whose stop wait would slow accepting.
  while (!leaving_.load() && !IsStopRequested()) {
    pollfd watched[] = {{listenSocket_, POLLIN, 0}, {wake_.GetFd(), POLLIN, 0}};
    int ready = poll(watched, 2, kAcceptWaitMs);
    if (ready <= 0 || (watched[0].revents & POLLIN) == 0) continue;
    if (!AcceptAll()) platform::SleepMs(kAcceptPauseMs);
  }
  if (takeBacklog_.load()) AcceptAll();
}

bool CListenThread::AcceptAll() {
  for (;;) {
    if (openConnections_->load(std::memory_order_relaxed) >= maxConnections_) return false;
    sockaddr_in peer{};
    socklen_t length = sizeof peer;
    int fd = accept4(listenSocket_, reinterpret_cast<sockaddr*>(&peer), &length, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
        platform::TraceText("=========accept failed: out of descriptors, accepting paused.");
        return false;
      }
      return true;
    }
    AcceptedConnection record{};
    record.socket = fd;
    inet_ntop(AF_INET, &peer.sin_addr, record.address, sizeof record.address);
    record.port = ntohs(peer.sin_port);
    openConnections_->fetch_add(1, std::memory_order_relaxed);
    inboxes_[next_]->HandConnection(record);
    next_ = (next_ + 1) % inboxes_.size();
  }
}
