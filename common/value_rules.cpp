// Shared conversions and failures of the class libraries.
#include "common/value_rules.h"

#include <cmath>
#include <cstring>

#include "common/script_exception.h"
#include "common/vm_data.h"

namespace {

int32_t TruncateToInt(double d) {
  if (std::isnan(d)) return 0;
  if (d >= 2147483647.0) return INT32_MAX;
  if (d <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(d);
}

const char* Shown(const char* name) { return name ? name : "(null)"; }

}  // namespace

int32_t ValueToInt(const _vm_data& v) {
  switch (v.type) {
    case VT_CHAR: return v.c;
    case VT_BOOL: return v.b ? 1 : 0;
    case VT_INT: return v.i;
    case VT_LONG: return static_cast<int32_t>(static_cast<uint32_t>(v.l));
    case VT_DOUBLE: return TruncateToInt(v.d);
    case VT_OBJECT:
    case VT_STRING: return ValueText(v).ToInt();
    default: return 0;
  }
}

sstring ValueText(const _vm_data& v) { return VmDataImpl::ToString(v); }

bool IsName(const char* name, const char* expected) {
  return name && std::strcmp(name, expected) == 0;
}

bool IsObjectOfType(const _vm_data& v, const char* typeName) {
  if (v.type != VT_OBJECT || !v.o) return false;
  return IsName(v.o->GetTypeName(), typeName);
}

IScriptString* NewTextObject(const char* text) {
  IScriptString* s = sstring::NewStringObject();
  if (text && *text) {
    s->AddRef();
    try {
      s->Assign(text);
    } catch (...) {
      s->Release();
      throw;
    }
    s->Unref();
  }
  return s;
}

_vm_data* ReturnText(_vm_data* out, const char* text) {
  *out = VmString(text && *text ? NewTextObject(text) : nullptr);
  return out;
}

_vm_data* ReturnNull(_vm_data* out) {
  *out = VmNull();
  return out;
}

const _vm_data& RequireArg(int32_t argc, const _vm_data* argv) {
  if (argc < 1 || !argv) ThrowError("missing arg");
  return argv[0];
}

void ThrowUnknownProperty(const char* type, const char* name) {
  ThrowErrorF("%s.%s not implement!", type, Shown(name));
}

void ThrowUnknownMethod(const char* type, const char* name) {
  ThrowErrorF("%s.%s() not implement!", type, Shown(name));
}
