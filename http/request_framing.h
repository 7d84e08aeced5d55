// Cutting the received bytes of a connection into requests: the blank line ends the header
// section, and "Content-Length" (any case, any method) gives the body.
#pragma once

#include <cstddef>
#include <cstdint>

#include "http/http_limits.h"

enum class FrameStatus {
  kIncomplete,  // wait for more bytes
  kComplete,    // a request of the given length starts the bytes
  kRefused,     // the connection must close: too large, or framing it could be read two ways
};

struct FrameResult {
  FrameStatus status;
  int64_t length;
};

class RequestFramer {
 public:
  // Looks at the unframed bytes; the search for the blank line goes on where the
  // previous call on the same bytes stopped.
  FrameResult Next(const char* data, size_t size, const HttpLimits& limits);
  // After the framed request has been taken off the front.
  void Reset() {
    searched_ = 0;
    frameLength_ = -1;
  }

 private:
  size_t searched_ = 0;
  int64_t frameLength_ = -1;
};

// The body length the header section announces: 0 without "Content-Length", -1 when it
// must be refused ("Transfer-Encoding", a malformed, conflicting or too large length).
int64_t BodyLength(const char* headers, size_t size, int64_t maxBody);
