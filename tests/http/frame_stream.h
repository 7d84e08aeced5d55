// A byte stream framed as a connection frames it, fed in pieces: for tests that must frame
// alike however the bytes arrive.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "http/request_framing.h"

namespace http_test {

// The requests framed, then the refusal that ended the stream (0).
struct FramedStream {
  std::vector<std::string> requests;
  int32_t refusal = 0;
  bool operator==(const FramedStream&) const = default;
};

// Feeds the bytes in pieces of the sizes given in turn (the last one repeated), as the
// network thread frames what each receive brings.
inline FramedStream FrameStream(const char* data, size_t size, const std::vector<size_t>& pieces,
                                const HttpLimits& limits) {
  RequestFramer framer;
  FramedStream framed;
  std::string buffered;
  size_t at = 0;
  for (size_t piece = 0; at < size; ++piece) {
    const size_t n = std::min(pieces[std::min(piece, pieces.size() - 1)], size - at);
    buffered.append(data + at, n);
    at += n;
    for (;;) {
      FrameResult frame = framer.Next(buffered.data(), buffered.size(), limits);
      buffered.erase(0, frame.skip);
      if (frame.status == FrameStatus::kIncomplete) break;
      if (frame.status == FrameStatus::kRefused) {
        framed.refusal = frame.refusal;
        return framed;
      }
      framed.requests.push_back(buffered.substr(0, static_cast<size_t>(frame.length)));
      buffered.erase(0, static_cast<size_t>(frame.length));
      framer.Reset();
    }
  }
  return framed;
}

}  // namespace http_test
