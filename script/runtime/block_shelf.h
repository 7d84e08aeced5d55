// Rooms of instance blocks given back, kept for the next instances of one class made on
// any thread, so that a page that makes and drops instances in runs (a list of fifty
// let go at once, then built again) seldom reaches the allocator.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <new>

class BlockShelf {
 public:
  BlockShelf() = default;
  BlockShelf(const BlockShelf&) = delete;
  BlockShelf& operator=(const BlockShelf&) = delete;
  ~BlockShelf();

  // A block of size bytes given back earlier, or null.
  void* Take(size_t size) {
    // One spare taken without the lock: the common make-and-drop pair stays cheap.
    void* block = spare_.exchange(nullptr, std::memory_order_acquire);
    if (block && *static_cast<size_t*>(block) == size) return block;
    return TakeFromRoom(block, size);
  }
  // Keeps the room of a block of size bytes, or frees it when the shelf is full. The block
  // given last is the spare, so it is the first taken.
  void Give(void* block, size_t size) {
    *static_cast<size_t*>(block) = size;
    if (size > kLargest) return ::operator delete(block);
    if (void* older = spare_.exchange(block, std::memory_order_acq_rel)) GiveToRoom(older);
  }

 private:
  static constexpr int32_t kRoom = 64;
  // Larger blocks are few, and their allocation costs little beside filling them.
  static constexpr size_t kLargest = 4096;
  // Frees a spare of another size, then takes from the room.
  void* TakeFromRoom(void* spare, size_t size);
  void GiveToRoom(void* block);
  // Held only to push or pop one pointer.
  void Lock();
  void Unlock() { busy_.store(false, std::memory_order_release); }

  std::atomic<void*> spare_{nullptr};
  std::atomic<bool> busy_{false};
  int32_t count_ = 0;
  void** blocks_ = nullptr;  // kRoom entries once made
};
