// Handing a new object to the engine as a result.
#pragma once

#include "common/counted.h"
#include "common/script_object.h"

// A new object leaves with count 0, as every created value does; the holder kept it alive
// while a failure could still drop it.
template <class T>
_vm_data* ReturnNew(_vm_data* out, sobject<T>& held) {
  T* object = held.Leak();
  object->Unref();
  *out = VmObject(object);
  return out;
}
