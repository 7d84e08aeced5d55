// Handing values out through results that carry no reference of their own.
#pragma once

#include "common/vm_data.h"

// A new object reaches the receiver at count 0 and the receiver takes the first reference.
inline _vm_data* HandOut(VmDataImpl value, _vm_data* out) {
  *out = AtCountZero(value.Detach());
  return out;
}
