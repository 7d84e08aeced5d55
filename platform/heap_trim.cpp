#include "platform/heap_trim.h"

#include <malloc.h>

namespace platform {

namespace {

// A block of this size or more is mapped on its own: large answers and bodies.
constexpr int kMappedFrom = 1024 * 1024;
// Free room above this at an arena's end goes back when a block is freed.
constexpr int kKeptAtEnd = 4 * 1024 * 1024;

}  // namespace

void KeepHeapSmall() {
  // Set explicitly, neither moves again.
  mallopt(M_MMAP_THRESHOLD, kMappedFrom);
  mallopt(M_TRIM_THRESHOLD, kKeptAtEnd);
}

void TrimHeap() { malloc_trim(0); }

}  // namespace platform
