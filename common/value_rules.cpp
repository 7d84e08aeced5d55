// Results, argument checks and failures shared by the class libraries.
#include "common/value_rules.h"

#include <cstring>

#include "common/quoted_value.h"
#include "common/script_exception.h"

bool IsName(const char* name, const char* expected) {
  // A null name matches nothing.
  return name && std::strcmp(name, expected) == 0;
}

_vm_data* ReturnText(_vm_data* out, const char* text) {
  *out = VmString(text && *text ? NewTextObject(text) : nullptr);
  return out;
}

_vm_data* ReturnBytes(_vm_data* out, std::string_view bytes) {
  // A single byte takes the shared string from OneByteString, whose slot for byte 0 is null.
  if (bytes.size() == 1) {
    *out = VmString(OneByteString(bytes[0]));
    return out;
  }
  return ReturnString(out, sstring::FromView(bytes));
}

// An empty text is stored as the absent string; any other text is handed to out uncopied through
// Detach.
_vm_data* ReturnString(_vm_data* out, sstring text) {
  *out = VmString(text.empty() ? nullptr : text.Detach());
  return out;
}

_vm_data* ReturnNull(_vm_data* out) {
  *out = VmNull();
  return out;
}

const _vm_data& RequireArg(int32_t argc, const _vm_data* argv) {
  // A null argv throws the same error as having no arguments.
  if (argc < 1 || !argv) ThrowError("missing arg");
  return argv[0];
}

void ThrowUnknownProperty(const char* type, const char* name) {
  // The name goes through QuotedName before it is formatted into the message.
  ThrowErrorF("%s.%s not implement!", type, QuotedName(name).c_str());
}

void ThrowUnknownMethod(const char* type, const char* name) {
  ThrowErrorF("%s.%s() not implement!", type, QuotedName(name).c_str());
}
