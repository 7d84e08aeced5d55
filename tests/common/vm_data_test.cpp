#include <gtest/gtest.h>

#include <climits>
#include <cstring>

#include "common/counted.h"
#include "common/script_object_impl.h"
#include "common/script_string_impl.h"
#include "common/vm_data.h"

namespace {

// A script object that counts its own destruction and may own one value.
class Box : public IScriptObjectImpl {
 public:
  explicit Box(int* destroyed) : destroyed_(destroyed) {}
  ~Box() override { ++*destroyed_; }
  VmDataImpl content;

 private:
  int* destroyed_;
};

IScriptStringImpl* NewText(const char* text) {
  auto* s = new IScriptStringImpl;
  s->Assign(text);
  return s;
}

TEST(VmDataImpl, ConstructionCopyAndDestructionCountReferences) {
  sobject<IScriptStringImpl> s(NewText("x"));
  {
    VmDataImpl a(VmString(s.get()));
    EXPECT_EQ(s->RefCount(), 2);
    VmDataImpl b(a);
    EXPECT_EQ(s->RefCount(), 3);
    VmDataImpl c(VT_STRING, a.raw);
    EXPECT_EQ(s->RefCount(), 4);
  }
  EXPECT_EQ(s->RefCount(), 1);
  { VmDataImpl nullObject(VmNull()); }  // destroying a null object does nothing
  EXPECT_EQ(sizeof(VmDataImpl), 16u);
}

TEST(VmDataImpl, SettingTheHeldStringAgainKeepsItsCount) {
  sobject<IScriptStringImpl> s(NewText("x"));
  VmDataImpl v(VmString(s.get()));
  v.Set(VT_STRING, v.raw);
  v = VmString(s.get());
  EXPECT_EQ(s->RefCount(), 2);
}

TEST(VmDataImpl, ReplacingAnObjectReleasesIt) {
  int destroyed = 0;
  sobject<IScriptStringImpl> s(NewText("x"));
  VmDataImpl v(VmObject(new Box(&destroyed)));
  v = VmString(s.get());
  EXPECT_EQ(destroyed, 1);
  EXPECT_EQ(s->RefCount(), 2);
  v = VmInt(4);
  EXPECT_EQ(s->RefCount(), 1);
  EXPECT_EQ(v.i, 4);
}

TEST(VmDataImpl, AValueMayTakeWhatOnlyItsOldObjectKeepsAlive) {
  int destroyed = 0;
  auto* outer = new Box(&destroyed);
  auto* inner = new Box(&destroyed);
  outer->content = VmObject(inner);
  VmDataImpl v(VmObject(outer));
  v = outer->content;  // the outer box goes; the inner one must survive it
  EXPECT_EQ(destroyed, 1);
  ASSERT_EQ(v.o, inner);
  EXPECT_EQ(inner->RefCount(), 1);

  // The same when moving from a value that the old object owns.
  auto* innermost = new Box(&destroyed);
  inner->content = VmObject(innermost);
  v = std::move(inner->content);
  EXPECT_EQ(destroyed, 2);
  ASSERT_EQ(v.o, innermost);
  EXPECT_EQ(innermost->RefCount(), 1);
}

struct TextCase {
  const char* label;
  _vm_data value;
  const char* text;
};

TEST(VmDataImpl, TextFormOfEachType) {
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
    EXPECT_STREQ(VmDataImpl::ToString(c.value).c_str(), c.text) << c.label;
  }
}

TEST(VmDataImpl, TextOfAStringIsTheSameObject) {
  sobject<IScriptStringImpl> s(NewText("abc"));
  sstring text = VmDataImpl::ToString(VmString(s.get()));
  EXPECT_EQ(text.get(), s.get());
  EXPECT_EQ(s->RefCount(), 2);
}

TEST(VmDataImpl, TextOfAnObjectEndsWithTheOneReferenceOfTheResult) {
  int destroyed = 0;
  sobject<Box> box(new Box(&destroyed));
  sstring text = VmDataImpl::ToString(VmObject(box.get()));
  ASSERT_NE(text.get(), nullptr);
  EXPECT_EQ(static_cast<IScriptStringImpl*>(text.get())->RefCount(), 1);
  EXPECT_EQ(text.GetLength(), static_cast<int>(std::strlen(TextOf(text.get()))));
  EXPECT_GT(text.GetLength(), 0);
}

TEST(NumberText, IntegersInDecimal) {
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
