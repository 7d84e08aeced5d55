// DateTime's properties: its date and its time as new created objects.
#include "libs/base/datetime_object.h"

#include "common/member_table.h"

#include "libs/base/date_object.h"
#include "libs/base/time_object.h"

// As for Date, read through the getters and stored in the order of parts_: year to second.
void IDateTimeImpl::ReadParts(IDateTime* other, int32_t* parts) {
  parts[0] = other->GetYear();
  parts[1] = other->GetMonth();
  parts[2] = other->GetDay();
  parts[3] = other->GetHour();
  parts[4] = other->GetMinute();
  parts[5] = other->GetSecond();
}

namespace {

// Date is made from parts 0 to 2 and Time from parts 3 to 5, and each read of either property
// makes a new object.
constexpr auto kGetters = MakeMembers<MembersOf<IDateTimeImpl>::Getter>(
    {
        {"Date", MemberUse::kCreatedOnly,
         [](IDateTimeImpl& self, _vm_data* out) {
           *out = VmObject(IDateImpl::NewCreated(self.Parts(), 3));
           return out;
         }},
        {"Time", MemberUse::kCreatedOnly,
         [](IDateTimeImpl& self, _vm_data* out) {
           *out = VmObject(ITimeImpl::NewCreated(self.Parts() + 3, 3));
           return out;
         }},
    },
    MemberUse::kCreatedOnly, IDateTimeImpl::kNotInstanced);

}  // namespace

// Only Date and Time are properties; Year, Hour and the other parts are not, and any other name
// throws.
_vm_data* IDateTimeImpl::GetProp(_vm_data* out, const char* name) {
  if (auto* get = kGetters.Reach(name, IsCreated())) return (*get)(*this, out);
  ThrowUnknownProperty(GetTypeName(), name);
}
