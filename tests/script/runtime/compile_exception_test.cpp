/*
 * Checks CCompileException's text form and its script-visible members, and checks that an error
 * raised while evaluating an operator can be caught as a pointer to any of its bases. Also checks
 * how CControlFlow signals carry and share their values. TextForm hands the string returned by
 * ToString to an sstring, which then holds it.
 */
#include <gtest/gtest.h>

#include <string>

#include "common/counted.h"
#include "script/runtime/compile_exception.h"
#include "script/runtime/control_flow.h"
#include "script/runtime/operators.h"

namespace {

sstring TextForm(IScriptObject* o) {
  sstring text;
  text.AssignPointer(o->ToString());
  return text;
}

TEST(CompileException, TextFormIsPositionThenMessage) {
  sobject<CCompileException> e(new CCompileException(12, 5, "missing right arg"));
  // The text form is the two position numbers in brackets followed by the message, so (12, 5, ...)
  // reads "[12,5]missing right arg".
  EXPECT_STREQ(TextForm(e.get()).c_str(), "[12,5]missing right arg");
  EXPECT_STREQ(e->GetTypeName(), "CompileException");
  EXPECT_EQ(e->GetCode(), 0);
  EXPECT_STREQ(e->GetDescription(), "missing right arg");

  _vm_data out;
  // Status reads as int 0, matching GetCode. Desc and a script call of ToString give the same
  // texts as the C++ accessors.
  e->GetProp(&out, "Status");
  EXPECT_EQ(out.type, VT_INT);
  EXPECT_EQ(out.i, 0);
  VmDataImpl desc(*e->GetProp(&out, "Desc"));
  EXPECT_STREQ(ValueText(desc).c_str(), "missing right arg");
  VmDataImpl called(*e->Call(&out, "ToString", 0, nullptr));
  EXPECT_STREQ(ValueText(called).c_str(), "[12,5]missing right arg");
}

TEST(CompileException, MessageWithPercentSignsStaysText) {
  sobject<CCompileException> e(new CCompileException(1, 2, "%s%n%d"));
  // The message is never used as a format string, so its percent signs come out unchanged.
  EXPECT_STREQ(TextForm(e.get()).c_str(), "[1,2]%s%n%d");
}

// Catches a division by zero as a pointer to Base and returns its text form.
template <class Base>
std::string CaughtAs() {
  try {
    // 1 / 0 through EvaluateOperator throws a CCompileException pointer, and the handler names
    // only Base.
    EvaluateOperator(VmInt(1), VmInt(0), OP_DIV);
  } catch (Base* caught) {
    // The dynamic_cast recovers the derived type from whichever base caught it. hold then takes
    // the thrown object, so it is released once its text is read.
    sobject<CCompileException> hold(dynamic_cast<CCompileException*>(caught));
    return TextForm(hold.get()).c_str();
  }
  // Reached only when evaluation throws nothing.
  return "not raised";
}

TEST(CompileException, RuntimeArithmeticErrorIsCaughtThroughEveryBase) {
  EXPECT_EQ(CaughtAs<CCompileException>(), "[0,0]被0除");
  EXPECT_EQ(CaughtAs<IScriptExceptionImpl>(), "[0,0]被0除");
  EXPECT_EQ(CaughtAs<IScriptException>(), "[0,0]被0除");
  EXPECT_EQ(CaughtAs<IScriptObject>(), "[0,0]被0除");
  EXPECT_EQ(CaughtAs<IScriptUnknown>(), "[0,0]被0除");
}

TEST(ControlFlow, CopiesShareTheCarriedValue) {
  sstring text("thrown");
  IScriptString* s = text.get();
  {
    CControlFlow signal(CF_THROW, VmString(s));
    // The copy points at the same carried string instead of a new one.
    CControlFlow copy = signal;
    EXPECT_EQ(copy.kind, CF_THROW);
    EXPECT_EQ(copy.value.s, s);
  }
  // Both signals released their references: only the test's remains.
  s->AddRef();
  // AddRef followed by Release returning 1 reads the count without changing it.
  EXPECT_EQ(s->Release(), 1);
}

TEST(ControlFlow, BreakContinueAndHaltCarryIntZero) {
  for (int32_t kind : {CF_BREAK, CF_CONTINUE, CF_HALT}) {
    try {
      // Built from a kind alone, a signal carries int 0.
      throw CControlFlow(kind);
    } catch (CControlFlow flow) {
      EXPECT_EQ(flow.kind, kind);
      EXPECT_EQ(flow.value.type, VT_INT);
      EXPECT_EQ(flow.value.i, 0);
    }
  }
}

}  // namespace
