// Room for the nodes of one container, taken from blocks of its own: a container that
// grows and is freed whole pays one allocation per block instead of one per node, and
// a freed node is kept for the next one. The blocks go with the pool.
#pragma once

#include <cstddef>
#include <memory>
#include <new>

#include "common/page_memory.h"

class NodePool {
 public:
  NodePool() = default;
  NodePool(const NodePool&) = delete;
  NodePool& operator=(const NodePool&) = delete;
  ~NodePool();

  // Every request of one pool is of one size.
  void* Allocate(size_t size) {
    size = RoundedUp(size);
    if (free_) [[likely]] {
      Free* node = free_;
      free_ = node->next;
      return node;
    }
    if (left_ < size) [[unlikely]] NewBlock(size);
    void* node = cursor_;
    cursor_ += size;
    left_ -= size;
    return node;
  }
  void Deallocate(void* node) { free_ = new (node) Free{free_}; }

  static constexpr size_t RoundedUp(size_t size) {
    constexpr size_t align = alignof(std::max_align_t);
    return (size + align - 1) / align * align;
  }

 private:
  struct Free {
    Free* next;
  };
  struct Block {
    Block* next;
  };
  void NewBlock(size_t size);

  Free* free_ = nullptr;
  Block* blocks_ = nullptr;
  std::byte* cursor_ = nullptr;
  size_t left_ = 0;
  size_t nodesPerBlock_ = 8;
};

// A std allocator that takes single nodes from a pool and anything else from the heap.
template <class T>
class PoolAllocator {
 public:
  using value_type = T;

  explicit PoolAllocator(NodePool* pool) : pool_(pool) {}
  template <class U>
  PoolAllocator(const PoolAllocator<U>& other) : pool_(other.Pool()) {}  // NOLINT: rebinding converts

  // Asks the running page's bound: a native call may fill a map with many entries.
  T* allocate(size_t n) {
    static_assert(sizeof(T) >= sizeof(void*) && alignof(T) <= alignof(std::max_align_t));
    page_memory::CheckRoom(n * sizeof(T));
    if (n == 1) return static_cast<T*>(pool_->Allocate(sizeof(T)));
    return std::allocator<T>().allocate(n);
  }
  void deallocate(T* p, size_t n) {
    if (n == 1) return pool_->Deallocate(p);
    std::allocator<T>().deallocate(p, n);
  }
  NodePool* Pool() const { return pool_; }

  template <class U>
  bool operator==(const PoolAllocator<U>& other) const {
    return pool_ == other.Pool();
  }

 private:
  NodePool* pool_;
};
