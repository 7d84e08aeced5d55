// What tests read of the server's inner state; the classes name this struct their friend.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "http/http_root.h"
#include "http/socket_buffer.h"

struct HttpTestAccess {
  static bool IsRunning(const CHttp& http) { return http.core_.IsRunning(); }
  static size_t WorkerCount(const CHttp& http) { return http.core_.workers_.size(); }
  // The connections each network thread owns, in thread order.
  static std::vector<int32_t> ConnectionsPerThread(const CHttp& http) {
    std::vector<int32_t> counts;
    for (const auto& loop : http.core_.loops_) counts.push_back(loop->ConnectionCount());
    return counts;
  }
  // Requests queued at or running in the workers.
  static int32_t PendingJobs(const CHttp& http) {
    int32_t pending = 0;
    for (const auto& worker : http.core_.workers_) pending += worker->GetPending();
    return pending;
  }
  static int32_t Capacity(const CSocketBuffer& buffer) { return buffer.capacity_; }
};
