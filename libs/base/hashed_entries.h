// The entries of an ordered container found again by a hash of their keys, so that a
// lookup costs one probe instead of a walk down the tree by text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "common/always_inline.h"
#include "common/page_memory.h"

// Open addressing with linear probing, at most half full; an entry is kept by its
// address, which a node-based container never moves. The hash of a slot is kept beside
// it, so a probe compares keys only where the whole hash matched.
template <class Entry>
class HashedEntries {
 public:
  HashedEntries() = default;
  HashedEntries(const HashedEntries&) = delete;
  HashedEntries& operator=(const HashedEntries&) = delete;

  // The entry of that hash that `is` says is the one, or null.
  template <class Is>
  VY_ALWAYS_INLINE Entry* Find(uint64_t hash, Is&& is) const {
    if (!slots_) return nullptr;
    for (size_t i = hash >> shift_;; i = (i + 1) & Mask()) {
      const Slot& slot = slots_[i];
      if (!slot.entry) return nullptr;
      if (slot.hash == hash && is(*slot.entry)) return slot.entry;
    }
  }

  // Room for one more entry, made before the container takes it, so that adding the
  // entry here cannot fail after (throws std::bad_alloc with nothing changed).
  void ReserveOneMore() {
    if ((count_ + 1) * 2 > Capacity()) Grow();
  }
  // After ReserveOneMore; the entry is not in yet.
  void Add(uint64_t hash, Entry* entry) {
    Place(slots_.get(), hash, entry);
    ++count_;
  }

  // Takes the entry out, moving later slots of its run back so that no probe stops short.
  void Remove(uint64_t hash, const Entry* entry) {
    if (!slots_) return;
    size_t hole = hash >> shift_;
    while (slots_[hole].entry != entry) {
      if (!slots_[hole].entry) return;
      hole = (hole + 1) & Mask();
    }
    for (size_t i = (hole + 1) & Mask(); slots_[i].entry; i = (i + 1) & Mask()) {
      const size_t home = slots_[i].hash >> shift_;
      // The slot stays when its home lies cyclically after the hole, up to it.
      if (((i - home) & Mask()) < ((i - hole) & Mask())) continue;
      slots_[hole] = slots_[i];
      hole = i;
    }
    slots_[hole] = Slot{};
    --count_;
  }

  void Clear() {
    slots_.reset();
    count_ = 0;
    shift_ = 64;
  }

 private:
  struct Slot {
    uint64_t hash = 0;
    Entry* entry = nullptr;
  };
  static constexpr int kFirstBits = 3;

  size_t Capacity() const { return slots_ ? size_t{1} << (64 - shift_) : 0; }
  size_t Mask() const { return Capacity() - 1; }

  // The slot goes where its top hash bits point, or after them in the first free one.
  void Place(Slot* slots, uint64_t hash, Entry* entry) const {
    size_t i = hash >> shift_;
    while (slots[i].entry) i = (i + 1) & Mask();
    slots[i] = Slot{hash, entry};
  }

  void Grow() {
    const int bits = slots_ ? 64 - shift_ + 1 : kFirstBits;
    const size_t oldCapacity = Capacity();
    page_memory::CheckRoom(sizeof(Slot) << bits);
    std::unique_ptr<Slot[]> old(new Slot[size_t{1} << bits]);
    old.swap(slots_);
    shift_ = 64 - bits;
    for (size_t i = 0; i < oldCapacity; ++i) {
      if (old[i].entry) Place(slots_.get(), old[i].hash, old[i].entry);
    }
  }

  std::unique_ptr<Slot[]> slots_;
  size_t count_ = 0;
  int shift_ = 64;
};
