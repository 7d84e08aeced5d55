// Records: fields by lower-cased name, in signed byte order, and the uncreated class object.
#include "server/active_object.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/value_conversions.h"
#include "tests/common/thrown_text.h"

namespace {

std::string Read(IScriptObject& record, const char* name) {
  _vm_data out = VmNull();
  record.GetProp(&out, name);
  return out.type == VT_OBJECT && out.o == nullptr ? "<null>" : ValueText(VmDataImpl(out)).c_str();
}

std::vector<std::string> Names(IScriptObject& record) {
  std::vector<std::string> names;
  for (int32_t i = 0; i < record.GetMemberVarCount(); ++i) {
    names.emplace_back(ValueText(VmDataImpl(VmString(record.GetMemberVar(i)))).c_str());
  }
  return names;
}

TEST(ActiveObject, FieldsAreFoundByLowerCasedNameInSignedByteOrder) {
  sobject<Script_ActiveObject> record(new Script_ActiveObject(true));
  record->SetProp("Title", TextValue("x"));
  for (const char* name : {"title", "TITLE", "Title"}) EXPECT_EQ(Read(*record, name), "x") << name;
  EXPECT_EQ(Read(*record, "missing"), "<null>");
  record->SetProp("b", VmInt(1));
  record->SetProp("a", VmInt(2));
  record->SetProp("\xd6\xd0", VmInt(3));
  EXPECT_EQ(Names(*record), (std::vector<std::string>{"\xd6\xd0", "a", "b", "title"}));
  EXPECT_EQ(ValueText(VmDataImpl(VmString(record->GetMemberVar(9)))), sstring(""));
}

TEST(ActiveObject, OnlyCreateWorksOnTheClassObject) {
  sobject<Script_ActiveObject> klass(new Script_ActiveObject(false));
  _vm_data out = VmNull();
  EXPECT_EQ(ThrownText([&] { klass->GetProp(&out, "x"); }), "uncreated activeobject");
  EXPECT_EQ(ThrownText([&] { klass->SetProp("x", VmInt(1)); }), "uncreated activeobject");
  for (const char* method : {"Clear", "ToString", "GetMemberVarCount", "From"}) {
    EXPECT_EQ(ThrownText([&] { klass->Call(&out, method, 0, nullptr); }), "uncreated activeobject") << method;
  }
  klass->Call(&out, "Create", 0, nullptr);
  VmDataImpl made(out);
  made.o->SetProp("x", VmInt(1));
  EXPECT_EQ(Read(*made.o, "x"), "1");
  EXPECT_EQ(ThrownText([&] { made.o->Call(&out, "From", 0, nullptr); }), "missing arg");
  _vm_data five = VmInt(5);
  EXPECT_EQ(ThrownText([&] { made.o->Call(&out, "From", 1, &five); }), "arg must be Statement or Query type");
  made.o->Call(&out, "Clear", 0, nullptr);
  EXPECT_EQ(made.o->GetMemberVarCount(), 0);
}

}  // namespace
