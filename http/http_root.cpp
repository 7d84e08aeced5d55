#include "http/http_root.h"

#include "http/http_memory.h"

void CHttp::SetAllocator(HttpAllocFunction alloc, HttpReleaseFunction release) {
  SetHttpAllocator(alloc, release);
}

int32_t CHttp::Start(const char* text, int32_t port) {
  // Refused while running: a second network thread and pool must never run beside the first.
  if (core_.IsRunning()) return 1;
  HttpLimits limits = limits_;
  if (text != nullptr && *text != 0) limits.listenAddress = text;
  return core_.Start(port, limits) ? 0 : 1;
}

void CHttp::Stop() { core_.Stop(); }

CHttp* VyhttpRoot() {
  static CHttp root;
  return &root;
}
