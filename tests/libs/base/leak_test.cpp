// 100,000 create, use and release cycles of each class must leave nothing behind.
#include <gtest/gtest.h>

#include "libs/base/vybase_root.h"
#include "tests/libs/base/base_test_support.h"

using namespace base_test;

namespace {

// Makes an object through the root, holds it as a script would, uses it, drops it.
template <class Make, class Use>
void Cycle(Make make, Use use) {
  // held keeps a reference to the object as a script variable would. The use function receives the
  // plain pointer, and the reference is dropped when held leaves scope at the end of Cycle.
  VmDataImpl held(VmObject(make(VybaseRoot())));
  use(held.o);
}

TEST(Leaks, Array) {
  ExpectNoLeakOverCycles([] {
    Cycle([](vybase* r) { return r->CreateArray(); }, [](IScriptObject* cls) {
      // Create on the class object gives an instance, and calling Create on that instance gives a
      // second array.
      VmDataImpl a = CallMethod(cls, "Create");
      VmDataImpl inner = CallMethod(a.o, "Create");
      CallMethod(a.o, "Add", {VmInt(1), Str("text"), inner, a});  // a holds itself here
      CallMethod(a.o, "Remove", {Str("text")});
      TextForm(inner.o);
      CallMethod(a.o, "Clear");  // which breaks that cycle
    });
  });
}

TEST(Leaks, Map) {
  ExpectNoLeakOverCycles([] {
    Cycle([](vybase* r) { return r->CreateMap(); }, [](IScriptObject* cls) {
      VmDataImpl m = CallMethod(cls, "Create");
      // The map's C++ interface is used directly so that its iterator and find calls are exercised
      // too.
      auto* map = static_cast<IMap*>(m.o);
      map->SetArrayProp(Str("a"), Str("value"));
      map->SetArrayProp(VmInt(2), CallMethod(cls, "Create"));
      map->SetArrayProp(Str("a"), VmInt(3));
      _vm_data out;
      // Removing the entry through an iterator must release both the key and the value.
      VmDataImpl it(*map->Iterator(&out));
      map->RemoveIterator(it);
      VmDataImpl found(*map->Find(&out, "2"));
    });
  });
}

TEST(Leaks, Node) {
  ExpectNoLeakOverCycles([] {
    Cycle([](vybase* r) { return r->CreateNode(); }, [](IScriptObject* node) {
      CallMethod(node, "FromString", {Str("a { k:v b { } }")});
      // Parsing the text builds child nodes, and GetChild(0) is the first of them.
      VmDataImpl child = CallMethod(node, "GetChild", {VmInt(0)});
      VmDataImpl fresh = CallMethod(node, "Create");
      CallMethod(child.o, "AddChild", {fresh});
      ErrorOf([&] { CallMethod(fresh.o, "AddChild", {VmObject(node)}); });  // refused cycle
      node->SetProp("Value", Str("x"));
      TextForm(node);
    });
  });
}

TEST(Leaks, String) {
  ExpectNoLeakOverCycles([] {
    Cycle([](vybase* r) { return r->CreateString(); }, [](IScriptObject* s) {
      CallMethod(s, "Split", {Str("a,b,,c"), Str(",")});
      CallMethod(s, "Replace", {Str("aaaa"), Str("a"), Str("bb")});
      CallMethod(s, "Trim", {Str("  x  ")});
      // Mid given a text argument fails, and the failure path must free what it allocated as well.
      ErrorOf([&] { CallMethod(s, "Mid", {Str("x")}); });
    });
  });
}

TEST(Leaks, Dates) {
  ExpectNoLeakOverCycles([] {
    Cycle([](vybase* r) { return r->CreateDate(); }, [](IScriptObject* cls) {
      VmDataImpl d = CallMethod(cls, "Create", {VmInt(2014)});
      CallMethod(d.o, "FromString", {Str("2014-7-8")});
      _vm_data out;
      d.o->Operate(&out, OP_LT, Str("2015-1-1"));
      // An integer operand is refused, and the refusal is run so its path is exercised too.
      ErrorOf([&] { d.o->Operate(&out, OP_LT, VmInt(1)); });
    });
    Cycle([](vybase* r) { return r->CreateTime(); }, [](IScriptObject* cls) {
      VmDataImpl t = CallMethod(cls, "Create");
      CallMethod(t.o, "FromString", {Str("1:2:3")});
      TextForm(t.o);
    });
    Cycle([](vybase* r) { return r->CreateDateTime(); }, [](IScriptObject* cls) {
      VmDataImpl dt = CallMethod(cls, "Create");
      GetProperty(dt.o, "Date");
      GetProperty(dt.o, "Time");
      // The class object refuses the Date property. The error is caught so that the cycle
      // continues.
      ErrorOf([&] { GetProperty(cls, "Date"); });
    });
  });
}

TEST(Leaks, MemoryStream) {
  ExpectNoLeakOverCycles([] {
    Cycle([](vybase* r) { return r->CreateMemoryStream(); }, [](IScriptObject* o) {
      auto* stream = static_cast<IMemoryStream*>(o);
      stream->Alloc(64);
      // Allocating a second time, at a smaller size, must release the first buffer.
      stream->Alloc(16);
      CallMethod(o, "Create");
    });
  });
}

TEST(Leaks, Helper) {
  ExpectNoLeakOverCycles([] {
    Cycle([](vybase* r) { return r->CreateHelper(); }, [](IScriptObject* helper) {
      CallMethod(helper, "NewGUID");
      CallMethod(helper, "HtmlEncode", {Str("<a>\t")});
      // An array class object is made through the root only for this call. The temporary value
      // holding it is dropped after Create returns, leaving list as the only reference to the new
      // array.
      VmDataImpl list = CallMethod(VmDataImpl(VmObject(VybaseRoot()->CreateArray())).o, "Create");
      CallMethod(list.o, "Add", {Str("中"), VmInt(1)});
      CallMethod(helper, "ConvertToJson", {list});
    });
  });
}

}  // namespace
