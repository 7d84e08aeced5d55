// Records of several types made one at a time that keep their addresses until the arena
// goes: chunks that grow by doubling, so a small module holds little and a large one
// wastes nothing per record (a deque of records near 200 bytes fits two to a 512-byte
// node). Only records that need no destructor live here.
#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <new>
#include <type_traits>
#include <vector>

class StableArena {
 public:
  StableArena() = default;
  StableArena(const StableArena&) = delete;
  StableArena& operator=(const StableArena&) = delete;

  // A default-made record of type T.
  template <class T, class... Args>
  T& Make(Args&&... args) {
    static_assert(std::is_trivially_destructible_v<T>, "the arena runs no destructors");
    static_assert(alignof(T) <= kAlign);
    return *new (Take(sizeof(T))) T(std::forward<Args>(args)...);
  }

  // Room for count records of T, default-made.
  template <class T>
  T* MakeArray(size_t count) {
    static_assert(std::is_trivially_destructible_v<T>, "the arena runs no destructors");
    static_assert(alignof(T) <= kAlign);
    if (count == 0) return nullptr;
    T* first = static_cast<T*>(Take(sizeof(T) * count));
    for (size_t i = 0; i < count; ++i) new (first + i) T();
    return first;
  }

 private:
  static constexpr size_t kAlign = alignof(void*);
  static constexpr size_t kFirst = 4096;
  static constexpr size_t kLargest = 1 << 20;

  void* Take(size_t size) {
    size = (size + kAlign - 1) & ~(kAlign - 1);
    if (size > capacity_ - used_) Grow(size);
    void* at = chunks_.back().get() + used_;
    used_ += size;
    return at;
  }

  void Grow(size_t size) {
    size_t next = capacity_ ? std::min(capacity_ * 2, kLargest) : kFirst;
    if (next < size) next = size;
    chunks_.emplace_back(new std::byte[next]);
    capacity_ = next;
    used_ = 0;
  }

  std::vector<std::unique_ptr<std::byte[]>> chunks_;
  size_t used_ = 0;
  size_t capacity_ = 0;
};
