// The list with 16 inline slots behind the frame stack and the module's string table,
// where shallow lists never allocate; and the node lists of a tree, kept small.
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
// Every call, block and function of a tree has one, so it weighs two words: one entry
// is kept in place of the pointer to the entries, more take a room of their own.
template <class Node>
class OwnedNodeList {
 public:
  OwnedNodeList() = default;
  OwnedNodeList(const OwnedNodeList&) = delete;
  OwnedNodeList& operator=(const OwnedNodeList&) = delete;
  ~OwnedNodeList() {
    for (Node* node : *this) delete node;
    if (Grown()) delete[] room_;
  }

  int32_t GetCount() const { return count_; }
  Node* operator[](int32_t i) const { return begin()[i]; }
  Node* const* begin() const { return Grown() ? room_ : &single_; }
  Node* const* end() const { return begin() + count_; }

  // Makes room for need entries at least, so that a list whose count is known takes
  // one room of that size.
  void Reserve(int32_t need) {
    if (need > capacity_) Regrow(need);
  }
  // Takes ownership; the node is deleted here should the list fail to grow.
  void Append(Node* node) {
    if (count_ == capacity_) [[unlikely]] {
      try {
        Regrow(2 * count_ + 1);
      } catch (...) {
        delete node;
        throw;
      }
    }
    (Grown() ? room_ : &single_)[count_++] = node;
  }

 private:
  bool Grown() const { return capacity_ > 1; }
  // Throws "内存溢出" when memory runs out.
  void Regrow(int32_t capacity) {
    Node** fresh = new (std::nothrow) Node*[capacity];
    if (!fresh) ThrowError("内存溢出");
    Node* const* from = begin();
    for (int32_t i = 0; i < count_; ++i) fresh[i] = from[i];
    if (Grown()) delete[] room_;
    room_ = fresh;
    capacity_ = capacity;
  }

  union {
    Node* single_ = nullptr;  // while capacity_ is 1
    Node** room_;
  };
  int32_t count_ = 0;
  int32_t capacity_ = 1;
};
