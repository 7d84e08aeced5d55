// An array of counted object pointers that owns one reference per element.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

#include "common/counted.h"

// Both failure policies throw the same code, 101, one wrapped in xexception and one as a bare
// int32_t; SetSize calls them when a block cannot be had.
struct ThrowXException { [[noreturn]] static void OutOfMemory() { throw xexception(101); } };
struct ThrowBareInt { [[noreturn]] static void OutOfMemory() { throw int32_t(101); } };

template <class T, class OnFailure>
class objarray {
 public:
  objarray() = default;
  objarray(const objarray&) = delete;
  objarray& operator=(const objarray&) = delete;
  ~objarray() { Clear(); }

  int32_t GetCount() const { return count_; }
  uint32_t GetCapacity() const { return capacity_; }
  T* operator[](int32_t i) const { return data_[i]; }
  T** begin() const { return data_; }
  T** end() const { return data_ + count_; }

  // Growing leaves the new slots to the caller; shrinking releases what is cut off.
  void SetSize(int32_t n) {
    uint32_t wanted = static_cast<uint32_t>(n);
    if (wanted > capacity_) {
      // Grows by a third of the old capacity, at least 5/3=1 slot: from capacity 30, asking for 31
      // gives 31+10=41 slots, and from 0, asking for 1 gives 2.
      uint64_t grown = uint64_t(wanted) + std::max<uint32_t>(capacity_, 5) / 3;
      // Refuses any block whose byte size would pass 32 bits, so the capacity cast below cannot
      // truncate.
      if (grown * sizeof(T*) > UINT32_MAX) OnFailure::OutOfMemory();
      T** fresh = new (std::nothrow) T*[grown];
      if (!fresh) OnFailure::OutOfMemory();
      if (count_ > 0) std::memcpy(fresh, data_, sizeof(T*) * count_);
      // New slots start null, so a later shrink or Clear releases only what was stored.
      std::fill(fresh + count_, fresh + grown, nullptr);
      delete[] data_;
      data_ = fresh;
      capacity_ = static_cast<uint32_t>(grown);
    } else if (capacity_ != 0 && n < count_) {
      for (int32_t i = n; i < count_; ++i) {
        T* p = data_[i];
        data_[i] = nullptr;
        if (p) p->Release();
      }
    }
    count_ = n;
  }

  void Clear() {
    SetSize(0);
    delete[] data_;
    data_ = nullptr;
    capacity_ = 0;
  }

  void Append(T* p) {
    SetSize(count_ + 1);
    // Stores only after growing, and takes a reference of its own, so the caller keeps its
    // reference.
    data_[count_ - 1] = p;
    if (p) p->AddRef();
  }

  void RemoveAt(int32_t i) {
    if (i < 0 || i >= count_) return;
    T* p = data_[i];
    // The tail moves down and the count drops before the Release, so the array is already
    // consistent when the object ends.
    std::memmove(data_ + i, data_ + i + 1, sizeof(T*) * (count_ - i - 1));
    data_[count_ - 1] = nullptr;
    --count_;
    if (p) p->Release();
  }
  void RemoveFirst() { RemoveAt(0); }

  // Only the first matching element is removed, releasing that one reference.
  void Remove(T* p) {
    for (int32_t i = 0; i < count_; ++i) {
      if (data_[i] == p) {
        RemoveAt(i);
        return;
      }
    }
  }

 private:
  int32_t count_ = 0;
  uint32_t capacity_ = 0;
  T** data_ = nullptr;
};

template <class T>
using xobjarray = objarray<T, ThrowXException>;
template <class T>
using sobjarray = objarray<T, ThrowBareInt>;
