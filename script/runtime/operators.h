// Applying an operator to two values, and the conversions the operators use.
// Runs at execution time and during constant folding, so both agree exactly.
#pragma once

#include <cstdint>

#include "common/script_object.h"
#include "common/sstring.h"
#include "common/vm_data.h"
#include "script/runtime/node_value.h"

// Failures throw a CCompileException at line 0, column 0.
NodeValue EvaluateOperator(const _vm_data& left, const _vm_data& right, int32_t code);

// The truth of a value for conditions, "&&", "||" and the cast to bool.
bool IsTrue(const _vm_data& v);

int32_t ToInt(const _vm_data& v);
int64_t ToLong(const _vm_data& v);
double ToDouble(const _vm_data& v);
sstring ToString(const _vm_data& v);

// The leading decimal integer of a text in 64 bits, clamped to the int64 range.
int64_t StringToInt(const sstring& text);
// Removes every occurrence of text from s, left to right, into a new string object.
void RemoveSubstring(sstring& s, const char* text);
