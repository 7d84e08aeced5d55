// The heap counter every program of the system carries (never a shared library: only a
// program's definitions stand in front of the C library's for the whole process). It
// charges each block a thread takes or frees to the meter bound on that thread; while
// none is bound it costs one thread-pointer load a call. Normal builds stand in front of
// the C library's allocator; sanitizer builds, whose runtimes own the heap, listen through
// their allocation hooks instead.
#include <malloc.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>

#include "platform/allocation_meter.h"

namespace {

using platform::AllocationMeter;

thread_local AllocationMeter* t_meter = nullptr;

// Marks the meter and stops the bound code at its next call or loop turn; again at each
// block taken while it stays past the limit, since the code may have opened its gate.
[[gnu::cold, gnu::noinline]] void Passed(AllocationMeter* meter) {
  meter->exceeded = true;
  if (meter->stops && !meter->stopCounted) {
    meter->stopCounted = true;
    meter->stops->fetch_add(1, std::memory_order_relaxed);
  }
  if (meter->gate) meter->gate->store(0, std::memory_order_relaxed);
}

inline void Take(AllocationMeter* meter, int64_t bytes) {
  meter->used += bytes;
  if (meter->used > meter->limit) [[unlikely]] Passed(meter);
}

inline void Give(AllocationMeter* meter, int64_t bytes) { meter->used -= bytes; }

}  // namespace

extern "C" __attribute__((visibility("default"), used)) AllocationMeter* vy_bind_allocation_meter(
    AllocationMeter* meter) {
  AllocationMeter* previous = t_meter;
  t_meter = meter;
  return previous;
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)

// The sanitizer runtimes' hook interface (GCC ships no header for it).
extern "C" {
int __sanitizer_install_malloc_and_free_hooks(void (*taken)(const volatile void*, size_t),
                                              void (*freed)(const volatile void*));
size_t __sanitizer_get_allocated_size(const volatile void* block);
}

namespace {

void OnTaken(const volatile void* block, size_t bytes) {
  if (AllocationMeter* meter = t_meter) {
    if (block) Take(meter, static_cast<int64_t>(bytes));
  }
}

// Called before the block is freed, while its size can still be read.
void OnFreed(const volatile void* block) {
  if (AllocationMeter* meter = t_meter) {
    if (block) Give(meter, static_cast<int64_t>(__sanitizer_get_allocated_size(block)));
  }
}

[[gnu::constructor]] void ListenToTheHeap() { __sanitizer_install_malloc_and_free_hooks(OnTaken, OnFreed); }

}  // namespace

#else

extern "C" {
void* __libc_malloc(size_t bytes) noexcept;
void* __libc_calloc(size_t count, size_t bytes) noexcept;
void* __libc_realloc(void* block, size_t bytes) noexcept;
void* __libc_memalign(size_t alignment, size_t bytes) noexcept;
void* __libc_valloc(size_t bytes) noexcept;
void* __libc_pvalloc(size_t bytes) noexcept;
void __libc_free(void* block) noexcept;
}

namespace {

// A block's whole room in the heap: what it can hold and the size word before it.
inline int64_t BlockBytes(void* block) { return static_cast<int64_t>(malloc_usable_size(block) + sizeof(size_t)); }

inline void* Taken(AllocationMeter* meter, void* block) {
  if (block) Take(meter, BlockBytes(block));
  return block;
}

// The paths of a thread with a meter, out of line so that the others stay a plain jump.
[[gnu::noinline]] void* CountedMalloc(size_t bytes) noexcept { return Taken(t_meter, __libc_malloc(bytes)); }

[[gnu::noinline]] void CountedFree(void* block) noexcept {
  if (block) Give(t_meter, BlockBytes(block));
  __libc_free(block);
}

[[gnu::noinline]] void* CountedCalloc(size_t count, size_t bytes) noexcept {
  return Taken(t_meter, __libc_calloc(count, bytes));
}

[[gnu::noinline]] void* CountedRealloc(void* block, size_t bytes) noexcept {
  AllocationMeter* meter = t_meter;
  const int64_t before = block ? BlockBytes(block) : 0;
  void* moved = __libc_realloc(block, bytes);
  // A null with a size of 0 freed the block; with any other size it kept it.
  if (moved || bytes == 0) Give(meter, before);
  return Taken(meter, moved);
}

inline void* Counted(void* block) {
  if (AllocationMeter* meter = t_meter) [[unlikely]] return Taken(meter, block);
  return block;
}

}  // namespace

#define VY_HEAP_ENTRY extern "C" __attribute__((visibility("default"), used))

VY_HEAP_ENTRY void* malloc(size_t bytes) noexcept {
  if (t_meter) [[unlikely]] return CountedMalloc(bytes);
  return __libc_malloc(bytes);
}

VY_HEAP_ENTRY void free(void* block) noexcept {
  if (t_meter) [[unlikely]] return CountedFree(block);
  __libc_free(block);
}

VY_HEAP_ENTRY void* calloc(size_t count, size_t bytes) noexcept {
  if (t_meter) [[unlikely]] return CountedCalloc(count, bytes);
  return __libc_calloc(count, bytes);
}

VY_HEAP_ENTRY void* realloc(void* block, size_t bytes) noexcept {
  if (t_meter) [[unlikely]] return CountedRealloc(block, bytes);
  return __libc_realloc(block, bytes);
}

VY_HEAP_ENTRY void* reallocarray(void* block, size_t count, size_t bytes) noexcept {
  size_t total;
  if (__builtin_mul_overflow(count, bytes, &total)) {
    errno = ENOMEM;
    return nullptr;
  }
  return realloc(block, total);
}

VY_HEAP_ENTRY void* memalign(size_t alignment, size_t bytes) noexcept {
  return Counted(__libc_memalign(alignment, bytes));
}

VY_HEAP_ENTRY void* aligned_alloc(size_t alignment, size_t bytes) noexcept { return memalign(alignment, bytes); }

VY_HEAP_ENTRY int posix_memalign(void** out, size_t alignment, size_t bytes) noexcept {
  if (alignment == 0 || alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0) return EINVAL;
  void* block = memalign(alignment, bytes);
  if (!block) return ENOMEM;
  *out = block;
  return 0;
}

VY_HEAP_ENTRY void* valloc(size_t bytes) noexcept { return Counted(__libc_valloc(bytes)); }

VY_HEAP_ENTRY void* pvalloc(size_t bytes) noexcept { return Counted(__libc_pvalloc(bytes)); }

#endif
