// DateTime's properties: its date and its time as new created objects.
#include "libs/base/datetime_object.h"

#include "libs/base/date_object.h"
#include "libs/base/time_object.h"

void IDateTimeImpl::ReadParts(IDateTime* other, int32_t* parts) {
  parts[0] = other->GetYear();
  parts[1] = other->GetMonth();
  parts[2] = other->GetDay();
  parts[3] = other->GetHour();
  parts[4] = other->GetMinute();
  parts[5] = other->GetSecond();
}

_vm_data* IDateTimeImpl::GetProp(_vm_data* out, const char* name) {
  RequireCreated();
  if (IsName(name, "Date")) {
    *out = VmObject(IDateImpl::NewCreated(parts_, 3));
    return out;
  }
  if (IsName(name, "Time")) {
    *out = VmObject(ITimeImpl::NewCreated(parts_ + 3, 3));
    return out;
  }
  ThrowUnknownProperty(GetTypeName(), name);
}
