// Per-thread marks of the forms being built.
#include "libs/base/recursion_guard.h"

namespace {

std::unordered_set<const void*>& Visiting(FormWalk walk) {
  // Per thread: another thread building the same object's form is no recursion.
  thread_local std::unordered_set<const void*> text;
  thread_local std::unordered_set<const void*> json;
  return walk == FormWalk::kText ? text : json;
}

}  // namespace

RecursionGuard::RecursionGuard(FormWalk walk, const void* object)
    : visiting_(Visiting(walk)), object_(object), entered_(visiting_.insert(object).second) {}

RecursionGuard::~RecursionGuard() {
  if (entered_) visiting_.erase(object_);
}
