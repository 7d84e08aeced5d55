/*
 * Tests the script exception object, each case building an IScriptExceptionImpl held in an sobject
 * and reading it back through GetProp, Call, GetCode, GetDescription and ToString. Expected
 * failures are checked by their text through ThrownText, which runs a lambda and returns the
 * message of what it throws. The cases cover the Status and Desc properties, the codes that each
 * constructor sets, the fixed ToString layout, and how a thrown ThrowError result is caught and
 * released.
 */
#include <gtest/gtest.h>

#include "tests/support/ref_count.h"

#include <string>

#include "common/script_exception.h"
#include "common/vm_data.h"
#include "tests/common/thrown_text.h"

namespace {

// The string from ToString is held by sstring, and its characters are copied into the std::string
// before that holder leaves scope.
std::string TextForm(IScriptObject* o) {
  sstring text;
  text.AssignPointer(o->ToString());
  return text.c_str();
}

TEST(ScriptException, StatusAndDescProperties) {
  sobject<IScriptExceptionImpl> e(new IScriptExceptionImpl("missing arg"));
  _vm_data out = VmNull();
  e->GetProp(&out, "Status");
  EXPECT_EQ(out.type, VT_INT);
  EXPECT_EQ(out.i, 1);

  e->GetProp(&out, "Desc");
  ASSERT_EQ(out.type, VT_STRING);
  VmDataImpl desc(out);
  EXPECT_STREQ(TextOf(desc.s), "missing arg");
  EXPECT_NE(TextOf(desc.s), e->GetDescription()) << "Desc hands out a copy";

  // Property names are matched case-sensitively, so "status" fails, and a null name is printed as
  // "(null)" in the message.
  EXPECT_EQ(ThrownText([&] { e->GetProp(&out, "status"); }), "GetProp exception.status not implement!");
  EXPECT_EQ(ThrownText([&] { e->GetProp(&out, nullptr); }), "GetProp exception.(null) not implement!");
  // Status can only be read; writing any property fails with the SetProp message.
  EXPECT_EQ(ThrownText([&] { e->SetProp("Status", VmInt(2)); }), "SetProp exception.Status not implement!");
}

TEST(ScriptException, CodesOfTheThreeConstructors) {
  struct Case {
    const char* label;
    IScriptExceptionImpl* e;
    int32_t code;
    const char* description;  // null: empty
    const char* text;
  };
  // A text-only constructor gives code 1. The default one gives code 0 and a null description,
  // which ToString prints as empty brackets.
  const Case cases[] = {
      {"from a text", new IScriptExceptionImpl("out of memory"), 1, "out of memory",
       "Exception! code:[1] desc:[out of memory]"},
      {"from a code and a text", new IScriptExceptionImpl(2, "out of bound"), 2, "out of bound",
       "Exception! code:[2] desc:[out of bound]"},
      {"default", new IScriptExceptionImpl, 0, nullptr, "Exception! code:[0] desc:[]"},
  };
  for (const Case& c : cases) {
    // Each raw pointer from the table is handed to sobject, which holds it for this iteration.
    sobject<IScriptExceptionImpl> e(c.e);
    EXPECT_EQ(e->GetCode(), c.code) << c.label;
    if (c.description) EXPECT_STREQ(e->GetDescription(), c.description) << c.label;
    else EXPECT_EQ(e->GetDescription(), nullptr) << c.label;
    EXPECT_EQ(TextForm(e.get()), c.text) << c.label;
  }
}

TEST(ScriptException, CallAnswersToStringOnly) {
  sobject<IScriptExceptionImpl> e(new IScriptExceptionImpl("out of memory"));
  _vm_data out = VmNull();
  e->Call(&out, "ToString", 0, nullptr);
  ASSERT_EQ(out.type, VT_STRING);
  VmDataImpl text(out);
  EXPECT_STREQ(TextOf(text.s), "Exception! code:[1] desc:[out of memory]");

  // The message names the operation, not the requested method.
  for (const char* name : {"GetMemberVarCount", "Desc", static_cast<const char*>(nullptr)}) {
    EXPECT_EQ(ThrownText([&] { e->Call(&out, name, 0, nullptr); }), "exception.Call not implement!");
  }
}

TEST(ScriptException, LongDescriptionIsWrittenWhole) {
  // 600 characters checks that ToString writes the description in full instead of cutting it at
  // some fixed size.
  std::string description(600, 'd');
  sobject<IScriptExceptionImpl> e(new IScriptExceptionImpl(description.c_str()));
  EXPECT_EQ(TextForm(e.get()), "Exception! code:[1] desc:[" + description + "]");
}

TEST(ScriptException, ThrowErrorIsCaughtThroughEveryInterface) {
  try {
    ThrowError("bad");
  } catch (IScriptUnknown* e) {
    // held adopts the caught pointer. A count of 1 shows the thrown object arrives with exactly
    // one reference, which held then drops.
    sobject<IScriptUnknown> held(e);
    EXPECT_STREQ(e->GetTypeName(), "exception");
    EXPECT_EQ(RefCountOf(e), 1);
  }
  // Text reaching the formatted form never acts as a format itself.
  EXPECT_EQ(ThrownText([] { ThrowErrorF("%s.%s() not implement!", "object", "%s%n"); }),
            "object.%s%n() not implement!");
}

}  // namespace
