// Requests of one network thread kept with their blocks after their answers went out, so
// that the next requests of the thread are made without allocating.
#pragma once

#include <cstddef>
#include <vector>

#include "http/socket_request.h"

class RequestPool {
 public:
  RequestPool() = default;
  ~RequestPool();
  RequestPool(const RequestPool&) = delete;
  RequestPool& operator=(const RequestPool&) = delete;

  // A request in a new request's state.
  CSocketRequest* Take();
  // The request is done with: kept for reuse, or deleted when enough are kept.
  void Give(CSocketRequest* request);

 private:
  // A request is mostly taken again within the pass that gave it back, so few are kept;
  // each holds its small blocks while it waits.
  static constexpr size_t kKept = 64;

  std::vector<CSocketRequest*> spare_;
};
