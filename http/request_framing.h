// Cutting the received bytes of a connection into requests: the blank line ends the header
// section, and "Content-Length" (any case, any method) gives the body.
#pragma once

#include <cstddef>
#include <cstdint>

#include "http/http_limits.h"

enum class FrameStatus {
  kIncomplete,  // wait for more bytes
  kComplete,    // a request of the given length follows the skipped bytes
  kRefused,     // answer with the refusal status and close
};

struct FrameResult {
  FrameStatus status;
  // Empty lines before the request line, to be dropped whatever the status.
  size_t skip;
  int64_t length;
  // 400 malformed (a line not ended by CRLF among them), 413 body too large, 431 header
  // section too large, 501 Transfer-Encoding.
  int32_t refusal;
  // Of a complete request, the bytes after its header section.
  int64_t bodyLength = 0;
  // Of a complete request: the client ends the connection with it.
  bool closes = false;
};

class RequestFramer {
 public:
  // Looks at the unframed bytes; the search for the blank line goes on where the
  // previous call on the same bytes (less the skipped ones) stopped.
  FrameResult Next(const char* data, size_t size, const HttpLimits& limits);
  // After the framed request has been taken off the front.
  void Reset() {
    searched_ = 0;
    frameLength_ = -1;
    bodyLength_ = 0;
    closes_ = false;
  }
  // The whole request's length while its body is still arriving, else -1.
  int64_t AwaitedLength() const { return frameLength_; }

 private:
  size_t searched_ = 0;
  int64_t frameLength_ = -1;
  int64_t bodyLength_ = 0;
  bool closes_ = false;
};

struct HeaderSection {
  int64_t length;
  int32_t refusal;  // 0, or the status of FrameResult::refusal
  // "Connection: close", or HTTP/1.0 without "Connection: keep-alive".
  bool closes = false;
};

// What the framing needs of a header section (without its blank line). The body length is
// 0 without "Content-Length"; refused for "Transfer-Encoding" and for a malformed,
// conflicting or too large length.
HeaderSection ReadHeaderSection(const char* headers, size_t size, int64_t maxBody);
