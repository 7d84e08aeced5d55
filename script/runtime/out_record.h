// Handing values and texts out through results that carry no reference of their own.
#pragma once

#include "common/sstring.h"
#include "common/vm_data.h"
#include "script/runtime/node_value.h"

// The value's reference is given up without destroying its object, so a new
// object reaches the receiver at count 0 and the receiver takes the first reference.
inline _vm_data* HandOut(NodeValue value, _vm_data* out) {
  *out = value.Detach();
  if (out->type == VT_OBJECT && out->o) out->o->Unref();
  else if (out->type == VT_STRING && out->s) out->s->Unref();
  return out;
}

// A new string object (count 0) holding a copy of the text; never null.
inline IScriptString* NewScriptText(const char* text) {
  sstring held;
  held.AssignPointer(sstring::NewStringObject());
  held.get()->Assign(text);
  return held.Detach();
}
