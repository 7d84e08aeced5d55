// Default answers of the script object bases.
#include "common/script_object_impl.h"

#include <cstdio>
#include <cstring>

#include "common/member_table.h"
#include "common/quoted_value.h"
#include "common/script_exception.h"
#include "common/value_conversions.h"

// Builds the message from the verb, the object's type name and the member name as QuotedName
// renders it. It never returns, so the throwing defaults in the base classes need no return
// statement after it.
void ThrowNotImplementedProp(const char* verb, const char* type, const char* name) {
  ThrowErrorF("%s %s.%s not implement!", verb, type, QuotedName(name).c_str());
}

void ThrowNotImplementedCall(const char* type, const char* name) {
  ThrowErrorF("%s.%s() not implement!", type, QuotedName(name).c_str());
}

void ThrowNotImplementedIndex(const char* verb, const char* type) {
  ThrowErrorF("%s %s[] not implement!", verb, type);
}

// Formats the object's address with "%p" into a 32-byte buffer, which a pointer fits in. A plain
// object's default ToString therefore tells instances apart rather than showing their contents.
IScriptString* AddressText(const void* object) {
  char text[32];
  std::snprintf(text, sizeof text, "%p", object);
  return NewTextObject(text);
}

namespace {

// Reads the single index argument of GetMemberVar and GetMemberFunction. It throws when no
// argument was passed or when the first is not an int, and ignores any further arguments.
int32_t IntArgument(int32_t argc, const _vm_data* argv) {
  if (argc < 1) ThrowError("missing arg");
  if (argv[0].type != VT_INT) ThrowError("wrong data type");
  return argv[0].i;
}

// Each entry forwards to the matching virtual, so a derived class that overrides, for example,
// GetMemberVarCount also changes what the script call returns.
constexpr auto kObjectDefaults = MakeMembers<MembersOf<IScriptObject>::Method>({
    {"ToString", MemberUse::kAnyObject,
     [](IScriptObject& self, _vm_data* out, int32_t, _vm_data*) {
       *out = VmString(self.ToString());
       return out;
     }},
    {"GetMemberVarCount", MemberUse::kAnyObject,
     [](IScriptObject& self, _vm_data* out, int32_t, _vm_data*) {
       *out = VmInt(self.GetMemberVarCount());
       return out;
     }},
    {"GetMemberVar", MemberUse::kAnyObject,
     [](IScriptObject& self, _vm_data* out, int32_t argc, _vm_data* argv) {
       *out = VmString(self.GetMemberVar(IntArgument(argc, argv)));
       return out;
     }},
    {"GetMemberFunctionCount", MemberUse::kAnyObject,
     [](IScriptObject& self, _vm_data* out, int32_t, _vm_data*) {
       *out = VmInt(self.GetMemberFunctionCount());
       return out;
     }},
    {"GetMemberFunction", MemberUse::kAnyObject,
     [](IScriptObject& self, _vm_data* out, int32_t argc, _vm_data* argv) {
       *out = VmString(self.GetMemberFunction(IntArgument(argc, argv)));
       return out;
     }},
});

}  // namespace

_vm_data* CallObjectDefaults(IScriptObject* self, _vm_data* out, const char* name, int32_t argc,
                             _vm_data* argv) {
  // A name missing from the table, or a null name, falls through to the not-implemented error,
  // which carries the object's own type name.
  if (auto* method = kObjectDefaults.Reach(name)) return (*method)(*self, out, argc, argv);
  ThrowNotImplementedCall(self->GetTypeName(), name);
}

_vm_data* CallCollectionDefaults(IScriptObject* self, _vm_data* out, const char* name) {
  // The null check comes first because strcmp cannot take null. Every other name throws, including
  // the member-list calls that plain objects answer.
  if (name && std::strcmp(name, "ToString") == 0) {
    *out = VmString(self->ToString());
    return out;
  }
  ThrowNotImplementedCall(self->GetTypeName(), name);
}
