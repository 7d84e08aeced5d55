// The call canceller: its thread, the kills it sends and the sockets it shuts.
#include "libs/db/call_watch.h"

#include <mysql.h>
#include <sys/socket.h>

#include <algorithm>
#include <climits>
#include <condition_variable>
#include <list>
#include <map>
#include <mutex>
#include <thread>

#include "platform/clock.h"

namespace {

using std::chrono::milliseconds;

constexpr milliseconds kPoll(100);
constexpr milliseconds kIdleEnd(1000);
// A server that takes longer than this to take a kill is taken for unreachable.
constexpr unsigned int kKillTimeoutSeconds = 2;
// A call past its page's limit whose server has not answered the kill by then has its
// socket shut, so that the page ends within a bounded time whatever the server does.
constexpr int64_t kShutAfterMs = 1000;
// Kills in flight at once; a call past its time beyond them has its socket shut instead.
constexpr size_t kMostKills = 16;
// The socket waits this much longer than a call may, so that the server's answer to the
// cancel arrives before the client gives up on its own.
constexpr int32_t kReadTimeoutGraceSeconds = 5;

// Initial-exec, as the page memory slot: read at every call, and the library stays loaded
// while pages run.
thread_local int64_t t_deadline __attribute__((tls_model("initial-exec"))) = 0;

// A connection of the canceller's own to the target's server; null when it cannot be made.
MYSQL* OpenKiller(const KillTarget& target) {
  MYSQL* handle = mysql_init(nullptr);
  if (handle == nullptr) return nullptr;
  const unsigned int seconds = kKillTimeoutSeconds;
  mysql_optionsv(handle, MYSQL_OPT_CONNECT_TIMEOUT, &seconds);
  mysql_optionsv(handle, MYSQL_OPT_READ_TIMEOUT, &seconds);
  mysql_optionsv(handle, MYSQL_OPT_WRITE_TIMEOUT, &seconds);
  if (!mysql_real_connect(handle, target.host.c_str(), target.user.c_str(), target.password.c_str(), nullptr,
                          target.port, nullptr, 0)) {
    mysql_close(handle);
    return nullptr;
  }
  return handle;
}

// The statement the thread runs, as its query id; empty when none, or unknown.
std::string RunningQueryOf(MYSQL* killer, unsigned long threadId) {
  const std::string sql = "SELECT QUERY_ID FROM information_schema.PROCESSLIST WHERE ID=" + std::to_string(threadId) +
                          " AND INFO IS NOT NULL";
  if (mysql_query(killer, sql.c_str()) != 0) return std::string();
  MYSQL_RES* result = mysql_store_result(killer);
  if (result == nullptr) return std::string();
  MYSQL_ROW row = mysql_fetch_row(result);
  std::string id = row != nullptr && row[0] != nullptr ? row[0] : "";
  mysql_free_result(result);
  return id;
}

}  // namespace

class CallCanceller {
 public:
  // Goes with the library, before the client library's end.
  static CallCanceller& Instance() {
    static CallCanceller canceller;
    return canceller;
  }

  ~CallCanceller() {
    std::unique_lock<std::mutex> lock(mutex_);
    ended_ = true;
    changed_.notify_all();
    lock.unlock();
    if (thread_.joinable()) thread_.join();
    // Kills still in flight end within their timeouts.
    for (Kill& kill : kills_) kill.thread.join();
  }

  void Add(WatchedConnection* connection) {
    std::lock_guard<std::mutex> lock(mutex_);
    connection->serial_ = ++serials_;
    watched_.emplace(connection->serial_, connection);
    StartThreadLocked();
  }

  void Remove(WatchedConnection* connection) {
    std::lock_guard<std::mutex> lock(mutex_);
    watched_.erase(connection->serial_);
  }

  CancelReason ReasonFor(WatchedConnection& connection, uint64_t call, bool interrupted) {
    // Asked after every execution: a call the watch left alone costs no lock.
    if (!interrupted && connection.cancelledCall_.load(std::memory_order_acquire) != call) return CancelReason::kNone;
    std::lock_guard<std::mutex> lock(mutex_);
    const bool thisCall = connection.cancelledCall_ == call;
    if (!thisCall && !(interrupted && !connection.cancelTold_)) return CancelReason::kNone;
    connection.cancelTold_ = true;
    return connection.cancelled_;
  }

  void KillConnection(const KillTarget& target) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (kills_.size() >= kMostKills || ended_) return;
    StartKillLocked([target] {
      if (MYSQL* killer = OpenKiller(target)) {
        // An unknown thread has already ended.
        mysql_query(killer, ("KILL CONNECTION " + std::to_string(target.threadId)).c_str());
        mysql_close(killer);
      }
    });
    StartThreadLocked();
  }

 private:
  struct Kill {
    std::thread thread;
    bool done = false;
  };

  CallCanceller() = default;

  void StartThreadLocked() {
    if (threadRunning_ || ended_) return;
    // One that ended when idle has let go of the lock and is leaving.
    if (thread_.joinable()) thread_.join();
    threadRunning_ = true;
    thread_ = std::thread([this] { Loop(); });
  }

  template <class Work>
  void StartKillLocked(Work work) {
    Kill& kill = kills_.emplace_back();
    kill.thread = std::thread([this, &kill, work] {
      work();
      std::lock_guard<std::mutex> lock(mutex_);
      kill.done = true;
    });
  }

  // Ends after a while with nothing to watch, so that no thread is left behind by a host
  // that stopped using the database; the next open starts another.
  void Loop() {
    std::unique_lock<std::mutex> lock(mutex_);
    auto idleSince = std::chrono::steady_clock::now();
    while (!ended_) {
      JoinFinishedKillsLocked();
      if (!watched_.empty() || !kills_.empty()) {
        idleSince = std::chrono::steady_clock::now();
      } else if (std::chrono::steady_clock::now() - idleSince >= kIdleEnd) {
        break;
      }
      const int64_t now = platform::MonotonicMs();
      for (auto& entry : watched_) Look(*entry.second, now);
      changed_.wait_for(lock, kPoll);
    }
    threadRunning_ = false;
  }

  void JoinFinishedKillsLocked() {
    for (auto it = kills_.begin(); it != kills_.end();) {
      if (!it->done) {
        ++it;
        continue;
      }
      // It has nothing left to do but leave.
      it->thread.join();
      it = kills_.erase(it);
    }
  }

  void Look(WatchedConnection& connection, int64_t now) {
    const uint64_t call = connection.calls_.load(std::memory_order_acquire);
    if ((call & 1) == 0) return;
    if (call != connection.seenCall_) {
      connection.seenCall_ = call;
      connection.seenSince_ = now;
    }
    if (connection.cancelledCall_ == call) {
      const bool late =
          connection.cancelled_ == CancelReason::kTimeLimit && now - connection.cancelledAt_ >= kShutAfterMs;
      if (!connection.shut_ && (connection.killFailed_ || late)) {
        shutdown(connection.socket_, SHUT_RDWR);
        connection.shut_ = true;
      }
      return;
    }
    const int64_t deadline = connection.deadline_.load(std::memory_order_relaxed);
    CancelReason why = CancelReason::kNone;
    if (deadline != 0 && now >= deadline) {
      why = CancelReason::kTimeLimit;
    } else if (connection.readTimeoutSeconds_ > 0 &&
               now - connection.seenSince_ >= int64_t{connection.readTimeoutSeconds_} * 1000) {
      why = CancelReason::kReadTimeout;
    }
    if (why == CancelReason::kNone) return;
    connection.cancelled_ = why;
    connection.cancelledCall_.store(call, std::memory_order_release);
    connection.cancelledAt_ = now;
    connection.cancelTold_ = false;
    connection.killFailed_ = false;
    connection.shut_ = false;
    if (kills_.size() >= kMostKills) {
      connection.killFailed_ = true;
      return;
    }
    StartKillLocked([this, target = connection.target_, serial = connection.serial_, call] {
      MYSQL* killer = OpenKiller(target);
      const std::string query = killer != nullptr ? RunningQueryOf(killer, target.threadId) : std::string();
      // A query id names one statement: one that ended meanwhile is not killed, nor is the next.
      if (!query.empty()) mysql_query(killer, ("KILL QUERY ID " + query).c_str());
      if (killer != nullptr) mysql_close(killer);
      if (killer == nullptr) MarkKillFailed(serial, call);
    });
  }

  void MarkKillFailed(uint64_t serial, uint64_t call) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = watched_.find(serial);
    if (found == watched_.end()) return;
    WatchedConnection& connection = *found->second;
    if (connection.cancelledCall_.load(std::memory_order_relaxed) == call) connection.killFailed_ = true;
    changed_.notify_all();
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  std::map<uint64_t, WatchedConnection*> watched_;
  uint64_t serials_ = 0;
  std::list<Kill> kills_;
  bool threadRunning_ = false;
  bool ended_ = false;
  std::thread thread_;
};

WatchedConnection::WatchedConnection(KillTarget target, int socket, int32_t readTimeoutSeconds)
    : target_(std::move(target)), socket_(socket), readTimeoutSeconds_(readTimeoutSeconds) {
  CallCanceller::Instance().Add(this);
}

WatchedConnection::~WatchedConnection() { CallCanceller::Instance().Remove(this); }

void WatchedConnection::KillServerSide() const { CallCanceller::Instance().KillConnection(target_); }

WatchedConnection::Call::Call(WatchedConnection& connection)
    : connection_(connection), number_(connection.calls_.load(std::memory_order_relaxed) + 1) {
  connection_.deadline_.store(t_deadline, std::memory_order_relaxed);
  connection_.calls_.store(number_, std::memory_order_release);
}

WatchedConnection::Call::~Call() { connection_.calls_.store(number_ + 1, std::memory_order_release); }

CancelReason WatchedConnection::Call::Reason(bool interrupted) const {
  return CallCanceller::Instance().ReasonFor(connection_, number_, interrupted);
}

int64_t BindCallDeadline(int64_t deadlineMs) {
  const int64_t previous = t_deadline;
  t_deadline = deadlineMs;
  return previous;
}

bool CallDeadlinePassed() { return t_deadline != 0 && platform::MonotonicMs() >= t_deadline; }

int32_t SecondsToDeadline() {
  if (t_deadline == 0) return 0;
  const int64_t left = t_deadline - platform::MonotonicMs();
  if (left <= 0) return 1;
  return static_cast<int32_t>(std::min<int64_t>((left + 999) / 1000, INT32_MAX));
}

int32_t SocketReadTimeout(int32_t readSeconds) { return readSeconds > 0 ? readSeconds + kReadTimeoutGraceSeconds : 0; }
