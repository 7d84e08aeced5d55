/*
 * Checks the objects the vybase root makes, both for the root linked into the test and for the
 * root taken from the shared library through dlopen. Each class in RootCases is made, counted,
 * named and flagged. Where its object is a class object, it is checked to refuse script methods
 * until Create gives an instance. Other tests drive the objects through their C++ interfaces and
 * check that the library exports get_vybase but not its internal functions.
 */
#include <gtest/gtest.h>

#include <dlfcn.h>

#include "libs/base/vybase_root.h"
#include "tests/libs/base/base_test_support.h"

using namespace base_test;

namespace {

// One class the root makes: its type name, the factory call, and the collection and enumerable
// flags it must report.
struct RootCase {
  const char* typeName;
  std::function<IScriptObject*(vybase*)> make;
  int32_t collection, enumerable;
  const char* classObjectRefusal;  // what a script method gets on the root's object, or null
};

const std::vector<RootCase>& RootCases() {
  static const std::vector<RootCase> cases = {
      {"helper", [](vybase* r) { return r->CreateHelper(); }, 0, 0, nullptr},
      {"Time", [](vybase* r) { return r->CreateTime(); }, 0, 0, "non instanced time object"},
      {"Date", [](vybase* r) { return r->CreateDate(); }, 0, 0, "non instanced date object"},
      {"DateTime", [](vybase* r) { return r->CreateDateTime(); }, 0, 0,
       "non instanced datetime object"},
      {"MemoryStream", [](vybase* r) { return r->CreateMemoryStream(); }, 0, 0, nullptr},
      {"Array", [](vybase* r) { return r->CreateArray(); }, 1, 1, "array must be created"},
      {"Map", [](vybase* r) { return r->CreateMap(); }, 1, 1, "non instanced map object"},
      {"Node", [](vybase* r) { return r->CreateNode(); }, 1, 0, nullptr},
      {"String", [](vybase* r) { return r->CreateString(); }, 0, 0, nullptr},
  };
  return cases;
}

void ExpectRootObjects(vybase* root) {
  for (const RootCase& c : RootCases()) {
    IScriptObject* o = c.make(root);
    ASSERT_NE(o, nullptr) << c.typeName;
    // AddRef answering 1 shows that a made object starts with no references; the Release at the
    // end brings it back to 0.
    EXPECT_EQ(o->AddRef(), 1) << c.typeName << " starts at count 0";
    EXPECT_STREQ(o->GetTypeName(), c.typeName);
    EXPECT_EQ(o->IsObject(), 1) << c.typeName;
    EXPECT_EQ(o->IsUserObject(), 0) << c.typeName;
    EXPECT_EQ(o->IsCollection(), c.collection) << c.typeName;
    EXPECT_EQ(o->IsEnumable(), c.enumerable) << c.typeName;
    // No class reports member variables or functions through these counts.
    EXPECT_EQ(o->GetMemberVarCount() + o->GetMemberFunctionCount(), 0) << c.typeName;
    if (c.classObjectRefusal) {
      EXPECT_EQ(ErrorOf([&] { CallMethod(o, "Nothing"); }), c.classObjectRefusal);
      VmDataImpl instance = CallMethod(o, "Create");
      EXPECT_STREQ(instance.o->GetTypeName(), c.typeName);
      // The instance made by Create answers an unknown method with some other error, not the
      // refusal.
      EXPECT_NE(ErrorOf([&] { CallMethod(instance.o, "Nothing"); }), c.classObjectRefusal);
    }
    EXPECT_EQ(o->Release(), 0);
  }
}

TEST(Root, MakesEveryClassWithItsTypeNameAndFlags) { ExpectRootObjects(VybaseRoot()); }

TEST(Root, ArraysForOtherLibrariesAreFilledThroughTheCollection) {
  // CreateArray gives the class form: the C++ Add and iteration work on it while a script Add is
  // refused.
  IArray* array = VybaseRoot()->CreateArray();
  array->AddRef();
  array->Add(VmInt(1));
  array->Add(Str("two"));
  EXPECT_EQ(GetProperty(array, "Count").i, 2);
  EXPECT_EQ(Text(GetIndex(array, VmInt(1))), "two");
  _vm_data it;
  array->Iterator(&it);
  EXPECT_FALSE(array->IsEnd(it));
  EXPECT_EQ(ErrorOf([&] { CallMethod(array, "Add", {VmInt(3)}); }), "array must be created");
  array->Release();
}

TEST(Root, InterfacesAnswerThroughTheirOwnOperations) {
  vybase* root = VybaseRoot();
  IDateTime* dt = root->CreateDateTime();
  dt->AddRef();
  dt->SetYear(2014);
  dt->SetMonth(7);
  dt->SetDay(8);
  dt->SetHour(9);
  dt->SetMinute(5);
  dt->SetSecond(3);
  // The date-time set through its setters writes as year-month-day hours:minutes:seconds with
  // leading zeros.
  EXPECT_EQ(TextForm(dt), "2014-07-08 09:05:03");
  dt->Release();

  IMemoryStream* stream = root->CreateMemoryStream();
  stream->AddRef();
  stream->Alloc(4);
  EXPECT_EQ(stream->GetSize(), 4);
  stream->Release();

  IMap* map = root->CreateMap();
  map->AddRef();
  map->SetArrayProp(Str("k"), VmInt(1));
  _vm_data out;
  VmDataImpl it(*map->Find(&out, "k"));
  EXPECT_STREQ(TextOf(map->GetKey(it)), "k");
  it.Clear();
  map->Release();

  IHelper* helper = root->CreateHelper();
  helper->AddRef();
  sstring guid;
  // AssignPointer takes over the string NewGUID returns, which must be 36 characters long.
  guid.AssignPointer(helper->NewGUID());
  EXPECT_EQ(guid.GetLength(), 36);
  helper->Release();
}

TEST(SharedLibrary, ExportsOnlyTheRoot) {
  // VYBASE_LIBRARY_PATH names the built library; RTLD_LOCAL keeps its symbols out of the global
  // scope.
  void* library = dlopen(VYBASE_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << dlerror();
  auto get = reinterpret_cast<GetVybaseFunction>(dlsym(library, "get_vybase"));
  ASSERT_NE(get, nullptr);
  vybase* root = get();
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(get(), root);  // one static root
  // The library's root is its own, not the one linked into this test.
  EXPECT_NE(root, VybaseRoot());
  ExpectRootObjects(root);
  // Internal functions stay hidden.
  EXPECT_EQ(dlsym(library, "_Z10ValueToIntRK8_vm_data"), nullptr);
  EXPECT_EQ(dlsym(library, "_Z10VybaseRootv"), nullptr);
  // Never closed: objects of the library may still be alive elsewhere.
}

}  // namespace
