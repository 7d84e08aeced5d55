// Date's properties.
#include "libs/base/date_object.h"

namespace {

// The index of a date part by its property name, or -1.
int PartIndex(const char* name) {
  if (IsName(name, "Year")) return 0;
  if (IsName(name, "Month")) return 1;
  if (IsName(name, "Day")) return 2;
  return -1;
}

}  // namespace

void IDateImpl::ReadParts(IDate* other, int32_t* parts) {
  parts[0] = other->GetYear();
  parts[1] = other->GetMonth();
  parts[2] = other->GetDay();
}

_vm_data* IDateImpl::GetProp(_vm_data* out, const char* name) {
  RequireCreated();
  int i = PartIndex(name);
  if (i < 0) ThrowUnknownProperty(GetTypeName(), name);
  *out = VmInt(parts_[i]);
  return out;
}

void IDateImpl::SetProp(const char* name, _vm_data value) {
  RequireCreated();
  int i = PartIndex(name);
  if (i >= 0) parts_[i] = ValueToInt(value);
}
