#include "http/http_root.h"

#include "http/http_memory.h"

void CHttp::SetAllocator(HttpAllocFunction alloc, HttpReleaseFunction release) {
  SetHttpAllocator(alloc, release);
}

int32_t CHttp::Start(const char*, int32_t) { return 1; }

void CHttp::Stop() {}

CHttp* VyhttpRoot() {
  static CHttp root;
  return &root;
}
