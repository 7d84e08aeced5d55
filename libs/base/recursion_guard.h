// Marks the objects whose text or JSON form this thread is building, so that a
// value holding itself is noticed instead of followed until the stack runs out.
#pragma once

#include <cstddef>
#include <unordered_set>

// Each walk keeps its own marks, so a text form asked for while JSON is being
// written starts afresh.
enum class FormWalk { kText, kJson };

class RecursionGuard {
 public:
  RecursionGuard(FormWalk walk, const void* object);
  ~RecursionGuard();
  RecursionGuard(const RecursionGuard&) = delete;
  RecursionGuard& operator=(const RecursionGuard&) = delete;

  // False when the object's form is already being built further up this thread.
  bool Entered() const { return entered_; }
  // Objects of this walk whose forms are being built, this one included.
  size_t Depth() const { return visiting_.size(); }

 private:
  std::unordered_set<const void*>& visiting_;
  const void* object_;
  bool entered_;
};
