// The shelf of instance blocks: each block on it notes its size in its first bytes, so a
// class planned afresh with another size frees the rooms of the old one.
#include "script/runtime/block_shelf.h"

#include <new>
#include <thread>

BlockShelf::~BlockShelf() {
  ::operator delete(spare_.load(std::memory_order_relaxed));
  for (int32_t i = 0; i < count_; ++i) ::operator delete(blocks_[i]);
  delete[] blocks_;
}

void BlockShelf::Lock() {
  while (busy_.exchange(true, std::memory_order_acquire)) {
    while (busy_.load(std::memory_order_relaxed)) std::this_thread::yield();
  }
}

void* BlockShelf::TakeFromRoom(void* spare, size_t size) {
  ::operator delete(spare);
  Lock();
  void* block = count_ > 0 ? blocks_[--count_] : nullptr;
  Unlock();
  if (!block || *static_cast<size_t*>(block) == size) return block;
  ::operator delete(block);
  return nullptr;
}

void BlockShelf::GiveToRoom(void* block) {
  Lock();
  // Most classes never have two instances given back at once: their room is made the first time.
  if (!blocks_) blocks_ = new (std::nothrow) void*[kRoom];
  const bool kept = blocks_ && count_ < kRoom;
  if (kept) blocks_[count_++] = block;
  Unlock();
  if (!kept) ::operator delete(block);
}
