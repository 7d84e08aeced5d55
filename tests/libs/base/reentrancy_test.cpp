// Members whose argument's text form, or whose released element, runs a script that
// changes the very object being worked on: nothing may be read or written through
// a pointer that the script has freed (ASan shows it).
#include <gtest/gtest.h>

#include "common/counted.h"
#include "libs/base/array_object.h"
#include "libs/base/map_object.h"
#include "libs/base/node_object.h"
#include "tests/libs/base/base_test_support.h"
#include "tests/libs/base/scripted_object.h"

using namespace base_test;

namespace {

VmDataImpl Obj(IScriptObject* o) { return VmDataImpl(VmObject(o)); }

// The text form gives the node a new body, freeing the one the member was about to use.
VmDataImpl ReplacingBody(INodeImpl* node, const char* text) {
  // The ScriptedObject's text form is the given text, and taking it runs the lambda, which gives
  // the node an empty fresh body.
  return Obj(new ScriptedObject(text, [node] { CallMethod(node, "FromString", {Str("fresh{}")}); }));
}

// Each case hands a member an argument whose conversion replaces the body. Name and Value take the
// text, a set attribute lands in the fresh body, the old key is no longer found, and GetChild of 0
// on a childless body gives an empty name.
TEST(Reentrancy, NodeMembersConvertTheirArgumentsBeforeTouchingTheBody) {
  const struct {
    const char* label;
    std::function<std::string(INodeImpl*)> act;
    const char* result;
  } cases[] = {
      {"Name", [](INodeImpl* n) { n->SetProp("Name", ReplacingBody(n, "x"));
                                  return Text(GetProperty(n, "Name")); }, "x"},
      {"Value", [](INodeImpl* n) { n->SetProp("Value", ReplacingBody(n, "v"));
                                   return Text(GetProperty(n, "Value")); }, "v"},
      {"set by a key", [](INodeImpl* n) { n->SetArrayProp(ReplacingBody(n, "k"), Str("1"));
                                          return Text(GetIndex(n, Str("k"))); }, "1"},
      {"set a value", [](INodeImpl* n) { n->SetArrayProp(Str("k"), ReplacingBody(n, "2"));
                                         return Text(GetIndex(n, Str("k"))); }, "2"},
      {"get by a key", [](INodeImpl* n) { return Text(GetIndex(n, ReplacingBody(n, "old"))); }, ""},
      {"GetChild", [](INodeImpl* n) {
         VmDataImpl child = CallMethod(n, "GetChild", {ReplacingBody(n, "0")});
         return Text(GetProperty(child.o, "Name")); }, ""},
  };
  for (const auto& c : cases) {
    sobject<INodeImpl> node(new INodeImpl);
    // Every case starts on a body with the attribute old and one child, so a ChildCount of 0
    // afterwards shows the fresh body is in use.
    CallMethod(node.get(), "FromString", {Str("first{ old:1 child{} }")});
    EXPECT_EQ(c.act(node.get()), c.result) << c.label;
    EXPECT_EQ(Text(GetProperty(node.get(), "ChildCount")), "0") << c.label << ": the new body is used";
  }
}

TEST(Reentrancy, AnArraysTextIsWrittenFromItsElementsAsTheWriteBegan) {
  const struct {
    const char* label;
    std::function<void(IArrayImpl*)> change;
  } cases[] = {
      {"cleared", [](IArrayImpl* a) { a->Clear(); }},
      {"grown", [](IArrayImpl* a) { for (int i = 0; i < 100; ++i) a->Add(VmInt(i)); }},
  };
  for (const auto& c : cases) {
    sobject<IArrayImpl> a(new IArrayImpl(true));
    IArrayImpl* raw = a.get();
    // While the first element's text is taken, the script clears the array or adds a hundred
    // elements; the text must still come from the three elements present when the write began.
    a->Add(Obj(new ScriptedObject("s", [raw, &c] { c.change(raw); })));
    a->Add(VmInt(1));
    a->Add(Str("2"));
    EXPECT_EQ(TextForm(a.get()), "s12") << c.label;
    a->Clear();
  }
}

TEST(Reentrancy, AnOverwrittenElementIsReleasedOnlyOnceItsSlotHoldsTheNewValue) {
  sobject<IArrayImpl> a(new IArrayImpl(true));
  IArrayImpl* raw = a.get();
  // The third argument runs when the object ends; here it clears the array.
  a->Add(Obj(new ScriptedObject("s", {}, [raw] { raw->Clear(); })));
  a->Add(VmInt(1));
  // Overwriting slot 0 ends the scripted object, and its Clear runs after 5 is stored, so the
  // array ends up empty.
  a->SetArrayProp(VmInt(0), VmInt(5));
  EXPECT_EQ(a->GetCount(), 0) << "the old element's end cleared the array after the store";
}

TEST(Reentrancy, AMapValueWrittenByTheOldValuesEndStandsAndIsNotLeaked) {
  sobject<IMapImpl> m(new IMapImpl(true));
  IMapImpl* raw = m.get();
  int laterEnded = 0;
  m->SetArrayProp(Str("k"), Obj(new ScriptedObject("old", {}, [raw, &laterEnded] {
                    raw->SetArrayProp(Str("k"), Obj(new ScriptedObject("later", {}, [&laterEnded] { ++laterEnded; })));
                  })));
  // Storing new ends the old value, whose end writes a fresh object under the same key.
  m->SetArrayProp(Str("k"), Str("new"));
  EXPECT_EQ(Text(GetIndex(m.get(), Str("k"))), "later") << "the old value's end wrote after the store";
  EXPECT_EQ(m->GetCount(), 1);
  // later was neither overwritten by new nor released; it ends only with the map.
  EXPECT_EQ(laterEnded, 0);
  m.Reset();
  EXPECT_EQ(laterEnded, 1) << "the later value goes with the map";
}

TEST(Reentrancy, AMapValueWhoseEndClearsTheMapLeavesItEmpty) {
  sobject<IMapImpl> m(new IMapImpl(true));
  IMapImpl* raw = m.get();
  m->SetArrayProp(Str("a"), VmInt(1));
  m->SetArrayProp(Str("k"), Obj(new ScriptedObject("old", {}, [raw] { raw->Clear(); })));
  // Clearing from within the old value's end removes the entry a as well, leaving a count of 0.
  m->SetArrayProp(Str("k"), Str("new"));
  EXPECT_EQ(m->GetCount(), 0) << "the old value's end cleared the map after the store";
}

}  // namespace
