/*
 * Keeps the host's allocator pair in two atomics and gives HttpBlock its moves, allocation,
 * growth, text copy and release. Each block records the release function it was allocated with, so
 * Reset returns it to that allocator even if the pair is replaced later; a null release means the
 * heap.
 */
#include "http/http_memory.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>

namespace {

// Written only before the server starts, read by every thread after.
std::atomic<HttpAllocFunction> g_alloc{nullptr};
std::atomic<HttpReleaseFunction> g_release{nullptr};

}  // namespace

void SetHttpAllocator(HttpAllocFunction alloc, HttpReleaseFunction release) {
  // Blocks must go back to the allocator they came from, so the pair is taken whole.
  if (alloc == nullptr || release == nullptr) alloc = nullptr, release = nullptr;
  g_alloc.store(alloc);
  g_release.store(release);
}

HttpBlock& HttpBlock::operator=(HttpBlock&& other) noexcept {
  if (this != &other) {
    Reset();
    data_ = other.data_;
    size_ = other.size_;
    release_ = other.release_;
    other.data_ = nullptr;
    other.size_ = 0;
  }
  return *this;
}

bool HttpBlock::Allocate(size_t n) {
  Reset();
  // A request of zero bytes becomes one, so a successful allocation yields a non-null block.
  if (n == 0) n = 1;
  HttpAllocFunction alloc = g_alloc.load(std::memory_order_relaxed);
  if (alloc != nullptr) {
    release_ = g_release.load(std::memory_order_relaxed);
    data_ = static_cast<char*>(alloc(n));
  } else {
    release_ = nullptr;
    data_ = static_cast<char*>(std::malloc(n));
  }
  size_ = data_ != nullptr ? n : 0;
  return data_ != nullptr;
}

bool HttpBlock::Resize(size_t n, size_t keep) {
  if (n == 0) n = 1;
  // Heap blocks grow with realloc, which keeps the contents itself, so keep is not used here; a
  // failure leaves the old block intact.
  if (data_ != nullptr && release_ == nullptr) {
    auto* grown = static_cast<char*>(std::realloc(data_, n));
    if (grown == nullptr) return false;
    data_ = grown;
    size_ = n;
    return true;
  }
  HttpBlock grown;
  if (!grown.Allocate(n)) return false;
  // At most n bytes are copied: shrinking to n = 10 with keep = 16 copies 10.
  if (keep > 0) std::memcpy(grown.data_, data_, std::min(keep, n));
  *this = std::move(grown);
  return true;
}

bool HttpBlock::CopyText(const char* text, size_t length) {
  // The text and its zero byte must fit, so length 5 needs a size of 6 or more, else a new block.
  if (length >= size_ && !Allocate(length + 1)) return false;
  if (length > 0) std::memcpy(data_, text, length);
  data_[length] = 0;
  return true;
}

void HttpBlock::Reset() {
  if (data_ == nullptr) return;
  if (release_ != nullptr) {
    release_(data_);
  } else {
    std::free(data_);
  }
  data_ = nullptr;
  size_ = 0;
}
