// The server's limits and intervals, set in one place.
#pragma once

#include <cstdint>
#include <string>

struct HttpLimits {
  // A header section (request line and headers with the blank line) may not be larger.
  int32_t maxHeaderBytes = 64 * 1024;
  int32_t maxBodyBytes = 16 * 1024 * 1024;
  int32_t maxConnections = 10000;
  // Requests of one connection handed out and not yet answered; one more closes it.
  int32_t maxPendingPerConnection = 1000;
  uint32_t idleTimeoutMs = 120000;
  uint32_t idleSweepMs = 60000;
  // 0: two per processor the process may run on, and two more.
  int32_t workerCount = 0;
  // Dotted IPv4; empty for every local address.
  std::string listenAddress;
};
