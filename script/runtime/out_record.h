// Handing values and texts out through results that carry no reference of their own.
#pragma once

#include "common/sstring.h"
#include "common/vm_data.h"

// The value's reference is given up without destroying its object, so a new
// object reaches the receiver at count 0 and the receiver takes the first reference.
inline _vm_data* HandOut(VmDataImpl value, _vm_data* out) {
  *out = value;
  if (out->type == VT_OBJECT && out->o) out->o->Unref();
  else if (out->type == VT_STRING && out->s) out->s->Unref();
  value.type = VT_NONE;  // the reference went with the Unref above
  value.raw = 0;
  return out;
}

// A new string object (count 0) holding a copy of the text; never null.
inline IScriptString* NewScriptText(const char* text) {
  sstring held;
  held.AssignPointer(sstring::NewStringObject());
  held.get()->Assign(text);
  return held.Detach();
}
