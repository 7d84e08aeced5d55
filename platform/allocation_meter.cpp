#include "platform/allocation_meter.h"

#include <dlfcn.h>

namespace platform {

namespace {

using BindFunction = AllocationMeter* (*)(AllocationMeter*);

// The program exports it; a library finds it in the process's global scope.
BindFunction ProgramCounter() {
  static const BindFunction bind =
      reinterpret_cast<BindFunction>(dlsym(RTLD_DEFAULT, "vy_bind_allocation_meter"));
  return bind;
}

}  // namespace

AllocationMeter* BindAllocationMeter(AllocationMeter* meter) {
  const BindFunction bind = ProgramCounter();
  return bind ? bind(meter) : nullptr;
}

}  // namespace platform
