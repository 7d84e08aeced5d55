// The results, argument checks and failures that every class library shares; the
// value conversions are common/value_conversions.h.
#pragma once

#include <cstdint>
#include <string_view>

#include "common/script_object.h"
#include "common/sstring.h"
#include "common/value_conversions.h"

bool IsName(const char* name, const char* expected);

// Results are new strings; an empty text is the absent string.
_vm_data* ReturnText(_vm_data* out, const char* text);
// The same for bytes of a known length that hold no zero byte; one byte is the shared
// string of that byte (OneByteString).
_vm_data* ReturnBytes(_vm_data* out, std::string_view bytes);
// The same for a text already in a string object, which is handed on uncopied.
// Any other holder of that object must outlive the call (an argument, the object
// called): the result reaches the receiver at the count the others leave.
_vm_data* ReturnString(_vm_data* out, sstring text);
_vm_data* ReturnNull(_vm_data* out);

// The first argument, or "missing arg".
const _vm_data& RequireArg(int32_t argc, const _vm_data* argv);
[[noreturn]] void ThrowUnknownProperty(const char* type, const char* name);
[[noreturn]] void ThrowUnknownMethod(const char* type, const char* name);
