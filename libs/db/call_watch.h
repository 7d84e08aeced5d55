// Calls that wait on the server longer than their connection's read timeout, or past the
// time limit of the page that makes them. One thread looks at the calls in progress ten
// times a second and cancels each such call where it runs: "KILL QUERY ID" sent on a
// connection of its own stops the statement on the server, which answers the waiting call
// with an error, so nothing a caller gave up on goes on running there. When the server
// cannot be reached for that, the call's socket is shut and the call ends all the same.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

enum class CancelReason : int32_t { kNone, kReadTimeout, kTimeLimit };

// Where a kill goes: the connection's server and account, and its thread there.
struct KillTarget {
  std::string host;
  std::string user;
  std::string password;
  unsigned int port = 0;
  unsigned long threadId = 0;
};

// One open connection, watched from its open to its close (the record must go before the
// socket closes, since the watch may shut it).
class WatchedConnection {
 public:
  WatchedConnection(KillTarget target, int socket, int32_t readTimeoutSeconds);
  ~WatchedConnection();
  WatchedConnection(const WatchedConnection&) = delete;
  WatchedConnection& operator=(const WatchedConnection&) = delete;

  // A call that waits on the server, for its lifetime; the thread that owns the connection
  // makes it, and asks after a failure whether the watch cancelled it.
  class Call {
   public:
    explicit Call(WatchedConnection& connection);
    ~Call();
    Call(const Call&) = delete;
    Call& operator=(const Call&) = delete;
    // Why the watch cancelled this call. An interrupted statement may also be the last one
    // the watch cancelled, when the kill's answer came with a later call (the rows after
    // the first of a query).
    CancelReason Reason(bool interrupted) const;

   private:
    WatchedConnection& connection_;
    uint64_t number_;
  };

  // The client gave up on the connection: whatever its server thread still runs is ended,
  // in the background.
  void KillServerSide() const;

  int32_t readTimeoutSeconds() const { return readTimeoutSeconds_; }

 private:
  friend class CallCanceller;

  const KillTarget target_;
  const int socket_;
  const int32_t readTimeoutSeconds_;
  // Written by the owner's thread: odd while a call is in progress, and the time limit of
  // that call (platform::MonotonicMs, 0 for none).
  std::atomic<uint64_t> calls_{0};
  std::atomic<int64_t> deadline_{0};
  // The canceller's, under its lock; the call it cancelled last is also read without it.
  uint64_t serial_ = 0;
  uint64_t seenCall_ = 0;
  int64_t seenSince_ = 0;
  std::atomic<uint64_t> cancelledCall_{0};
  CancelReason cancelled_ = CancelReason::kNone;
  bool cancelTold_ = false;  // a failure has named the last cancel
  int64_t cancelledAt_ = 0;
  bool killFailed_ = false;
  bool shut_ = false;
};

// Calls on this thread from now on give up at the deadline (platform::MonotonicMs, 0 for
// none); gives back the one bound before.
int64_t BindCallDeadline(int64_t deadlineMs);
bool CallDeadlinePassed();
// The page's time left for a call on this thread, in whole seconds rounded up (at least 1);
// 0 when no deadline is bound.
int32_t SecondsToDeadline();

// The socket read timeout for a connection whose calls are cancelled after readSeconds:
// long enough for the server's answer to the cancel to arrive first.
int32_t SocketReadTimeout(int32_t readSeconds);
