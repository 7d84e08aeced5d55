// The blocks of requests and buffers come from the host's allocator when it installed
// one, else from the heap.
#pragma once

#include <cstddef>

#include "common/contracts/vyhttp.h"

void SetHttpAllocator(HttpAllocFunction alloc, HttpReleaseFunction release);

// One block, freed with its holder to the allocator it came from.
class HttpBlock {
 public:
  HttpBlock() = default;
  ~HttpBlock() { Reset(); }
  HttpBlock(const HttpBlock&) = delete;
  HttpBlock& operator=(const HttpBlock&) = delete;
  HttpBlock(HttpBlock&& other) noexcept : data_(other.data_), size_(other.size_), release_(other.release_) {
    other.data_ = nullptr;
    other.size_ = 0;
  }
  HttpBlock& operator=(HttpBlock&& other) noexcept;

  // A new block of n bytes (at least 1) in place of the old; false when memory runs out.
  bool Allocate(size_t n);
  // n bytes (at least 1) holding the first keep bytes of the old block; false, with the old
  // block kept, when memory runs out. A large heap block grows in place or is moved by
  // the system (mremap) rather than copied beside itself.
  bool Resize(size_t n, size_t keep);
  // The bytes and a terminating zero, in the block held when they fit it, else in a new one.
  bool CopyText(const char* text, size_t length);
  void Reset();
  char* get() const { return data_; }
  bool empty() const { return data_ == nullptr; }

 private:
  char* data_ = nullptr;
  size_t size_ = 0;
  HttpReleaseFunction release_ = nullptr;  // null: the heap's
};
