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
    IDateImpl* date = new IDateImpl(true);
    date->SetYear(parts_[0]);
    date->SetMonth(parts_[1]);
    date->SetDay(parts_[2]);
    *out = VmObject(date);
    return out;
  }
  if (IsName(name, "Time")) {
    ITimeImpl* time = new ITimeImpl(true);
    time->SetHour(parts_[3]);
    time->SetMinute(parts_[4]);
    time->SetSecond(parts_[5]);
    *out = VmObject(time);
    return out;
  }
  ThrowUnknownProperty(GetTypeName(), name);
}
