// Exception objects and the default failures of the script object bases.
#include "common/script_exception.h"

#include <cstdarg>
#include <cstring>

#include "common/member_table.h"
#include "common/sstring.h"

IScriptExceptionImpl::IScriptExceptionImpl() : IScriptExceptionImpl(0, nullptr) {}
IScriptExceptionImpl::IScriptExceptionImpl(const char* text) : IScriptExceptionImpl(1, text) {}
// The description object is made in every constructor, so GetDescription and ToString read it
// without a null check.
IScriptExceptionImpl::IScriptExceptionImpl(int32_t code, const char* text)
    : description_(new IScriptStringImpl), code_(code) {
  description_->Assign(text);
}

namespace {

// Status gives the code as an int; Desc gives a new string object holding the description's text,
// not the exception's own string.
constexpr auto kGetters = MakeMembers<MembersOf<IScriptExceptionImpl>::Getter>({
    {"Status", MemberUse::kAnyObject,
     [](IScriptExceptionImpl& self, _vm_data* out) {
       *out = VmInt(self.GetCode());
       return out;
     }},
    {"Desc", MemberUse::kAnyObject,
     [](IScriptExceptionImpl& self, _vm_data* out) {
       IScriptStringImpl* copy = new IScriptStringImpl;
       copy->Assign(self.GetDescription());
       *out = VmString(copy);
       return out;
     }},
});

}  // namespace

_vm_data* IScriptExceptionImpl::GetProp(_vm_data* out, const char* name) {
  if (auto* get = kGetters.Reach(name)) return (*get)(*this, out);
  // Any other property name throws here; no value is returned.
  ThrowNotImplementedProp("GetProp", GetTypeName(), name);
}

_vm_data* IScriptExceptionImpl::Call(_vm_data* out, const char* name, int32_t, _vm_data*) {
  // ToString is the only method answered; a null name falls through to the error.
  if (name && std::strcmp(name, "ToString") == 0) {
    *out = VmString(ToString());
    return out;
  }
  // The message names the operation, not the requested method.
  ThrowErrorF("%s.%s not implement!", GetTypeName(), "Call");
}

IScriptString* IScriptExceptionImpl::ToString() {
  // Example: code 1 with description "bad" gives "Exception! code:[1] desc:[bad]".
  sstring text = sstring::FromFormat("Exception! code:[%d] desc:[%s]", code_,
                                     TextOf(description_.get()));
  IScriptStringImpl* s = new IScriptStringImpl;
  s->Assign(text.c_str());
  return s;
}

void ThrowError(const char* text) {
  // The new object is thrown as IScriptException*, so handlers must catch that pointer type rather
  // than the implementation type.
  throw static_cast<IScriptException*>(new IScriptExceptionImpl(text));
}

void ThrowErrorCode(int32_t code, const char* text) {
  throw static_cast<IScriptException*>(new IScriptExceptionImpl(code, text));
}

void ThrowErrorF(const char* format, ...) {
  va_list args;
  va_start(args, format);
  sstring text;
  // The message is formatted before the call, so ThrowError takes it as plain text and never as a
  // format.
  text.FormatV(format, args);
  va_end(args);
  ThrowError(text.c_str());
}
