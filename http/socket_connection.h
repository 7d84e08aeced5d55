// One client connection, owned by the network thread: the bytes not yet framed, the
// requests handed out in order, and the responses waiting to be sent.
#pragma once

#include <cstdint>
#include <deque>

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

  // A request handed out, in order; its response is sent once it and all before it are back.
  struct Slot {
    uint64_t jobId;
    CSocketRequest* finished;  // null while a worker has it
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
  bool watchingWrites = false;
  uint32_t lastActivity;
  std::deque<Slot> pending;
  // Bytes of the first pending response already sent.
  int64_t sentOfFirst = 0;
  uint64_t jobCounter = 0;
};
