// The floor of script calls from the running thread's stack bounds, found once per thread.
#include "script/runtime/call_stack_floor.h"

#include <pthread.h>

namespace {

uintptr_t FindFloor() {
  pthread_attr_t attributes;
  if (pthread_getattr_np(pthread_self(), &attributes) != 0) return 0;
  void* lowest = nullptr;
  size_t size = 0;
  int failed = pthread_attr_getstack(&attributes, &lowest, &size);
  pthread_attr_destroy(&attributes);
  if (failed || !lowest || size == 0) return 0;
  return reinterpret_cast<uintptr_t>(lowest) + size / 2;
}

// Plain values: a thread_local with a destructor would keep the library from being unloaded.
thread_local bool t_found = false;
thread_local uintptr_t t_floor = 0;

}  // namespace

uintptr_t CallStackFloor() {
  if (!t_found) {
    t_floor = FindFloor();
    t_found = true;
  }
  return t_floor;
}
