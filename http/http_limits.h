// The server's limits and intervals, set in one place.
#pragma once

#include <cstdint>
#include <string>

struct HttpLimits {
  // A header section (request line and headers with the blank line) may not be larger.
  int32_t maxHeaderBytes = 64 * 1024;
  int32_t maxBodyBytes = 16 * 1024 * 1024;
  int32_t maxConnections = 10000;
  // Requests of one connection framed and not yet answered. At the limit, what the client
  // sent after them waits unframed and the connection is not read until half are answered.
  int32_t maxPendingPerConnection = 1000;
  // Requests of one connection running in workers at once; the rest wait their turn.
  int32_t maxRunningPerConnection = 8;
  // Request bytes held by the whole server: received, framed, or being answered. Past
  // it, connections in the middle of a body are not read until it frees.
  int64_t requestBudgetBytes = 256LL * 1024 * 1024;
  // Finished responses of one connection not yet sent. Past it, the connection is not
  // read and its further requests wait undispatched until the client reads.
  int64_t responseBudgetBytes = 8LL * 1024 * 1024;
  // Response bytes held by the whole server: finished and not yet sent, and the answers of
  // requests still running, each counted as its connection's largest answer so far. Past
  // it, a connection holding any of them starts no further request; one holding none (its
  // client reads) still starts one at a time.
  int64_t serverResponseBudgetBytes = 256LL * 1024 * 1024;
  // After a refusal's answer, how long the connection drains what the client still sends
  // before it closes (closing at once could reset the answer away).
  uint32_t closeLingerMs = 2000;
  // At stop, after the listener closes: how long the requests the workers already took may
  // take to finish and have their answers sent before every connection closes anyway.
  uint32_t stopWaitMs = 30000;
  // At stop, before that wait: how long a kept-alive connection with nothing running stays
  // open after its last activity for one more request, which runs and is answered with
  // "Connection: close". A proxy that reuses idle connections for less time closes them
  // itself, so none is closed under a request it is sending. 0 closes them at once.
  uint32_t stopIdleMs = 0;
  uint32_t idleTimeoutMs = 120000;
  uint32_t idleSweepMs = 60000;
  // 0: two per processor the process may run on, and two more.
  int32_t workerCount = 0;
  // Threads that own the connections, each its share; 0: one per processor the process
  // may run on.
  int32_t networkThreadCount = 0;
  // Dotted IPv4; empty for every local address.
  std::string listenAddress;
};
