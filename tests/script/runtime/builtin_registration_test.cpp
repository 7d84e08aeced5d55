/*
 * Checks what RegisterBuiltins and RegisterPredefinedObjects put into a ScriptRegistry for
 * different sets of library roots. The stub roots return Made objects whose type name records
 * which create call made them, so each lookup can be checked by type name alone. Registered
 * resolves a name the way a run would. A name found with a run slot has no shared object, so a
 * fresh object is made from that slot and read. Pages built with TreeBuilder and run through
 * RunModule then show how those names behave inside a run.
 */
#include "script/runtime/builtin_registration.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "libs/base/vybase_root.h"
#include "test_objects.h"
#include "tree_builder.h"

namespace {

using namespace testtree;

// An object named after the operation that made it.
class Made : public IScriptObjectImpl {
 public:
  // Keeps the pointer, not a copy of the text; every caller here passes a string literal, which
  // outlives the object.
  explicit Made(const char* name) : name_(name) {}
  const char* GetTypeName() override { return name_; }

 private:
  const char* name_;
};

class StubDb final : public vydb {
 public:
  IScriptObject* CreateConnection() override { return new Made("Connection"); }
  IScriptObject* CreateStatement() override { return new Made("Statement"); }
};

class StubEncrypt final : public vyencrypt {
 public:
  IScriptObject* CreateMd5() override { return new Made("Md5"); }
  IScriptObject* CreateBase64() override { return new Made("Base64"); }
  IScriptObject* CreateAes() override { return new Made("Aes"); }
};

// The type name of what the registry holds under name; "-" when not registered.
// A class object that each run makes is made here once to look at.
std::string Registered(const ScriptRegistry& registry, const char* name) {
  IScriptObject* object = nullptr;
  int32_t runSlot = -1;
  // A missing name gives "-". This tells an unregistered name apart from a registered one whose
  // object is null.
  if (!registry.FindObject(name, &object, &runSlot)) return "-";
  sobject<IScriptObject> made;
  // A non-negative slot means the entry holds no shared object and each run makes its own. made
  // keeps that object alive while its name is read. The returned std::string is built before made
  // goes out of scope.
  if (runSlot >= 0) {
    made = registry.MakeRunObject(runSlot);
    object = made.get();
  }
  // "null" means the entry exists but holds neither an object nor a slot.
  return object ? object->GetTypeName() : "null";
}

// The native functions a registration must provide whether or not any library root is present.
const char* const kNatives[] = {"new",      "echo",   "typeof",    "halt",      "__prop",   "__call",
                                "__call2",  "redirect", "istype", "clearecho", "callstack", "__modulecall"};

// Each library name paired with the type name its object reports. A type name need not match its
// name, as tool shows. connection, statement, md5, base64 and aes come from the stub roots below.
const struct {
  const char* name;
  const char* type;
} kLibraryObjects[] = {
    {"string", "String"},   {"time", "Time"},         {"node", "Node"},          {"MemoryStream", "MemoryStream"},
    {"map", "Map"},         {"tool", "helper"},       {"datetime", "DateTime"},  {"date", "Date"},
    {"array", "Array"},     {"connection", "Connection"}, {"statement", "Statement"}, {"md5", "Md5"},
    {"base64", "Base64"},   {"aes", "Aes"},
};

TEST(Registration, WithoutLibrariesOnlyTheNativesAndStringBuffer) {
  ScriptRegistry registry;
  // An empty LibraryRoots gives no root, so only what needs no library is registered.
  RegisterBuiltins(registry, LibraryRoots{});
  for (const char* name : kNatives) {
    NativeFunction function = nullptr;
    EXPECT_TRUE(registry.FindNative(name, &function)) << name;
    // Being found is not enough: each native name must also carry a function.
    EXPECT_NE(function, nullptr) << name;
  }
  EXPECT_EQ(Registered(registry, "stringbuffer"), "StringBuffer");
  for (const auto& entry : kLibraryObjects) EXPECT_EQ(Registered(registry, entry.name), "-") << entry.name;
  // A library name then reads like any name nothing declares.
  TreeBuilder b;
  b.Main(Stmts(b.EchoOf(b.CallNative("typeof", Args(b.Var("tool")))),
               b.EchoOf(b.CallNative("typeof", Args(b.Var("array"))))));
  // typeof echoes "null" for each name with nothing between them, hence "nullnull".
  EXPECT_EQ(RunModule(b.module(), &registry).output, "nullnull");
}

TEST(Registration, EachPresentRootGivesItsClassObjects) {
  StubDb db;
  StubEncrypt encrypt;
  ScriptRegistry registry;
  // The roots are in the order vybase, database, encryption; the partial case below shows this by
  // putting db second.
  RegisterPredefinedObjects(registry, LibraryRoots{VybaseRoot(), &db, &encrypt});
  EXPECT_EQ(Registered(registry, "stringbuffer"), "StringBuffer");
  // With all three roots, every library name resolves, and the stub-made ones report their Made
  // type names.
  for (const auto& entry : kLibraryObjects) EXPECT_EQ(Registered(registry, entry.name), entry.type) << entry.name;
  // Only the database root present: the others' names stay free.
  ScriptRegistry partial;
  RegisterPredefinedObjects(partial, LibraryRoots{nullptr, &db, nullptr});
  EXPECT_EQ(Registered(partial, "connection"), "Connection");
  EXPECT_EQ(Registered(partial, "array"), "-");
  EXPECT_EQ(Registered(partial, "md5"), "-");
}

TEST(Registration, VyBaseClassObjectsAreEachRunsOwnUntilAHostReplacesOne) {
  ScriptRegistry registry;
  RegisterBuiltins(registry, LibraryRoots{VybaseRoot(), nullptr, nullptr});
  TreeBuilder b;
  b.Main(Stmts(b.EchoOf(b.CallNative("typeof", Args(b.Var("map"))))));
  // Before any host change, each run makes its own map from the slot, so typeof shows Map.
  EXPECT_EQ(RunModule(b.module(), &registry).output, "Map");
  IScriptObject* object = nullptr;
  int32_t runSlot = -1;
  ASSERT_TRUE(registry.FindObject("map", &object, &runSlot));
  // A per-run entry carries a slot and no shared object.
  EXPECT_GE(runSlot, 0);
  EXPECT_EQ(object, nullptr);
  // SetObject replaces the per-run entry with one shared object. The slot becomes -1, and the next
  // run sees the host's object instead of making a Map.
  registry.SetObject("map", new Made("HostMap"));
  ASSERT_TRUE(registry.FindObject("map", &object, &runSlot));
  EXPECT_EQ(runSlot, -1);
  EXPECT_EQ(RunModule(b.module(), &registry).output, "HostMap");
}

TEST(Registration, DatabaseClassObjectsAreEachRunsOwnToo) {
  int destroyed = 0;
  class Counting final : public vydb {
   public:
    explicit Counting(int* destroyed) : destroyed_(destroyed) {}
    IScriptObject* CreateConnection() override { return new Tracked(destroyed_); }
    IScriptObject* CreateStatement() override { return new Tracked(destroyed_); }

   private:
    int* destroyed_;
  } db(&destroyed);
  ScriptRegistry registry;
  // Each Tracked object is given the counter. Registering these names only records run slots, so
  // no Tracked object exists yet.
  RegisterPredefinedObjects(registry, LibraryRoots{nullptr, &db, nullptr});
  // Both database names resolve to run slots, the same as the vybase class objects.
  for (const char* name : {"connection", "statement"}) {
    IScriptObject* object = nullptr;
    int32_t runSlot = -1;
    ASSERT_TRUE(registry.FindObject(name, &object, &runSlot)) << name;
    EXPECT_GE(runSlot, 0) << name;
  }
  EXPECT_EQ(destroyed, 0) << "nothing is made until a run names it";
}

TEST(Registration, TheRegistryHoldsTheOnlyReferenceToEachObject) {
  int destroyed = 0;
  class Counting final : public vyencrypt {
   public:
    explicit Counting(int* destroyed) : destroyed_(destroyed) {}
    IScriptObject* CreateMd5() override { return new Tracked(destroyed_); }
    IScriptObject* CreateBase64() override { return new Tracked(destroyed_); }
    IScriptObject* CreateAes() override { return new Tracked(destroyed_); }

   private:
    int* destroyed_;
  } encrypt(&destroyed);
  {
    ScriptRegistry registry;
    // Registering with the encryption root makes its three objects for this registry.
    RegisterPredefinedObjects(registry, LibraryRoots{nullptr, nullptr, &encrypt});
    EXPECT_EQ(destroyed, 0);
  }
  // Leaving the scope destroys the registry, and all three objects die with it. The count going
  // from 0 to 3 shows that nothing else held a reference.
  EXPECT_EQ(destroyed, 3);
}

TEST(Registration, ScriptsCreateAndEnumerateLibraryObjects) {
  ScriptRegistry registry;
  RegisterBuiltins(registry, LibraryRoots{VybaseRoot(), nullptr, nullptr});
  TreeBuilder b;
  // array.Create makes a list, and Add appends 1 and then "x". The loop echoes each element
  // followed by a comma, and element 1 reads "x" again, which gives "1,x,x".
  b.Main(Stmts(b.Decl("a", b.CallOn(b.Var("array"), "Create")), b.CallOn(b.Var("a"), "Add", Args(b.Int(1))),
               b.CallOn(b.Var("a"), "Add", Args(b.Str("x"))),
               b.Each("v", b.Var("a"), Stmts(b.EchoOf(b.Var("v")), b.Say(","))),
               b.EchoOf(b.At(b.Var("a"), b.Int(1)))));
  RunResult run = RunModule(b.module(), &registry);
  EXPECT_EQ(run.error, "");
  EXPECT_EQ(run.output, "1,x,x");
}

}  // namespace
