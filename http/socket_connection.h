// One client connection, owned by the network thread: the bytes not yet framed, the
// requests handed out in order, and the responses waiting to be sent.
#pragma once

#include <cstdint>
#include <deque>

#include "http/byte_budget.h"
#include "http/request_framing.h"
#include "http/socket_buffer.h"
#include "http/socket_request.h"

class CSocketConnection {
 public:
  CSocketConnection(uint64_t id, int socket, const char* address, int32_t port, uint32_t now);
  virtual ~CSocketConnection();
  CSocketConnection(const CSocketConnection&) = delete;
  CSocketConnection& operator=(const CSocketConnection&) = delete;

  // Shuts the socket down, closes it and deletes every request still held.
  virtual void Close();

  // A request framed, in order; its response is sent once it and all before it are back.
  // Waiting slots all follow the others: requests are handed out in order.
  enum class State { kWaiting, kRunning, kFinished };
  struct Slot {
    uint64_t jobId;
    State state;
    CSocketRequest* request;  // owned; null while a worker has it
  };

  uint64_t id;
  int socket;
  char address[40];
  int32_t port;
  CSocketBuffer received;
  RequestFramer framer;
  bool closing = false;
  // The client sent its end: the answers still owed go out, then the connection closes.
  bool peerDone = false;
  // Its end was seen while the connection was not read; it is no longer watched for.
  bool peerShut = false;
  bool watchingWrites = false;
  uint32_t lastActivity;
  std::deque<Slot> pending;
  int32_t running = 0;
  // The last slots of pending, not yet handed to a worker.
  size_t waiting = 0;
  // Bytes of the first pending response already sent.
  int64_t sentOfFirst = 0;
  // Finished responses in pending, less what of them was sent.
  int64_t unsentBytes = 0;
  int64_t largestResponse = 0;
  uint64_t jobCounter = 0;
  // The received bytes' share of the server's request budget.
  BudgetShare receivedShare;
  // The unsent and running answers' share of the server's response budget.
  BudgetShare responseShare;
  // EPOLLIN is watched.
  bool reading = true;
  // A refusal's answer is queued, or the client's last request framed: nothing more is
  // framed, and what comes is dropped.
  bool answeringLast = false;
  // Framing stopped at the limit of outstanding requests: the bytes after wait in received,
  // and the connection is not read, until half of its answers are sent.
  bool framingHeld = false;
  // The last answer went out and the sending side is shut: draining until the client
  // closes or the linger time runs out.
  bool lingering = false;
  uint32_t lingerSince = 0;
  // The network thread's turn in which this connection was last served.
  uint64_t lastTurn = 0;
  // Requests answered on the network thread in the pass quickPass, which ends when too many
  // were: the rest wait for the next pass, and reading with them.
  uint64_t quickPass = 0;
  int32_t quickAnswers = 0;
  bool heldOver = false;
};
