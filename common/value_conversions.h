// The conversions of a value to int, long, double and text, with their clamps,
// and the making of new string objects: one set for the engine and every library.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

#include "common/script_object.h"
#include "common/sstring.h"
#include "common/vm_data.h"

// A double outside the target range goes to the nearest limit; NaN has no
// nearest limit and reads as 0.
template <class Int>
Int TruncateDouble(double d) {
  if (std::isnan(d)) return 0;
  if (d <= static_cast<double>(std::numeric_limits<Int>::min())) return std::numeric_limits<Int>::min();
  // max() rounds up to a power of two as a double, which is itself out of range.
  if (d >= static_cast<double>(std::numeric_limits<Int>::max())) return std::numeric_limits<Int>::max();
  return static_cast<Int>(d);
}

// Numbers are truncated (a long keeps its low 32 bits); texts and objects are
// read through their text form as base-10 integers clamped to the target range.
int32_t ValueToInt(const _vm_data& v);
int64_t ValueToLong(const _vm_data& v);
double ValueToDouble(const _vm_data& v);
// Text form of a value; the null object and none give the empty text.
sstring ValueText(const _vm_data& v);

// The leading decimal integer of a text in 64 bits, clamped to the int64 range.
int64_t TextToInt64(const char* text);

sstring IntToString(int32_t value);
sstring UIntToString(uint32_t value);
sstring Int64ToString(int64_t value);
sstring DoubleToString(double value);

// A new string object (count 0) holding a copy of the text; never null, also when empty.
IScriptString* NewTextObject(const char* text);
// A string value whose object exists also for the empty (absent) text.
VmDataImpl TextValue(const sstring& text);
