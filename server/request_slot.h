// The request whose script page the calling worker thread runs, for the server's script
// objects; null on every other thread and between requests.
#pragma once

#include "common/contracts/vyhttp.h"

vyhttp_request* CurrentRequest();
// The current request of a server that has been started, else "internal error,no httpdata".
vyhttp_request& RequireRequest();

// Holds the request in the calling thread's slot for its own lifetime.
class RequestSlot {
 public:
  explicit RequestSlot(vyhttp_request* request);
  ~RequestSlot();
  RequestSlot(const RequestSlot&) = delete;
  RequestSlot& operator=(const RequestSlot&) = delete;
};
