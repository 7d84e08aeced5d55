// The argument conversions, results and failures that every class library shares.
#pragma once

#include <cstdint>

#include "common/script_object.h"
#include "common/sstring.h"

// Integer value of a value: numbers truncated, texts read as base-10 integers.
int32_t ValueToInt(const _vm_data& v);
// Text form of a value; the null object and none give the empty text.
sstring ValueText(const _vm_data& v);

bool IsName(const char* name, const char* expected);
// True for an object value whose object is not null and has this type name.
bool IsObjectOfType(const _vm_data& v, const char* typeName);

// A new string object (count 0) that always exists, empty or not.
IScriptString* NewTextObject(const char* text);
// Results are new strings; an empty text is the absent string.
_vm_data* ReturnText(_vm_data* out, const char* text);
_vm_data* ReturnNull(_vm_data* out);

// The first argument, or "missing arg".
const _vm_data& RequireArg(int32_t argc, const _vm_data* argv);
[[noreturn]] void ThrowUnknownProperty(const char* type, const char* name);
[[noreturn]] void ThrowUnknownMethod(const char* type, const char* name);
