// The nodes of a name map by name number (CMetaModule::NameId), so a run finds a
// function or method without comparing texts. Sized by the map, not by the module's
// table of names, so a page of many classes builds its indexes in linear time. One
// module runs on several threads, so the first look-up builds the index under a lock
// that all indexes share (each is built once, and a page has thousands of them);
// changing the map marks it stale, which happens only while a module is being built.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "script/runtime/method_table.h"

// The lock that every index is built under.
std::mutex& NameIndexLock();

template <class Node>
class NameIndex {
 public:
  NameIndex() = default;
  NameIndex(const NameIndex&) = delete;
  NameIndex& operator=(const NameIndex&) = delete;

  void MarkStale() { built_.store(false); }

  // The node of map whose key has that number in module, or null. A number below 0
  // (an empty name the table lacks) is the caller's to look up by text.
  template <class Map, class Module>
  const Node* Find(int32_t name, const Map& map, const Module& module) const {
    if (!built_.load(std::memory_order_acquire)) Build(map, module);
    if (name < 0) return nullptr;
    const auto* entry = byName_.Find(name);
    return entry ? entry->value : nullptr;
  }

 private:
  template <class Map, class Module>
  void Build(const Map& map, const Module& module) const {
    std::lock_guard<std::mutex> hold(NameIndexLock());
    if (built_.load(std::memory_order_relaxed)) return;
    byName_.Reset(static_cast<int32_t>(map.size()));
    for (const auto& [key, node] : map) {
      // A key the table lacks is a name no node can give.
      const int32_t name = module.FindNameId(key.c_str());
      if (name >= 0) byName_.Add(name, 0, node.get());
    }
    built_.store(true, std::memory_order_release);
  }

  mutable std::atomic<bool> built_{false};
  mutable LinkedNameTable<const Node*> byName_;
};
