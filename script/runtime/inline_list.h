// The list with 16 inline slots behind the frame stack, the node lists and the
// module's string table: shallow lists never allocate.
#pragma once

#include <cstdint>
#include <new>
#include <utility>

#include "common/script_exception.h"

// 256 below 256 entries, otherwise the needed count plus a third of it.
inline int32_t GrownCapacity(int32_t need) { return need < 256 ? 256 : need + need / 3; }

template <class T>
class InlineList {
 public:
  static constexpr int32_t kInlineSlots = 16;

  InlineList() = default;
  InlineList(const InlineList&) = delete;
  InlineList& operator=(const InlineList&) = delete;
  ~InlineList() {
    if (data_ != inline_) delete[] data_;
  }

  int32_t GetCount() const { return count_; }
  int32_t GetCapacity() const { return capacity_; }
  T& operator[](int32_t i) { return data_[i]; }
  const T& operator[](int32_t i) const { return data_[i]; }
  T* begin() { return data_; }
  T* end() { return data_ + count_; }
  const T* begin() const { return data_; }
  const T* end() const { return data_ + count_; }
  T& Last() { return data_[count_ - 1]; }
  const T& Last() const { return data_[count_ - 1]; }

  // Makes room for at least need entries; the count is unchanged.
  void Grow(int32_t need) {
    if (need <= capacity_) return;
    int32_t capacity = GrownCapacity(need);
    T* fresh = new (std::nothrow) T[capacity];
    if (!fresh) ThrowError("内存溢出");
    for (int32_t i = 0; i < count_; ++i) fresh[i] = std::move(data_[i]);
    if (data_ != inline_) delete[] data_;
    data_ = fresh;
    capacity_ = capacity;
  }

  void Append(T value) {
    if (count_ == capacity_) [[unlikely]] GrowByOne();
    data_[count_++] = std::move(value);
  }

  // Out of line: the frame stack appends on every call and seldom grows.
  [[gnu::noinline]] void GrowByOne() { Grow(count_ + 1); }

  // Drops the last entry; the slot returns to its empty state.
  void RemoveLast() { data_[--count_] = T(); }
  // The same for entries that need no emptying (plain pointers).
  void DropLast() { --count_; }

 private:
  T* data_ = inline_;
  T inline_[kInlineSlots] = {};
  int32_t capacity_ = kInlineSlots;
  int32_t count_ = 0;
};

// The spelling the frame stack and the node lists use.
template <class T>
void GrowPointerArray(InlineList<T>& list, int32_t need) {
  list.Grow(need);
}

// A list of child nodes that the owning node deletes with itself; entries may be absent.
template <class Node>
class OwnedNodeList {
 public:
  OwnedNodeList() = default;
  OwnedNodeList(const OwnedNodeList&) = delete;
  OwnedNodeList& operator=(const OwnedNodeList&) = delete;
  ~OwnedNodeList() {
    for (Node* node : list_) delete node;
  }

  int32_t GetCount() const { return list_.GetCount(); }
  Node* operator[](int32_t i) const { return list_[i]; }
  Node* const* begin() const { return list_.begin(); }
  Node* const* end() const { return list_.end(); }

  // Takes ownership; the node is deleted here should the list fail to grow.
  void Append(Node* node) {
    try {
      list_.Append(node);
    } catch (...) {
      delete node;
      throw;
    }
  }

 private:
  InlineList<Node*> list_;
};
