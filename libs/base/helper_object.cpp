// The helper object's methods.
#include "libs/base/helper_object.h"

#include "common/member_table.h"
#include "libs/base/guid_text.h"
#include "libs/base/html_encode.h"
#include "libs/base/json_conversion.h"
#include "common/value_rules.h"

// Every property name reads as null.
_vm_data* IHelperImpl::GetProp(_vm_data* out, const char*) { return ReturnNull(out); }

IScriptString* IHelperImpl::NewGUID() { return NewTextObject(NewGuidText().c_str()); }

namespace {

// Each method may be called on any object; NewGUID ignores its arguments, while the other two take
// their first argument through RequireArg.
constexpr auto kMethods = MakeMembers<MembersOf<IHelperImpl>::Method>({
    {"NewGUID", MemberUse::kAnyObject,
     [](IHelperImpl& self, _vm_data* out, int32_t, _vm_data*) {
       *out = VmString(self.NewGUID());
       return out;
     }},
    {"ConvertToJson", MemberUse::kAnyObject,
     [](IHelperImpl&, _vm_data* out, int32_t argc, _vm_data* argv) {
       return ReturnString(out, ConvertToJson(RequireArg(argc, argv)));
     }},
    {"HtmlEncode", MemberUse::kAnyObject,
     [](IHelperImpl&, _vm_data* out, int32_t argc, _vm_data* argv) {
       return ReturnString(out, HtmlEncode(ValueText(RequireArg(argc, argv))));
     }},
});

}  // namespace

void* IHelperImpl::QueryContract(int32_t kind) {
  if (kind == CK_METHODS) {
    // Built once, at the first query for methods, and the same table is answered on each query
    // after it.
    static const auto methods = MethodsOf<IHelperImpl, kMethods>();
    return MethodsAnswer(methods);
  }
  // Every other contract kind is answered by the base.
  return ScriptObjectBase<IHelper>::QueryContract(kind);
}

_vm_data* IHelperImpl::Call(_vm_data* out, const char* name, int32_t argc, _vm_data* argv) {
  // The name is looked up in kMethods on each call; an unknown name throws.
  if (auto* method = kMethods.Reach(name)) return (*method)(*this, out, argc, argv);
  ThrowUnknownMethod(GetTypeName(), name);
}
