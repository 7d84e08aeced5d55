// Counted bases of component objects, the holders that keep one reference, and
// the out-of-memory exception of the memory blocks and pointer arrays.
#pragma once

#include <atomic>
#include <cstdint>

#include "common/visibility.h"

// Thrown by value when memory runs out; only catch-all handlers catch it.
class VY_SHARED xexception {
 public:
  explicit xexception(int32_t c = 101) : code(c) {}
  int32_t code;
};

// A component object counted by its holders; new objects start at count 0.
class sobject_base {
 public:
  virtual ~sobject_base() = default;
  virtual void Release() {
    if (count_.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
  }
  virtual int32_t AddRef() { return count_.fetch_add(1, std::memory_order_relaxed) + 1; }
  int32_t RefCount() const { return count_.load(std::memory_order_relaxed); }

 protected:
  sobject_base() = default;
  sobject_base(const sobject_base&) : count_(0) {}
  sobject_base& operator=(const sobject_base&) { return *this; }

 private:
  std::atomic<int32_t> count_{0};
};
using xobject_base = sobject_base;

// Keeps one counted reference to a T: a component or a script interface.
template <class T>
class sobject {
 public:
  sobject() = default;
  sobject(T* p) : p_(p) { if (p_) p_->AddRef(); }  // NOLINT: holders convert implicitly
  sobject(const sobject& other) : sobject(other.p_) {}
  sobject(sobject&& other) noexcept : p_(other.p_) { other.p_ = nullptr; }
  template <class U>
  sobject(const sobject<U>& other) : sobject(other.get()) {}  // NOLINT
  ~sobject() { Reset(); }

  sobject& operator=(T* p) { AssignPointer(p); return *this; }
  sobject& operator=(const sobject& other) { AssignPointer(other.p_); return *this; }
  sobject& operator=(sobject&& other) noexcept {
    if (this != &other) Replace(other.Leak());
    return *this;
  }

  // Assigning the pointer already held touches nothing. The new object gains
  // its reference before the old one is released, so a holder may be given an
  // object that only the old one keeps alive (a body's own child).
  void AssignPointer(T* p) {
    if (p == p_) return;
    if (p) p->AddRef();
    Replace(p);
  }
  void Reset() {
    T* old = p_;
    p_ = nullptr;
    if (old) old->Release();
  }
  // Gives up the reference without releasing it.
  T* Leak() { T* p = p_; p_ = nullptr; return p; }

  T* get() const { return p_; }
  T* operator->() const { return p_; }
  T& operator*() const { return *p_; }
  explicit operator bool() const { return p_ != nullptr; }
  bool empty() const { return p_ == nullptr; }

 private:
  // Holds p, whose reference is already taken, and releases the old object.
  void Replace(T* p) {
    T* old = p_;
    p_ = p;
    if (old) old->Release();
  }

  T* p_ = nullptr;
};
template <class T>
using xobject = sobject<T>;

// Gives up the caller's one reference without destroying the object, so a new
// object reaches its receiver at count 0 and the receiver takes the first
// reference: AtCountZero(holder.Leak()).
template <class T>
T* AtCountZero(T* owned) {
  if (owned) owned->Unref();
  return owned;
}
