/*
 * Hands out spare requests last in, first out, making a new one when none is spare, and takes
 * finished ones back, deleting them when the pool is full or Recycle fails.
 */
#include "http/request_pool.h"

RequestPool::~RequestPool() {
  for (CSocketRequest* request : spare_) delete request;
}

CSocketRequest* RequestPool::Take() {
  if (spare_.empty()) return new CSocketRequest;
  CSocketRequest* request = spare_.back();
  spare_.pop_back();
  return request;
}

void RequestPool::Give(CSocketRequest* request) {
  if (request == nullptr) return;
  if (spare_.size() >= kKept || !request->Recycle()) {
    delete request;
    return;
  }
  spare_.push_back(request);
}
