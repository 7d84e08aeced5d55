#include "server/request_slot.h"

namespace {

thread_local vyhttp_request* t_request = nullptr;

}  // namespace

vyhttp_request* CurrentRequest() { return t_request; }

RequestSlot::RequestSlot(vyhttp_request* request) { t_request = request; }

RequestSlot::~RequestSlot() { t_request = nullptr; }
