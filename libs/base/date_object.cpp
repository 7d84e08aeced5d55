// Date's properties.
#include "libs/base/date_object.h"

#include "common/member_table.h"

namespace {

// Each property names the index of its part.
constexpr auto kParts = MakeMembers<int>(
    {
        {"Year", MemberUse::kCreatedOnly, 0},
        {"Month", MemberUse::kCreatedOnly, 1},
        {"Day", MemberUse::kCreatedOnly, 2},
    },
    MemberUse::kCreatedOnly, IDateImpl::kNotInstanced);

}  // namespace

// Read through the IDate getters, so any date object gives its three parts, not only one of this
// class.
void IDateImpl::ReadParts(IDate* other, int32_t* parts) {
  parts[0] = other->GetYear();
  parts[1] = other->GetMonth();
  parts[2] = other->GetDay();
}

// The part index comes from kParts, matching the setters' indices 0 to 2; the lookup is told
// whether the object was created, and an unknown name throws.
_vm_data* IDateImpl::GetProp(_vm_data* out, const char* name) {
  const int* part = kParts.Reach(name, IsCreated());
  if (!part) ThrowUnknownProperty(GetTypeName(), name);
  *out = VmInt(parts_[*part]);
  return out;
}

// Other names are accepted and ignored.
void IDateImpl::SetProp(const char* name, _vm_data value) {
  // ValueToInt's result is stored with no range check, so a month of 13 is kept as it is.
  if (const int* part = kParts.Reach(name, IsCreated())) parts_[*part] = ValueToInt(value);
}
