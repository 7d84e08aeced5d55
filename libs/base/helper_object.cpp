// The helper object's methods.
#include "libs/base/helper_object.h"

#include "libs/base/guid_text.h"
#include "libs/base/html_encode.h"
#include "libs/base/json_conversion.h"
#include "common/value_rules.h"

_vm_data* IHelperImpl::GetProp(_vm_data* out, const char*) { return ReturnNull(out); }

IScriptString* IHelperImpl::NewGUID() { return NewTextObject(NewGuidText().c_str()); }

_vm_data* IHelperImpl::Call(_vm_data* out, const char* name, int32_t argc, _vm_data* argv) {
  if (IsName(name, "NewGUID")) {
    *out = VmString(NewGUID());
    return out;
  }
  if (IsName(name, "ConvertToJson")) {
    const _vm_data& value = RequireArg(argc, argv);
    return ReturnText(out, ConvertToJson(value).c_str());
  }
  if (IsName(name, "HtmlEncode")) {
    const _vm_data& value = RequireArg(argc, argv);
    return ReturnText(out, HtmlEncode(ValueText(value)).c_str());
  }
  ThrowUnknownMethod(GetTypeName(), name);
}
