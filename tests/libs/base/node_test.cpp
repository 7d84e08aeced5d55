/*
 * Tests INodeImpl, a named node over a body of text attributes and child nodes, through its script
 * members. FromString parses text into a new body, attributes are read and written by index, and
 * GetChild and AddChild let several trees hold one body. The text form writes the name, then a
 * brace block with the attributes as key:value lines in key order and each child the same way, an
 * empty name showing as "". AddChild refuses a child that would close a cycle, and the collection
 * members are refused.
 */
#include <gtest/gtest.h>

#include "common/counted.h"
#include "libs/base/array_object.h"
#include "libs/base/helper_object.h"
#include "libs/base/node_object.h"
#include "tests/libs/base/base_test_support.h"

using namespace base_test;

namespace {

sobject<INodeImpl> Parsed(const char* text) {
  sobject<INodeImpl> node(new INodeImpl);
  // FromString answers 0 for text that parsed.
  EXPECT_EQ(CallMethod(node.get(), "FromString", {Str(text)}).i, 0);
  return node;
}

VmDataImpl Obj(IScriptObject* o) { return VmDataImpl(VmObject(o)); }

TEST(Node, NewNodeHoldsAnEmptyBody) {
  sobject<INodeImpl> node(new INodeImpl);
  EXPECT_EQ(Text(GetProperty(node.get(), "Name")), "");
  EXPECT_EQ(GetProperty(node.get(), "ChildCount").i, 0);
  EXPECT_EQ(TextForm(node.get()), "\"\"\n{\n}\n");
  VmDataImpl made = CallMethod(node.get(), "Create");
  EXPECT_NE(made.o, node.get());
  EXPECT_STREQ(made.o->GetTypeName(), "Node");
  EXPECT_EQ(node->IsCollection(), 1);
  EXPECT_EQ(node->IsEnumable(), 0);
}

TEST(Node, FromStringKeepsTheFirstTopLevelBody) {
  // Only the first top-level body is kept; the other body after it is dropped.
  auto node = Parsed("server { port:80 vd { name:a } vd { name:b } }\nother { x:1 }");
  EXPECT_EQ(Text(GetProperty(node.get(), "Name")), "server");
  EXPECT_EQ(GetProperty(node.get(), "ChildCount").i, 2);
  EXPECT_EQ(Text(GetIndex(node.get(), Str("port"))), "80");
  EXPECT_EQ(TextForm(node.get()), "server\n{\nport:80\nvd\n{\nname:a\n}\nvd\n{\nname:b\n}\n}\n");

  // Empty text, or text that is no body, leaves an empty unnamed body.
  CallMethod(node.get(), "FromString", {Str("")});
  EXPECT_EQ(TextForm(node.get()), "\"\"\n{\n}\n");
  CallMethod(node.get(), "FromString", {Str("not a body")});
  EXPECT_EQ(GetProperty(node.get(), "ChildCount").i, 0);
}

TEST(Node, AttributesAreReadByIndexNotAsProperties) {
  auto node = Parsed("server { port:80 }");
  // Attributes are not properties; an absent attribute reads as empty text rather than an error as
  // in a map.
  EXPECT_EQ(ErrorOf([&] { GetProperty(node.get(), "port"); }), "Node.port not implement!");
  EXPECT_EQ(Text(GetIndex(node.get(), Str("missing"))), "");
  // Keys and values are kept as text: int 7 becomes the key 7 and double 1.5 reads 1.5.
  node->SetArrayProp(VmInt(7), VmDouble(1.5));
  EXPECT_EQ(Text(GetIndex(node.get(), Str("7"))), "1.5");

  // The Value property lives in the attribute __value__, so each path reads what the other wrote.
  node->SetProp("Value", VmInt(42));
  EXPECT_EQ(Text(GetIndex(node.get(), Str("__value__"))), "42");
  node->SetArrayProp(Str("__value__"), Str("direct"));
  EXPECT_EQ(Text(GetProperty(node.get(), "Value")), "direct");

  node->SetProp("Name", VmInt(5));
  node->SetProp("Other", VmInt(1));  // ignored
  node->SetProp(nullptr, VmInt(1));
  EXPECT_EQ(Text(GetProperty(node.get(), "Name")), "5");
  // Attribute lines come in byte order of the key: 7 is 0x37, _ is 0x5F and p is 0x70.
  EXPECT_EQ(TextForm(node.get()), "5\n{\n7:1.5\n__value__:direct\nport:80\n}\n");
}

TEST(Node, ChildrenAreSharedBodies) {
  auto parent = Parsed("root { a { } }");
  // GetChild gives a node on the child's own body, so writing through it changes the parent's text
  // form.
  VmDataImpl child = CallMethod(parent.get(), "GetChild", {Str("0")});
  static_cast<INodeImpl*>(child.o)->SetArrayProp(Str("k"), Str("v"));
  EXPECT_EQ(TextForm(parent.get()), "root\n{\na\n{\nk:v\n}\n}\n");

  sobject<INodeImpl> shared(new INodeImpl);
  shared->SetProp("Name", Str("s"));
  auto other = Parsed("other { }");
  EXPECT_EQ(CallMethod(parent.get(), "AddChild", {Obj(shared.get())}).i, 0);
  CallMethod(other.get(), "AddChild", {Obj(shared.get())});
  // Written after both AddChild calls, the value still shows under other, so both parents hold the
  // body of shared.
  shared->SetProp("Value", Str("both"));
  EXPECT_EQ(TextForm(other.get()), "other\n{\ns\n{\n__value__:both\n}\n}\n");
  EXPECT_EQ(GetProperty(parent.get(), "ChildCount").i, 2);

  // Replacing a node's body leaves the trees that hold the old one alone.
  CallMethod(shared.get(), "FromString", {Str("fresh { }")});
  EXPECT_EQ(TextForm(other.get()), "other\n{\ns\n{\n__value__:both\n}\n}\n");
}

TEST(Node, GetChildOutsideTheChildrenGivesAnEmptyNode) {
  auto parent = Parsed("root { a { } }");
  // Index 1 with one child, -1 and 9 all lie outside, and each gives an empty node instead of an
  // error.
  for (VmDataImpl index : {VmDataImpl(VmInt(1)), VmDataImpl(VmInt(-1)), VmDataImpl(Str("9"))}) {
    VmDataImpl child = CallMethod(parent.get(), "GetChild", {index});
    EXPECT_EQ(TextForm(child.o), "\"\"\n{\n}\n");
  }
}

TEST(Node, AddChildRefusesCycles) {
  auto top = Parsed("top { }");
  sobject<INodeImpl> middle(new INodeImpl), bottom(new INodeImpl);
  CallMethod(top.get(), "AddChild", {Obj(middle.get())});
  CallMethod(middle.get(), "AddChild", {Obj(bottom.get())});
  struct Case { const char* name; INodeImpl* parent; INodeImpl* child; };
  const Case cases[] = {
      {"itself", top.get(), top.get()},
      {"its parent", middle.get(), top.get()},
      {"its grandparent", bottom.get(), top.get()},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ErrorOf([&] { CallMethod(c.parent, "AddChild", {Obj(c.child)}); }), "node cycle")
        << c.name;
  }
  // The refused calls left the tree as it was: top over middle over bottom, both unnamed.
  EXPECT_EQ(TextForm(top.get()), "top\n{\n\"\"\n{\n\"\"\n{\n}\n}\n}\n");
  // The same body twice below one parent is no cycle.
  EXPECT_EQ(ErrorOf([&] { CallMethod(top.get(), "AddChild", {Obj(bottom.get())}); }), "");
  // bottom now hangs both under top directly and under middle.
  EXPECT_EQ(GetProperty(top.get(), "ChildCount").i, 2);
}

// Each AddChild checks for a cycle; a check that walked the whole subtree made
// a chain built from its leaf upwards take quadratic time.
TEST(Node, DeepChainsBuildFromEitherEnd) {
  // 20000 levels are built bottom up, then 20000 more are grown downward from the leaf, each
  // AddChild doing its own cycle check.
  const int depth = 20000;
  sobject<INodeImpl> leaf(new INodeImpl);
  sobject<INodeImpl> top = leaf;
  for (int i = 1; i < depth; ++i) {
    sobject<INodeImpl> parent(new INodeImpl);
    ASSERT_EQ(CallMethod(parent.get(), "AddChild", {Obj(top.get())}).i, 0);
    top = parent;
  }
  // A second chain grown downwards from the first one's leaf.
  sobject<INodeImpl> grown = leaf;
  for (int i = 1; i < depth; ++i) {
    sobject<INodeImpl> child(new INodeImpl);
    ASSERT_EQ(CallMethod(grown.get(), "AddChild", {Obj(child.get())}).i, 0);
    grown = child;
  }

  // Walking down from the top through GetChild must find one child at each level and end on the
  // leaf's body.
  VmDataImpl walked = Obj(top.get());
  for (int i = 1; i < depth; ++i) {
    ASSERT_EQ(GetProperty(walked.o, "ChildCount").i, 1) << i;
    walked = CallMethod(walked.o, "GetChild", {VmInt(0)});
  }
  EXPECT_EQ(static_cast<INodeImpl*>(walked.o)->Body(), leaf->Body());
  EXPECT_EQ(GetProperty(leaf.get(), "ChildCount").i, 1) << "the second chain hangs below the first";

  // grown lies below top through the leaf, so adding top under grown is a cycle and is refused
  // without change.
  EXPECT_EQ(ErrorOf([&] { CallMethod(grown.get(), "AddChild", {Obj(top.get())}); }), "node cycle");
  EXPECT_EQ(GetProperty(grown.get(), "ChildCount").i, 0);
}

TEST(Node, Failures) {
  sobject<INodeImpl> node(new INodeImpl);
  sobject<IArrayImpl> array(new IArrayImpl(true));
  for (const char* method : {"GetChild", "AddChild", "FromString"}) {
    EXPECT_EQ(ErrorOf([&] { CallMethod(node.get(), method); }), "missing arg") << method;
  }
  // A non-object or null argument is a wrong arg; an object that is not a Node is a wrong data
  // type.
  EXPECT_EQ(ErrorOf([&] { CallMethod(node.get(), "AddChild", {VmInt(1)}); }), "wrong arg");
  EXPECT_EQ(ErrorOf([&] { CallMethod(node.get(), "AddChild", {VmNull()}); }), "wrong arg");
  EXPECT_EQ(ErrorOf([&] { CallMethod(node.get(), "AddChild", {Obj(array.get())}); }),
            "wrong data type");
  EXPECT_EQ(ErrorOf([&] { node->GetCount(); }), "Node.GetCount() not implement!");
  EXPECT_EQ(ErrorOf([&] { node->Clear(); }), "Node.Clear() not implement!");
  EXPECT_EQ(ErrorOf([&] { node->Add(VmInt(1)); }), "Node.Add() not implement!");
  EXPECT_EQ(ErrorOf([&] { node->Remove(VmInt(1)); }), "Node.Remove() not implement!");
  EXPECT_EQ(ErrorOf([&] { CallMethod(node.get(), "getChild", {VmInt(0)}); }),
            "Node.getChild() not implement!");
  EXPECT_EQ(ErrorOf([&] { GetProperty(node.get(), "name"); }), "Node.name not implement!");

  sobject<IHelperImpl> helper(new IHelperImpl);
  // Converting a node to JSON reaches its GetCount, so the helper fails with the node's refusal.
  EXPECT_EQ(ErrorOf([&] { CallMethod(helper.get(), "ConvertToJson", {Obj(node.get())}); }),
            "Node.GetCount() not implement!");
}

}  // namespace
