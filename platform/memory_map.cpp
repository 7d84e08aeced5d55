/*
 * Hands out raw memory from anonymous mappings or from the heap. Two process-wide switches, set by
 * tests, make either source return null. The flags are relaxed atomics: they order no other
 * memory, they only make a change visible to other threads.
 */
#include "platform/memory_map.h"

#include <sys/mman.h>

#include <atomic>
#include <new>

namespace platform {
namespace {

std::atomic<bool> g_failHeap{false};
std::atomic<bool> g_failMappings{false};

}  // namespace

void* MapAnonymous(size_t size) {
  // A zero size returns null without calling mmap, which rejects a zero length.
  if (size == 0 || g_failMappings.load(std::memory_order_relaxed)) return nullptr;
  void* data = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return data == MAP_FAILED ? nullptr : data;
}

void UnmapAnonymous(void* data, size_t size) {
  if (data != nullptr) munmap(data, size);
}

char* AllocateBytes(size_t size) {
  if (g_failHeap.load(std::memory_order_relaxed)) return nullptr;
  // The nothrow form returns null instead of throwing when the heap is exhausted.
  return new (std::nothrow) char[size];
}

void FreeBytes(char* data) { delete[] data; }

namespace testing {

void FailHeapAllocations(bool fail) { g_failHeap.store(fail, std::memory_order_relaxed); }
void FailMappings(bool fail) { g_failMappings.store(fail, std::memory_order_relaxed); }

}  // namespace testing
}  // namespace platform
