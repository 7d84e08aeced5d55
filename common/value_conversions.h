// The conversions of a value to int, long, double and text, with their clamps,
// and the making of new string objects: one set for the engine and every library.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string_view>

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

// Writes the decimal form of a number so that it ends just before end, two digits
// a step; gives where it begins. 21 bytes hold every 64-bit number; numbers that
// fit in 32 bits are worked in 32 bits, where dividing costs less.
template <class Unsigned>
char* WriteDecimal(char* end, Unsigned magnitude, bool negative) {
  static constexpr char kPairs[] =
      "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
      "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
      "8081828384858687888990919293949596979899";
  char* p = end;
  while (magnitude >= 100) {
    const Unsigned pair = magnitude % 100 * 2;
    magnitude /= 100;
    p -= 2;
    std::memcpy(p, kPairs + pair, 2);
  }
  if (magnitude >= 10) {
    p -= 2;
    std::memcpy(p, kPairs + magnitude * 2, 2);
  } else {
    *--p = static_cast<char>('0' + magnitude);
  }
  if (negative) *--p = '-';
  return p;
}
// How many decimal digits a number has, so its text can be written in place.
template <class Unsigned>
int DecimalLength(Unsigned magnitude) {
  for (int length = 1;; length += 4) {
    if (magnitude < 10) return length;
    if (magnitude < 100) return length + 1;
    if (magnitude < 1000) return length + 2;
    if (magnitude < 10000) return length + 3;
    magnitude /= 10000;
  }
}
// The magnitude of a signed number, also of the most negative one.
inline uint32_t MagnitudeOf(int32_t value) {
  return value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
}
inline uint64_t MagnitudeOf(int64_t value) {
  return value < 0 ? 0u - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
}

// The text followed by the value's text form (as ValueText gives it), made as one new
// string: a number's text is written on the stack, not made as a string of its own.
sstring ConcatValueText(std::string_view text, const _vm_data& v);

sstring IntToString(int32_t value);
sstring UIntToString(uint32_t value);
sstring Int64ToString(int64_t value);
sstring DoubleToString(double value);

// A new string object (count 0) holding a copy of the text; never null, also when empty.
IScriptString* NewTextObject(const char* text);
// The string object of one byte (not zero), made once and shared by every holder of that
// text: taking texts apart a byte at a time allocates nothing.
IScriptString* OneByteString(char byte);
// A string value whose object exists also for the empty (absent) text.
VmDataImpl TextValue(const sstring& text);
