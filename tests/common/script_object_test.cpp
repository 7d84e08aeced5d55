/*
 * Tests the defaults of the script base classes: their type names and kind flags, contract lookup
 * through ContractOf, the exact failure text of every unimplemented member, the built-in methods
 * of a plain object, and operator handling. It also tests the two string objects' Assign and
 * Alloc. Most tests run a table of labelled cases in a loop, with the label streamed into each
 * expectation so a failing row names itself. Failures are compared as text through ThrownText.
 * Returned strings are taken over by VmDataImpl in TakeText so the test releases them.
 */
#include <gtest/gtest.h>

#include "tests/support/ref_count.h"

#include <cstdio>
#include <functional>
#include <string>

#include "common/contracts/vybase.h"
#include "common/script_exception.h"
#include "common/script_object_impl.h"
#include "common/script_string_impl.h"
#include "common/vm_data.h"
#include "tests/common/thrown_text.h"

namespace {

// A library object that keeps every default but names its own type.
class Widget : public IScriptObjectImpl {
 public:
  // Only the type name is overridden, so the "Widget" in later failure messages shows that the
  // default members read the name through the virtual GetTypeName.
  const char* GetTypeName() override { return "Widget"; }
};

struct KindCase {
  const char* label;
  std::function<IScriptUnknown*()> make;
  const char* typeName;
  // These flags are int32_t because IsObject and the other kind queries return integers, which are
  // compared against 0 or 1.
  int32_t isObject, isUserObject, isCollection, isEnumable;
};

// Collections, enumables and exceptions count as objects, while the unknown base and both strings
// do not. An enumable is also a collection, and no base here reports itself as a user object.
TEST(ScriptBases, TypeNamesAndKindFlags) {
  const KindCase cases[] = {
      {"unknown", [] { return new IScriptUnknownImpl; }, "unknown", 0, 0, 0, 0},
      {"object", [] { return new IScriptObjectImpl; }, "object", 1, 0, 0, 0},
      {"collection", [] { return new IScriptCollectionImpl; }, "collection", 1, 0, 1, 0},
      {"enumable", [] { return new IScriptEnumableImpl; }, "enumable", 1, 0, 1, 1},
      {"string", [] { return new IScriptStringImpl; }, "string", 0, 0, 0, 0},
      {"engine string", [] { return new IScriptStringImplEx; }, "string", 0, 0, 0, 0},
      {"exception", [] { return new IScriptExceptionImpl("x"); }, "exception", 1, 0, 0, 0},
  };
  for (const KindCase& c : cases) {
    // make returns a fresh object that the sobject takes for this iteration.
    sobject<IScriptUnknown> o(c.make());
    EXPECT_STREQ(o->GetTypeName(), c.typeName) << c.label;
    EXPECT_EQ(o->IsObject(), c.isObject) << c.label;
    EXPECT_EQ(o->IsUserObject(), c.isUserObject) << c.label;
    EXPECT_EQ(o->IsCollection(), c.isCollection) << c.label;
    EXPECT_EQ(o->IsEnumable(), c.isEnumable) << c.label;
  }
}

// An object that calls itself "Array", as a script class may.
class CalledArray : public IScriptObjectImpl {
 public:
  // Naming itself "Array" gives no IArray contract, so contract lookup must depend on the real
  // type, not on GetTypeName.
  const char* GetTypeName() override { return "Array"; }
};

// ScriptEnumableBase<IArray> answers as array, enumable and collection.
// ScriptCollectionBase<INode> answers as node and collection but not as enumable. No case answers
// for IMap, and a null object gives null.
TEST(ScriptBases, ContractsAnswerForWhatTheObjectIs) {
  const struct {
    const char* label;
    std::function<IScriptObject*()> make;
    bool collection, enumable, array, node;
  } cases[] = {
      {"object", [] { return new IScriptObjectImpl; }, false, false, false, false},
      {"named Array", [] { return new CalledArray; }, false, false, false, false},
      {"collection", [] { return new IScriptCollectionImpl; }, true, false, false, false},
      {"enumable", [] { return new IScriptEnumableImpl; }, true, true, false, false},
      {"array", [] { return new ScriptEnumableBase<IArray>; }, true, true, true, false},
      {"node", [] { return new ScriptCollectionBase<INode>; }, true, false, false, true},
  };
  for (const auto& c : cases) {
    sobject<IScriptObject> o(c.make());
    EXPECT_EQ(ContractOf<IScriptCollection>(o.get()) != nullptr, c.collection) << c.label;
    EXPECT_EQ(ContractOf<IScriptEnumable>(o.get()) != nullptr, c.enumable) << c.label;
    EXPECT_EQ(ContractOf<IArray>(o.get()) != nullptr, c.array) << c.label;
    EXPECT_EQ(ContractOf<INode>(o.get()) != nullptr, c.node) << c.label;
    EXPECT_EQ(ContractOf<IMap>(o.get()), nullptr) << c.label;
    if (c.collection) {
      // For collections ContractOf returns the same pointer as a dynamic_cast, so both reach the
      // same subobject.
      EXPECT_EQ(ContractOf<IScriptCollection>(o.get()), dynamic_cast<IScriptCollection*>(o.get())) << c.label;
    }
  }
  EXPECT_EQ(ContractOf<IArray>(nullptr), nullptr);
}

struct MessageCase {
  const char* label;
  std::function<void()> call;
  const char* message;
};

// Property failures read "GetProp type.name", method failures read "type.name()", and array access
// reads "type[]". The member lookups GetMemberVar and GetMemberFunction check their first argument
// first, failing with "missing arg" when there is none and "wrong data type" for a bool. Method
// names are matched case-sensitively.
TEST(ScriptBases, DefaultFailuresCarryTheExactMessages) {
  IScriptObjectImpl object;
  Widget widget;
  IScriptCollectionImpl collection;
  IScriptEnumableImpl enumable;
  _vm_data out = VmNull();
  _vm_data boolArg = VmBool(true);
  const MessageCase cases[] = {
      {"object GetProp", [&] { object.GetProp(&out, "size"); }, "GetProp object.size not implement!"},
      {"object SetProp", [&] { object.SetProp("size", VmInt(1)); }, "SetProp object.size not implement!"},
      {"type name read through the object", [&] { widget.GetProp(&out, "size"); },
       "GetProp Widget.size not implement!"},
      {"method differing in case", [&] { object.Call(&out, "tostring", 0, nullptr); },
       "object.tostring() not implement!"},
      {"unknown method of a subclass", [&] { widget.Call(&out, "Run", 0, nullptr); },
       "Widget.Run() not implement!"},
      {"GetMemberVar without argument", [&] { object.Call(&out, "GetMemberVar", 0, nullptr); },
       "missing arg"},
      {"GetMemberVar with a bool", [&] { object.Call(&out, "GetMemberVar", 1, &boolArg); },
       "wrong data type"},
      {"GetMemberFunction without argument",
       [&] { object.Call(&out, "GetMemberFunction", 0, nullptr); }, "missing arg"},
      {"GetMemberFunction with a bool",
       [&] { object.Call(&out, "GetMemberFunction", 1, &boolArg); }, "wrong data type"},
      {"member list on a collection",
       [&] { collection.Call(&out, "GetMemberVarCount", 0, nullptr); },
       "collection.GetMemberVarCount() not implement!"},
      {"collection GetArrayProp", [&] { collection.GetArrayProp(&out, VmInt(0)); },
       "GetArrayProp collection[] not implement!"},
      {"collection SetArrayProp", [&] { collection.SetArrayProp(VmInt(0), VmInt(1)); },
       "SetArrayProp collection[] not implement!"},
      {"collection GetCount", [&] { collection.GetCount(); }, "collection.GetCount() not implement!"},
      {"collection Clear", [&] { collection.Clear(); }, "collection.Clear() not implement!"},
      {"collection Add", [&] { collection.Add(VmInt(1)); }, "collection.Add() not implement!"},
      {"collection Remove", [&] { collection.Remove(VmInt(1)); }, "collection.Remove() not implement!"},
      {"enumable GetCount", [&] { enumable.GetCount(); }, "enumable.GetCount() not implement!"},
      {"enumable GetArrayProp", [&] { enumable.GetArrayProp(&out, VmInt(0)); },
       "GetArrayProp enumable[] not implement!"},
      {"enumable Iterator", [&] { enumable.Iterator(&out); }, "enumable.Iterator() not implement!"},
      {"enumable NextIterator", [&] { enumable.NextIterator(&out, VmInt(0)); },
       "enumable.NextIterator() not implement!"},
      {"enumable Each", [&] { enumable.Each(&out, VmInt(0)); }, "enumable.Each() not implement!"},
      {"enumable IsEnd", [&] { enumable.IsEnd(VmInt(0)); }, "enumable.IsEnd() not implement!"},
      {"enumable RemoveIterator", [&] { enumable.RemoveIterator(VmInt(0)); },
       "enumable.RemoveIterator() not implement!"},
  };
  // Each lambda must throw; ThrownText turns the thrown object into its message so the whole text
  // can be compared.
  for (const MessageCase& c : cases) EXPECT_EQ(ThrownText(c.call), c.message) << c.label;
}

// A null member name does not stop the call but is printed as "(null)" in the usual message.
TEST(ScriptBases, NullNamesFailLikeUnknownOnes) {
  IScriptObjectImpl object;
  IScriptCollectionImpl collection;
  _vm_data out = VmNull();
  EXPECT_EQ(ThrownText([&] { object.Call(&out, nullptr, 0, nullptr); }),
            "object.(null)() not implement!");
  EXPECT_EQ(ThrownText([&] { collection.Call(&out, nullptr, 0, nullptr); }),
            "collection.(null)() not implement!");
  EXPECT_EQ(ThrownText([&] { object.GetProp(&out, nullptr); }), "GetProp object.(null) not implement!");
}

TEST(ScriptBases, DefaultsFailWithCodeOneThrownAsScriptObject) {
  IScriptObjectImpl object;
  _vm_data out = VmNull();
  try {
    object.GetProp(&out, "x");
    FAIL() << "no exception";
  } catch (IScriptObject* e) {
    sobject<IScriptObject> held(e);
    // status starts as VT_NONE so the expectations prove that GetProp wrote both the type and the
    // value.
    _vm_data status = MakeVm(VT_NONE);
    e->GetProp(&status, "Status");
    EXPECT_EQ(status.type, VT_INT);
    EXPECT_EQ(status.i, 1);
  }
}

// A text result of a built-in method, owned by the test from here on.
std::string TakeText(const _vm_data& v) {
  // EXPECT rather than ASSERT is used because gtest's ASSERT macros only work in functions
  // returning void.
  EXPECT_EQ(v.type, VT_STRING);
  // held takes the reference to the string object, and TextOf copies the characters out before
  // held releases it.
  VmDataImpl held(v);
  return TextOf(held.s);
}

TEST(ScriptBases, BuiltInMethodsOfThePlainObject) {
  IScriptObjectImpl object;
  char address[32];
  // The plain object's ToString is its own address in printf "%p" form, so the expected text is
  // built the same way.
  std::snprintf(address, sizeof address, "%p", static_cast<void*>(&object));

  // Filling out with all bits set lets the checks see every field that the call overwrites.
  _vm_data out = MakeVm(VT_NONE, ~uint64_t(0));
  object.Call(&out, "ToString", 0, nullptr);
  ASSERT_EQ(out.type, VT_STRING);
  // Text results are handed out with count 0: the caller takes the first reference.
  EXPECT_EQ(RefCountOf(out.s), 0);
  EXPECT_EQ(TakeText(out), address);

  _vm_data index = VmInt(0);
  object.Call(&out, "GetMemberVar", 1, &index);
  ASSERT_NE(out.s, nullptr);  // an empty string object, not the null string
  EXPECT_EQ(TakeText(out), "");
  _vm_data extra[2] = {VmInt(3), VmBool(false)};  // arguments after the first are ignored
  object.Call(&out, "GetMemberFunction", 2, extra);
  ASSERT_NE(out.s, nullptr);
  EXPECT_EQ(TakeText(out), "");

  for (const char* name : {"GetMemberVarCount", "GetMemberFunctionCount"}) {
    // out is refilled with all ones on each round so a zero left by the previous name cannot pass.
    out = MakeVm(VT_NONE, ~uint64_t(0));
    object.Call(&out, name, 0, nullptr);
    EXPECT_EQ(out.type, VT_INT) << name;
    EXPECT_EQ(out.raw, 0u) << name << ": the whole payload is written";
  }
}

TEST(ScriptBases, CollectionsAnswerToString) {
  // An enumable inherits the address form of ToString from the plain object.
  IScriptEnumableImpl enumable;
  _vm_data out = VmNull();
  enumable.Call(&out, "ToString", 0, nullptr);
  char address[32];
  std::snprintf(address, sizeof address, "%p", static_cast<void*>(&enumable));
  EXPECT_EQ(TakeText(out), address);
}

TEST(ScriptBases, TakesPartInNoOperator) {
  IScriptCollectionImpl collection;
  // CanOperate returns 0 for OP_ADD, yet Operate still returns its out pointer and writes an
  // integer 0 over the whole payload.
  EXPECT_EQ(collection.CanOperate(OP_ADD), 0);
  // Starting as VT_STRING with all bits set means both the type check and the payload check fail
  // unless Operate writes them.
  _vm_data out = MakeVm(VT_STRING, ~uint64_t(0));
  EXPECT_EQ(collection.Operate(&out, OP_ADD, VmInt(2)), &out);
  EXPECT_EQ(out.type, VT_INT);
  EXPECT_EQ(out.raw, 0u);
}

// The plain string keeps null for both null and empty text, while the engine form keeps an empty
// string for both.
TEST(ScriptStringObject, EmptyTextIsNullExceptInTheEngineForm) {
  IScriptStringImpl plain;
  IScriptStringImplEx engine;
  for (const char* text : {static_cast<const char*>(nullptr), ""}) {
    // Assigning "x" first makes the null state come from the Assign under test, not from the
    // default constructor.
    plain.Assign("x");
    plain.Assign(text);
    engine.Assign(text);
    EXPECT_EQ(plain.c_str(), nullptr);
    EXPECT_STREQ(engine.c_str(), "");
  }
}

TEST(ScriptStringObject, AssignCopiesAndKeepsItsOwnBuffer) {
  IScriptStringImpl s;
  // A writable array lets the test change the source after Assign to show the text was copied.
  char source[] = "hello";
  s.Assign(source);
  source[0] = 'J';  // the caller's text may be temporary
  EXPECT_STREQ(s.c_str(), "hello");

  const char* buffer = s.c_str();
  s.Assign(buffer);
  // Assigning the object's own buffer leaves the same pointer in place.
  EXPECT_EQ(s.c_str(), buffer);
  // A text inside the old buffer is copied before the buffer goes.
  s.Assign(buffer + 2);
  EXPECT_STREQ(s.c_str(), "llo");
}

TEST(ScriptStringObject, AllocGivesAWritableTerminatedBuffer) {
  IScriptStringImpl s;
  s.Assign("old");
  // Alloc(0) replaces "old" with a non-null buffer holding only the terminator.
  char* empty = s.Alloc(0);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty[0], 0);
  EXPECT_EQ(s.c_str(), empty);  // an empty text, not null

  char* buffer = s.Alloc(5);
  ASSERT_NE(buffer, nullptr);
  EXPECT_EQ(buffer[0], 0);
  // Alloc(5) leaves room for 5 characters plus the terminator, so writing "12345" with a limit of
  // 6 fits exactly.
  std::snprintf(buffer, 6, "%s", "12345");
  EXPECT_STREQ(s.c_str(), "12345");
}

}  // namespace
