/*
 * These tests cover the compiler's symbol support. They check how the reference-counted list holds
 * its objects, how scopes in ISymbolTable bound a lookup by depth, and how ScopeGuard pops a scope
 * during unwinding. They also check the name lookup helpers over page elements and the registry,
 * and FindText. The fixture gives each test a fresh table with no scope. Declare wraps a new
 * IElemVar in an ISymbol and adds it to the innermost scope, while elements keeps those variables
 * alive so their flags can be read afterwards.
 */
#include "script/compiler/symbols.h"

#include <gtest/gtest.h>

#include "script/compiler/messages.h"
#include "script/compiler/name_lookup.h"
#include "script/runtime/registry.h"

namespace {

// Counts its own destruction, to see the list's references.
class Counted : public sobject_base {
 public:
  // The counter belongs to the test; the object only increments it, once, in its destructor.
  explicit Counted(int* destroyed) : destroyed_(destroyed) {}
  ~Counted() override { ++*destroyed_; }

 private:
  int* destroyed_;
};

// Trace: three objects are inserted, with front put first. RemoveFirst hands front to taken, so
// nothing is destroyed until Reset (1). Clear then releases the other two (3), and RemoveLast on
// the empty list reports false.
TEST(SymbolList, InsertRemoveAndRelease) {
  int destroyed = 0;
  sobjlist<Counted> list;
  list.InsertBefore(list.First(), new Counted(&destroyed));  // into an empty list: append
  list.Append(new Counted(&destroyed));
  Counted* front = new Counted(&destroyed);
  list.InsertBefore(list.First(), front);
  EXPECT_EQ(list.GetCount(), 3);
  EXPECT_EQ(list.First()->object.get(), front);

  sobject<Counted> taken;
  ASSERT_TRUE(list.RemoveFirst(taken));
  EXPECT_EQ(taken.get(), front);
  EXPECT_EQ(destroyed, 0);  // the holder keeps it alive
  taken.Reset();
  EXPECT_EQ(destroyed, 1);
  list.Clear();
  EXPECT_EQ(destroyed, 3);
  EXPECT_EQ(list.GetCount(), 0);
  EXPECT_FALSE(list.RemoveLast(taken));
}

class SymbolTableTest : public ::testing::Test {
 protected:
  // No scope is pushed here; each test pushes the scopes it needs.
  void SetUp() override { table = new ISymbolTable; }

  // Declares a name of a kind in the innermost scope, as the generator does.
  void Declare(const char* name, int32_t kind) {
    // The element goes into elements before the symbol refers to it, so a test can inspect it by
    // index in declaration order.
    sobject<IElemVar> element;
    ResetToNew(element);
    elements.Append(element.get());
    sobject<ISymbol> symbol(new ISymbol(name, kind, element.get()));
    table->Innermost()->Add(symbol.get());
  }

  sobject<ISymbolTable> table;
  sobjarray<IElemVar> elements;
};

// The third argument of Find bounds how many scopes are searched, counting from the innermost. 1
// searches only the method body, and 2 adds the class scope but not the page. 0 and -1 search
// every scope.
TEST_F(SymbolTableTest, DepthLimitCountsInnermostScopes) {
  table->PushScope();  // page
  Declare("page", SK_VAR);
  table->PushScope();  // class
  Declare("member", SK_MEMBER);
  table->PushScope();  // method body
  Declare("local", SK_VAR);
  EXPECT_EQ(table->GetScopeCount(), 3);
  // Levels start at 0, so the third scope pushed has level 2.
  EXPECT_EQ(table->Innermost()->level, 2);

  EXPECT_NE(table->Find("local", SK_VAR, 1), nullptr);
  EXPECT_EQ(table->Find("member", SK_MEMBER, 1), nullptr);
  EXPECT_NE(table->Find("member", SK_MEMBER, 2), nullptr);
  EXPECT_EQ(table->Find("page", SK_VAR, 2), nullptr);
  EXPECT_NE(table->Find("page", SK_VAR, 0), nullptr);
  EXPECT_NE(table->Find("page", SK_VAR, -1), nullptr);

  // Popping the body scope drops its names and makes the class scope innermost, so depth 1 now
  // reaches the member.
  table->PopScope();
  EXPECT_EQ(table->Find("local", SK_VAR, 0), nullptr);
  EXPECT_NE(table->Find("member", SK_MEMBER, 1), nullptr);
}

// Lookup matches both the kind and the exact, case-sensitive name. One name declared under two
// kinds gives two distinct symbols.
TEST_F(SymbolTableTest, KindsAndNamesAreSeparate) {
  table->PushScope();
  Declare("x", SK_VAR);
  Declare("x", SK_FUNCTION);
  Declare("", SK_LOCAL);
  ISymbol* var = table->Find("x", SK_VAR, 0);
  ISymbol* function = table->Find("x", SK_FUNCTION, 0);
  ASSERT_NE(var, nullptr);
  ASSERT_NE(function, nullptr);
  EXPECT_NE(var, function);
  EXPECT_EQ(table->Find("x", SK_CLASS, 0), nullptr);
  EXPECT_EQ(table->Find("X", SK_VAR, 0), nullptr);  // case matters

  // An empty name finds only the empty name, and a name never finds it.
  EXPECT_NE(table->Find("", SK_LOCAL, 0), nullptr);
  EXPECT_EQ(table->Find("", SK_VAR, 0), nullptr);
  EXPECT_EQ(table->Find("a", SK_LOCAL, 0), nullptr);
}

TEST_F(SymbolTableTest, AddingMarksTheDeclaringElement) {
  table->PushScope();
  Declare("x", SK_VAR);
  // Adding the symbol set the flag of its element to 1.
  EXPECT_EQ(elements[0]->GetFlag(), 1);
}

// The guard is made after the inner push, so when the throw leaves the try block it pops exactly
// that scope. The outer scope survives (count 1) and the inner name is gone.
TEST_F(SymbolTableTest, ScopeGuardPopsWhenAnErrorPasses) {
  table->PushScope();
  try {
    table->PushScope();
    ScopeGuard guard(table.get());
    Declare("inner", SK_LOCAL);
    throw 1;
  } catch (int) {
  }
  EXPECT_EQ(table->GetScopeCount(), 1);
  EXPECT_EQ(table->Find("inner", SK_LOCAL, 0), nullptr);
}

// FindFunction and FindClass search the page's own lists by exact name. An empty page, a case
// mismatch, a null name, or a function's name looked up as a class all give an empty result.
TEST(NameLookup, PageFunctionsAndClasses) {
  sobject<IElemModule> page;
  ResetToNew(page);
  EXPECT_FALSE(FindFunction(page.get(), "f"));
  EXPECT_FALSE(FindClass(page.get(), ""));

  sobject<IElemFunction> f;
  ResetToNew(f);
  f->name = "f";
  AppendItem(page->functions, f.get());
  sobject<IElemClass> c;
  ResetToNew(c);
  c->name = "C";
  AppendItem(page->classes, c.get());
  EXPECT_EQ(FindFunction(page.get(), "f").get(), f.get());
  EXPECT_FALSE(FindFunction(page.get(), "F"));
  EXPECT_FALSE(FindFunction(page.get(), nullptr));
  EXPECT_EQ(FindClass(page.get(), "C").get(), c.get());
  EXPECT_FALSE(FindClass(page.get(), "f"));
}

// A native with the registry's signature that returns its result slot untouched; it is only needed
// so "echo" can be registered.
_vm_data* NoNative(_vm_data* result, IScriptEngine*, int32_t, _vm_data*) { return result; }

// Objects and natives are separate sets of names: "stringbuffer" is an object but not a native.
// Matching is case-sensitive, and a null registry answers false.
TEST(NameLookup, RegistryAsItStands) {
  ScriptRegistry registry;
  EXPECT_FALSE(IsPredefinedObject(&registry, "stringbuffer"));
  registry.SetObject("stringbuffer", nullptr);  // a name registered with null still counts
  registry.SetNative("echo", &NoNative);
  EXPECT_TRUE(IsPredefinedObject(&registry, "stringbuffer"));
  EXPECT_FALSE(IsPredefinedObject(&registry, "StringBuffer"));
  EXPECT_TRUE(IsNativeFunction(&registry, "echo"));
  EXPECT_FALSE(IsNativeFunction(&registry, "stringbuffer"));
  EXPECT_FALSE(IsPredefinedObject(nullptr, "stringbuffer"));
}

// FindText gives the index of the first match, or -1 when there is none. An empty text matches at
// 0, even in an empty string, and a null text gives -1.
TEST(NameLookup, FindText) {
  struct Case {
    const char* s;
    const char* text;
    int32_t found;
  } const cases[] = {
      {")a", ")", 0}, {"ab)", ")", 2}, {"ab", ")", -1}, {"", ")", -1}, {"ab", "", 0}, {"ab", nullptr, -1},
  };
  for (const Case& c : cases) EXPECT_EQ(FindText(c.s, c.text), c.found) << c.s;
}

}  // namespace
