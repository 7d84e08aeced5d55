/*
 * Tests the conversion of script values (type-tagged _vm_data, built by helpers such as VmInt,
 * VmDouble and MakeVm) to int, long, double and text, and the decimal helpers for integers. Texts
 * are read like strtol and strtod. Doubles are truncated toward zero and clamped, and a bool
 * counts any non-zero stored byte. The text tests also check who holds the string objects made.
 */
#include "common/value_conversions.h"

#include <gtest/gtest.h>

#include "tests/support/ref_count.h"

#include <climits>
#include <cmath>
#include <cstring>

#include "common/counted.h"
#include "common/script_object_impl.h"

namespace {

// Wraps a C text as a string value for the conversion calls.
VmDataImpl Str(const char* text) { return TextValue(text); }

// An object with its own text form.
class Box : public IScriptObjectImpl {
 public:
  // Returns a new text object, so the ValueText test can check that the result ends with one
  // reference.
  IScriptString* ToString() override { return NewTextObject("box"); }
};

IScriptStringImpl* NewText(const char* text) {
  // The new object is returned without a holder; callers wrap it in sobject.
  auto* s = new IScriptStringImpl;
  s->Assign(text);
  return s;
}

TEST(ValueConversions, ReadTextsAndClampDoubles) {
  EXPECT_EQ(ValueToInt(Str("  -42abc")), -42);
  // A text with a fraction reads its integer part: "1.5" gives 1.
  EXPECT_EQ(ValueToInt(Str("1.5")), 1);
  EXPECT_EQ(ValueToInt(Str("x")), 0);
  EXPECT_DOUBLE_EQ(ValueToDouble(Str("1.5")), 1.5);
  EXPECT_DOUBLE_EQ(ValueToDouble(Str("2e3x")), 2000.0);
  // A long is cut to its low 32 bits: 2^32 + 7 gives 7.
  EXPECT_EQ(ValueToInt(VmLong((1LL << 32) + 7)), 7);
  // Doubles truncate toward zero (-2.9 gives -2) and clamp outside the int range; NaN reads as 0.
  EXPECT_EQ(ValueToInt(VmDouble(-2.9)), -2);
  EXPECT_EQ(ValueToInt(VmDouble(1e20)), INT_MAX);
  EXPECT_EQ(ValueToInt(VmDouble(-1e20)), INT_MIN);
  EXPECT_EQ(ValueToLong(VmDouble(1e30)), LLONG_MAX);
  EXPECT_EQ(ValueToLong(VmDouble(std::nan(""))), 0);
  EXPECT_EQ(ValueToLong(VmChar(-3)), -3);
  EXPECT_EQ(ValueToInt(VmNull()), 0);
  EXPECT_DOUBLE_EQ(ValueToDouble(VmNull()), 0.0);
  EXPECT_EQ(TextToInt64(" +9223372036854775807"), LLONG_MAX);
  EXPECT_EQ(TextToInt64("99999999999999999999"), LLONG_MAX);
  EXPECT_EQ(TextToInt64(""), 0);
}

TEST(ValueConversions, ABoolReadsAnyNonZeroFirstByteAsTrue) {
  // Records loaded from a file may carry other bytes than 0 and 1.
  const _vm_data stored = MakeVm(VT_BOOL, 2);
  EXPECT_EQ(ValueToInt(stored), 1);
  EXPECT_EQ(ValueToLong(stored), 1);
  EXPECT_DOUBLE_EQ(ValueToDouble(stored), 1.0);
  EXPECT_STREQ(ValueText(stored).c_str(), "1");
}

TEST(ValueConversions, NewStringObjectsStartAtCountZeroAndAlwaysExist) {
  // A text object is made even for "" and null, starting at count 0, so the holder's reference
  // makes it 1.
  for (const char* text : {"abc", "", static_cast<const char*>(nullptr)}) {
    IScriptString* made = NewTextObject(text);
    ASSERT_NE(made, nullptr);
    sobject<IScriptString> held(made);
    EXPECT_EQ(RefCountOf(made), 1) << "the holder took the first reference";
    EXPECT_STREQ(TextOf(made), text ? text : "");
    VmDataImpl value = TextValue(sstring(text));
    ASSERT_NE(value.s, nullptr);
    EXPECT_STREQ(TextOf(value.s), text ? text : "");
  }
}

struct TextCase {
  const char* label;
  _vm_data value;
  const char* text;
};

TEST(ValueText, TextFormOfEachType) {
  // Chars print signed, so 0xB0 gives -80. Doubles keep six significant digits and drop trailing
  // zeros, switching to exponent form at 1e6 and below 1e-4. Null, none and unknown type codes
  // give "".
  const TextCase cases[] = {
      {"char A", VmChar(65), "65"},
      {"char above 127 is signed", VmChar(static_cast<int8_t>(0xB0)), "-80"},
      {"bool true", VmBool(true), "1"},
      {"bool false", VmBool(false), "0"},
      {"bool from a stored byte 2", MakeVm(VT_BOOL, 2), "1"},
      {"int", VmInt(-5), "-5"},
      {"long beyond 32 bits", VmLong(12345678901234LL), "12345678901234"},
      {"long minimum", VmLong(INT64_MIN), "-9223372036854775808"},
      {"double 2.5", VmDouble(2.5), "2.5"},
      {"double 1.0", VmDouble(1.0), "1"},
      {"double 0.1", VmDouble(0.1), "0.1"},
      {"double 100", VmDouble(100.0), "100"},
      {"six significant digits", VmDouble(3.14159265), "3.14159"},
      {"exponent from 1e6", VmDouble(1e6), "1E+06"},
      {"exponent below 1e-4", VmDouble(0.00001), "1E-05"},
      {"null object", VmNull(), ""},
      {"null string", VmString(nullptr), ""},
      {"none", MakeVm(VT_NONE, 7), ""},
      {"unknown code", MakeVm(42, 7), ""},
  };
  for (const TextCase& c : cases) {
    EXPECT_STREQ(ValueText(c.value).c_str(), c.text) << c.label;
  }
}

TEST(ValueText, TextOfAStringIsTheSameObject) {
  sobject<IScriptStringImpl> s(NewText("abc"));
  sstring text = ValueText(VmString(s.get()));
  // The string value's own object comes back, now with two references: s and text.
  EXPECT_EQ(text.get(), s.get());
  EXPECT_EQ(RefCountOf(s.get()), 2);
}

TEST(ValueText, TextOfAnObjectEndsWithTheOneReferenceOfTheResult) {
  sobject<Box> box(new Box);
  sstring text = ValueText(VmObject(box.get()));
  ASSERT_NE(text.get(), nullptr);
  EXPECT_EQ(RefCountOf(text.get()), 1);
  // The cached length must match the text's strlen.
  EXPECT_EQ(text.GetLength(), static_cast<int>(std::strlen(TextOf(text.get()))));
  EXPECT_GT(text.GetLength(), 0);
}

TEST(NumberText, IntegersInDecimal) {
  // The minimum values print in full, with their sign.
  EXPECT_STREQ(IntToString(INT32_MIN).c_str(), "-2147483648");
  EXPECT_STREQ(IntToString(INT32_MAX).c_str(), "2147483647");
  EXPECT_STREQ(IntToString(0).c_str(), "0");
  EXPECT_STREQ(IntToString(-1).c_str(), "-1");
  EXPECT_STREQ(UIntToString(4294967295u).c_str(), "4294967295");
  EXPECT_STREQ(UIntToString(0).c_str(), "0");
  EXPECT_STREQ(Int64ToString(INT64_MAX).c_str(), "9223372036854775807");
  EXPECT_STREQ(Int64ToString(INT64_MIN).c_str(), "-9223372036854775808");
  EXPECT_STREQ(Int64ToString(-5).c_str(), "-5");
}

}  // namespace
