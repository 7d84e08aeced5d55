// The method a call on an instance finds for each name number, worked out once per
// class when its module is linked: the class's own public then private methods, then
// its parents' public ones, nearest first. Open addressing over the few names that
// have a method, so a call finds its method without walking the class levels.
#pragma once

#include <cstdint>
#include <vector>

class CMetaFunction;

class MethodTable {
 public:
  struct Entry {
    int32_t name = -1;  // -1 marks a free slot
    int32_t depth = 0;  // the level of the chain that holds the method
    const CMetaFunction* method = nullptr;
  };

  // Sized for count names before any is added.
  void Reset(int32_t count) {
    uint32_t capacity = 4;
    while (capacity < static_cast<uint32_t>(count) * 2) capacity *= 2;
    slots_.assign(capacity, Entry{});
    mask_ = capacity - 1;
  }
  // The first entry for a name stays.
  void Add(int32_t name, int32_t depth, const CMetaFunction* method) {
    for (uint32_t i = static_cast<uint32_t>(name) & mask_;; i = (i + 1) & mask_) {
      if (slots_[i].name == name) return;
      if (slots_[i].name < 0) {
        slots_[i] = Entry{name, depth, method};
        return;
      }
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
  std::vector<Entry> slots_;
  uint32_t mask_ = 0;
};
