/*
 * Tests the StringBuffer script object: instances come from a prototype's "Create", Add and the +
 * operator append values as text, and ToString or JoinInto give the joined text. Appending one
 * buffer to another takes its pieces as they are at that moment, so later appends to the source do
 * not show, and a buffer appended to itself doubles once. Texts longer than kCopiedLength are kept
 * as shared pieces rather than copied, and the tests check they keep their order among copied
 * ones. A prototype made with false refuses all instance work, and unknown properties and methods
 * fail with default messages.
 */
#include "script/runtime/string_buffer.h"

#include <gtest/gtest.h>

#include "tests/support/ref_count.h"

#include <string>

#include "common/counted.h"
#include "common/script_exception.h"
#include "script/runtime/operators.h"

namespace {

VmDataImpl Str(const char* text) { return VmDataImpl(VmString(sstring(text).get())); }

// Holds the string ToString returns in s and copies its text out before s goes.
std::string Text(IScriptObject* o) {
  sstring s;
  s.AssignPointer(o->ToString());
  return s.c_str();
}

// The description of the exception object a call throws.
template <class F>
std::string Failure(F call) {
  // Runs the call and gives the description of any IScriptException pointer it throws; hold takes
  // the exception so it is released, a null description gives "", and a call that returns normally
  // gives "no failure".
  try {
    call();
  } catch (IScriptException* e) {
    sobject<IScriptException> hold(e);
    const char* description = e->GetDescription();
    return description ? description : "";
  }
  return "no failure";
}

// Calls the script method "Create" and takes the object it puts in out.o as an IStringBuffer.
sobject<IStringBuffer> Create(IStringBuffer& from) {
  _vm_data out;
  from.Call(&out, "Create", 0, nullptr);
  return sobject<IStringBuffer>(static_cast<IStringBuffer*>(out.o));
}

TEST(StringBuffer, CreateGivesSeparateEmptyInstances) {
  sobject<IStringBuffer> prototype(new IStringBuffer(false));
  sobject<IStringBuffer> a = Create(*prototype);
  // b is made from the instance a, not the prototype, so instances can create too.
  sobject<IStringBuffer> b = Create(*a);
  EXPECT_NE(a.get(), b.get());
  // A count of 1 means the sobject is the new instance's only holder.
  EXPECT_EQ(RefCountOf(a.get()), 1);
  sstring empty;
  empty.AssignPointer(a->ToString());
  ASSERT_NE(empty.get()->c_str(), nullptr);  // "" rather than no text
  EXPECT_STREQ(empty.get()->c_str(), "");
  EXPECT_STREQ(a->GetTypeName(), "StringBuffer");
}

TEST(StringBuffer, AddAppendsTextFormsAndGivesTheBuffer) {
  sobject<IStringBuffer> buffer(new IStringBuffer(true));
  // Null and the empty string add no text, so the five arguments join to "12.5x".
  VmDataImpl args[] = {VmInt(1), VmDouble(2.5), Str("x"), VmNull(), Str("")};
  _vm_data out;
  buffer->Call(&out, "Add", 5, args);
  // Add gives back the buffer itself, so calls can chain.
  EXPECT_EQ(out.o, buffer.get());
  EXPECT_EQ(Text(buffer.get()), "12.5x");
  _vm_data called;
  VmDataImpl text(*buffer->Call(&called, "ToString", 0, nullptr));
  EXPECT_STREQ(ValueText(text).c_str(), "12.5x");
}

TEST(StringBuffer, PlusAppendsAndKeepsTheSameBuffer) {
  sobject<IStringBuffer> buffer(new IStringBuffer(true));
  // buffer + "ab" appends in place and yields the same object, not a new buffer.
  VmDataImpl sum = EvaluateOperator(VmObject(buffer.get()), Str("ab"), OP_ADD);
  EXPECT_EQ(sum.o, buffer.get());
  EXPECT_EQ(Text(buffer.get()), "ab");
  try {
    // Any other operator on a buffer throws an IScriptObject, which hold releases.
    EvaluateOperator(VmObject(buffer.get()), Str("ab"), OP_SUB);
    ADD_FAILURE();
  } catch (IScriptObject* e) {
    sobject<IScriptObject> hold(e);
  }
}

TEST(StringBuffer, AppendingBuffersSharesPiecesAndDoublesItselfOnce) {
  sobject<IStringBuffer> a(new IStringBuffer(true));
  sobject<IStringBuffer> b(new IStringBuffer(true));
  a->Append(Str("x"));
  a->Append(Str("y"));
  // b takes a's two pieces as they stand now.
  b->Append(VmObject(a.get()));
  a->Append(Str("z"));  // later appends to a leave b alone
  EXPECT_EQ(Text(b.get()), "xy");
  // Appending a to itself adds its current text once: "xyz" becomes "xyzxyz".
  a->Append(VmObject(a.get()));
  EXPECT_EQ(Text(a.get()), "xyzxyz");
}

TEST(StringBuffer, LongAndShortTextsAndNumbersJoinInOrder) {
  // One character over kCopiedLength, so this text falls on the shared side.
  const std::string longText(IStringBuffer::kCopiedLength + 1, 'L');
  sobject<IStringBuffer> a(new IStringBuffer(true));
  VmDataImpl args[] = {Str("<"), VmInt(INT32_MIN), Str(longText.c_str()), VmLong(INT64_MIN), VmChar(-1),
                       VmBool(true), VmDouble(0.5), Str(">")};
  _vm_data out;
  a->Call(&out, "Add", 8, args);
  // The char -1 gives "-1" and true gives "1", so they join with 0.5 as "-110.5".
  const std::string once = "<-2147483648" + longText + "-9223372036854775808-110.5>";
  EXPECT_EQ(Text(a.get()), once);
  sobject<IStringBuffer> b(new IStringBuffer(true));
  // b takes a copy of a's pieces before a doubles itself, so b still reads one copy.
  b->Append(VmObject(a.get()));
  a->Append(VmObject(a.get()));
  a->Append(VmInt(7));
  EXPECT_EQ(Text(a.get()), once + once + "7");
  EXPECT_EQ(Text(b.get()), once);
  // Clear empties a without touching b.
  a->Clear();
  EXPECT_EQ(Text(a.get()), "");
}

TEST(StringBuffer, SharedTextsKeepTheirPlaceAmongCopiedOnesAsTheBufferGrows) {
  const std::string longA(IStringBuffer::kCopiedLength + 1, 'A');
  // 300 characters, a second long text whose length is not tied to kCopiedLength.
  const std::string longB(300, 'B');
  sobject<IStringBuffer> a(new IStringBuffer(true));
  std::string expected;
  // Shared texts first, back to back, between copies and last, across many regrowths.
  for (int round = 0; round < 50; ++round) {
    a->Append(Str(longA.c_str()));
    a->Append(Str(longB.c_str()));
    a->Append(VmInt(round));
    a->Append(Str("0123456789abcdefg"));
    a->Append(Str(longA.c_str()));
    expected += longA + longB + std::to_string(round) + "0123456789abcdefg" + longA;
  }
  EXPECT_EQ(Text(a.get()), expected);
  sobject<IStringBuffer> b(new IStringBuffer(true));
  b->Append(Str("<"));
  b->Append(VmObject(a.get()));
  b->Append(Str(">"));
  // b holds a's pieces between "<" and ">", then doubles itself once.
  b->Append(VmObject(b.get()));
  EXPECT_EQ(Text(b.get()), "<" + expected + "><" + expected + ">");
  EXPECT_EQ(Text(a.get()), expected);
}

TEST(StringBuffer, PrototypeRefusesInstanceWork) {
  sobject<IStringBuffer> prototype(new IStringBuffer(false));
  const std::string refused = "predefine object not instanced";
  _vm_data out;
  VmDataImpl arg = Str("x");
  EXPECT_EQ(Failure([&] { prototype->Call(&out, "Add", 1, &arg); }), refused);
  EXPECT_EQ(Failure([&] { prototype->Call(&out, "ToString", 0, nullptr); }), refused);
  // Even an unknown method gets the prototype refusal, not the "not implement" message.
  EXPECT_EQ(Failure([&] { prototype->Call(&out, "Other", 0, nullptr); }), refused);
  EXPECT_EQ(Failure([&] { prototype->ToString(); }), refused);
  // The shared prototype takes no pieces from any run.
  EXPECT_EQ(Failure([&] { EvaluateOperator(VmObject(prototype.get()), Str("x"), OP_ADD); }), refused);
}

TEST(StringBuffer, PropertiesAndUnknownMethodsFailWithTheDefaultMessages) {
  sobject<IStringBuffer> buffer(new IStringBuffer(true));
  _vm_data out;
  // Any property read or write fails naming the type and the property.
  EXPECT_EQ(Failure([&] { buffer->GetProp(&out, "Length"); }), "GetProp StringBuffer.Length not implement!");
  EXPECT_EQ(Failure([&] { buffer->SetProp("Length", VmInt(1)); }),
            "SetProp StringBuffer.Length not implement!");
  // "Clear" is a C++ method but not a script method, so a script call to it fails.
  EXPECT_EQ(Failure([&] { buffer->Call(&out, "Clear", 0, nullptr); }), "StringBuffer.Clear() not implement!");
}

TEST(StringBuffer, JoinFillsAGivenString) {
  sobject<IStringBuffer> buffer(new IStringBuffer(true));
  buffer->Append(Str("page "));
  buffer->Append(VmInt(7));
  sstring target("old text");
  // JoinInto replaces the target's old text with the joined pieces.
  buffer->JoinInto(target.get());
  EXPECT_STREQ(TextOf(target.get()), "page 7");
}

}  // namespace
