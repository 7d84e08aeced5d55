/*
 * Stores the current request in a thread-local pointer that RequestSlot sets when it is built and
 * clears when it goes. RequireRequest also fails while Settings() is null.
 */
#include "server/request_slot.h"

#include "common/script_exception.h"
#include "server/server_state.h"

namespace {

thread_local vyhttp_request* t_request = nullptr;

}  // namespace

vyhttp_request* CurrentRequest() { return t_request; }

vyhttp_request& RequireRequest() {
  if (t_request == nullptr || Settings() == nullptr) ThrowError("internal error,no httpdata");
  return *t_request;
}

RequestSlot::RequestSlot(vyhttp_request* request) { t_request = request; }

RequestSlot::~RequestSlot() { t_request = nullptr; }
