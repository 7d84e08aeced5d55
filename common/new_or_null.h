// Root operations hand out a new object, or null when it cannot be made: callers in
// other libraries test for a missing object and never catch.
#pragma once

#include <utility>

template <class T, class... Args>
T* NewOrNull(Args&&... args) {
  try {
    return new T(std::forward<Args>(args)...);
  } catch (...) {
    return nullptr;
  }
}
