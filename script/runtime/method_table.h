// What a call or a member access on an instance finds for each name number, worked
// out once per class when its module is linked. Open addressing over the few names
// the class's levels have, so the access finds its target without walking the levels.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "common/always_inline.h"

class CMetaClass;
class CMetaFunction;

template <class Value>
class LinkedNameTable {
 public:
  struct Entry {
    int32_t name = -1;  // -1 marks a free slot
    int32_t depth = 0;  // the level of the chain that holds the target
    Value value{};
  };

  LinkedNameTable() = default;
  LinkedNameTable(const LinkedNameTable&) = delete;
  LinkedNameTable& operator=(const LinkedNameTable&) = delete;

  // Sized for count names before any is added; a table of none takes no room (most
  // classes have no private methods), one of one name two slots.
  void Reset(int32_t count) {
    if (count <= 0) {
      owned_.reset();
      slots_ = kNone;
      mask_ = 0;
      return;
    }
    uint32_t capacity = 2;
    while (capacity < static_cast<uint32_t>(count) * 2) capacity *= 2;
    owned_.reset(new Entry[capacity]);
    slots_ = owned_.get();
    mask_ = capacity - 1;
  }
  // The first entry for a name stays.
  void Add(int32_t name, int32_t depth, Value value) {
    for (uint32_t i = static_cast<uint32_t>(name) & mask_;; i = (i + 1) & mask_) {
      if (owned_[i].name == name) return;
      if (owned_[i].name < 0) {
        owned_[i] = Entry{name, depth, value};
        return;
      }
    }
  }
  // Every entry added, in no particular order.
  template <class Visit>
  void ForEach(Visit visit) const {
    if (!owned_) return;
    for (uint32_t i = 0; i <= mask_; ++i) {
      if (slots_[i].name >= 0) visit(slots_[i]);
    }
  }
  // The entry of a name number (0 or more), or null.
  const Entry* Find(int32_t name) const {
    for (uint32_t i = static_cast<uint32_t>(name) & mask_;; i = (i + 1) & mask_) {
      const Entry& entry = slots_[i];
      if (entry.name == name) return &entry;
      if (entry.name < 0) return nullptr;
    }
  }

 private:
  // The one free slot an empty table searches.
  static inline const Entry kNone[1] = {};

  std::unique_ptr<Entry[]> owned_;
  const Entry* slots_ = kNone;
  uint32_t mask_ = 0;
};

// What a call at level 0 finds: the method, the class of the level that has it (the
// call's frame class) and the class whose table this is, so that an entry kept by a
// call site tells for which instances it holds.
struct MethodTarget {
  const CMetaFunction* method = nullptr;
  const CMetaClass* level = nullptr;
  const CMetaClass* owner = nullptr;
};
// A call at level 0: the class's own public then private methods, then its parents'
// public ones, nearest first.
using MethodTable = LinkedNameTable<MethodTarget>;
// A member read or stored from level 0 on: the first level that has it and its place
// among that level's members, and the class whose table this is, so that an entry kept
// by an access site tells for which instances it holds. An instance of exactly that
// class keeps the member's record offset bytes into its block.
struct MemberTarget {
  int32_t place = 0;
  const CMetaClass* owner = nullptr;
  int32_t offset = 0;
};
using MemberTable = LinkedNameTable<MemberTarget>;

// What a free way of KeptEntries holds: an entry whose owner is no class's address, so
// that a way's test needs no look for a free way first.
namespace kept_entries {
inline const char noClass = 0;
template <class Entry>
Entry MakeVacant() {
  Entry entry;
  entry.value.owner = reinterpret_cast<const CMetaClass*>(&noClass);
  return entry;
}
template <class Entry>
inline const Entry vacant = MakeVacant<Entry>();
}  // namespace kept_entries

// The entries of class tables an access or call site last found, one for each of the few
// classes a site meets (a call through a base class sees each subclass in turn). Shared by
// every run on every thread: each way is one word, written and read whole, and its entry
// names the class it holds for. Ways fill in order and are never emptied; once all are
// taken, a new class replaces them in turn.
template <class Entry>
class KeptEntries {
 public:
  static constexpr int32_t kWays = 4;

  // The entry of the first way when it holds for instances of owner, else null. Most
  // sites meet one class: this is the test they make in line.
  VY_ALWAYS_INLINE const Entry* First(const CMetaClass* owner) const {
    const Entry* first = ways_[0].load(std::memory_order_relaxed);
    return first->value.owner == owner ? first : nullptr;
  }
  // The entry kept for instances of owner, or null.
  VY_ALWAYS_INLINE const Entry* Find(const CMetaClass* owner) const {
    if (const Entry* first = First(owner)) [[likely]] return first;
    return FindInOthers(owner);
  }
  void Keep(const Entry* entry) {
    for (std::atomic<const Entry*>& way : ways_) {
      const Entry* held = kVacant;
      if (way.compare_exchange_strong(held, entry, std::memory_order_relaxed)) return;
      if (held == entry) return;
    }
    const uint32_t next = next_.fetch_add(1, std::memory_order_relaxed) % kWays;
    ways_[next].store(entry, std::memory_order_relaxed);
  }

 private:
  static constexpr const Entry* kVacant = &kept_entries::vacant<Entry>;

  [[gnu::noinline]] const Entry* FindInOthers(const CMetaClass* owner) const {
    for (int32_t i = 1; i < kWays; ++i) {
      const Entry* entry = ways_[i].load(std::memory_order_relaxed);
      if (entry == kVacant) return nullptr;
      if (entry->value.owner == owner) return entry;
    }
    return nullptr;
  }

  std::atomic<const Entry*> ways_[kWays] = {kVacant, kVacant, kVacant, kVacant};
  std::atomic<uint32_t> next_{0};
};
