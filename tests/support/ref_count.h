// The count of a script object or string, read through its public operations so
// that production classes need no reader of their own; a count of 0 stays 0.
#pragma once

#include <cstdint>

#include "common/script_object.h"

inline int32_t RefCountOf(IScriptUnknown* o) {
  const int32_t count = o->AddRef() - 1;
  o->Unref();
  return count;
}
