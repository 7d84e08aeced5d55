/*
 * Tests the engine's built-in natives by building pages as trees with a TreeBuilder instead of
 * source text, running each with RunModule and comparing what it printed. Each test gathers its
 * statements into one Main, usually growing the expected text in step with them. Guarded turns a
 * thrown error into printed text: its catch echoes the error's Desc, so the run carries on and
 * still ends with result 0. Output then requires an empty error and a zero result, so every
 * expected failure shows only as text in the output.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "script/runtime/builtin_natives.h"
#include "test_objects.h"
#include "tree_builder.h"

namespace {

using namespace testtree;

// Reads Desc from the variable e, the name Guarded's catch binds the caught value to.
NodePtr EchoDesc(TreeBuilder& b) { return b.EchoOf(b.Prop(b.Var("e"), "Desc")); }

// The try catches into e and echoes its Desc, so an error's message lands in the output and the
// statements after the guard still run.
NodePtr Guarded(TreeBuilder& b, std::vector<NodePtr> statements) {
  return b.Try(std::move(statements), "e", Stmts(EchoDesc(b)));
}

// Builds a call of typeof with the value as its one argument.
ExprPtr TypeOf(TreeBuilder& b, ExprPtr v) { return b.CallNative("typeof", Args(std::move(v))); }

// Places a host object directly in the tree as a given value, so natives receive objects such as
// TestList that the page never created.
ExprPtr ObjectValue(IScriptObject* object) { return std::make_unique<Given>(VmObject(object)); }

// Any error that reaches the run's end fails the test here; errors a test expects must be caught
// by Guarded first.
std::string Output(TreeBuilder& b) {
  RunResult run = RunModule(b.module());
  EXPECT_EQ(run.error, "");
  EXPECT_EQ(run.result, 0);
  return run.output;
}

TEST(Natives, RedirectReplacesTheOutputWithTheEscapedPageAndEndsTheRun) {
  TreeBuilder b;
  // Neither "before" nor "after" appears in the expected output: redirect replaces what was
  // printed and ends the run.
  b.Main(Stmts(b.Say("before"), b.CallNative("redirect", Args(b.Str("a.aspx?x=1&y=\"2\"<b>'"))), b.Say("after")));
  EXPECT_EQ(Output(b),
            "<html><head><meta http-equiv=\"refresh\" content=\"0;url="
            "a.aspx?x=1&amp;y=&quot;2&quot;&lt;b&gt;&#39;\"></head></html>");
  TreeBuilder plain;
  plain.Main(Stmts(plain.CallNative("redirect", Args(plain.Str("/app/login.aspx")))));
  EXPECT_EQ(Output(plain),
            "<html><head><meta http-equiv=\"refresh\" content=\"0;url=/app/login.aspx\"></head></html>");
  // Without an address nothing happens.
  TreeBuilder none;
  // Called with no argument, redirect returns null, which typeof names "null", and the run goes on
  // to print "b", giving "anullb".
  none.Main(Stmts(none.Say("a"), none.EchoOf(TypeOf(none, none.CallNative("redirect"))), none.Say("b")));
  EXPECT_EQ(Output(none), "anullb");
}

TEST(Natives, TypeOfNamesEveryKindOfValue) {
  TreeBuilder b;
  b.Class("Order");
  struct {
    ExprPtr value;
    const char* name;
  } cases[] = {
      {b.Int(1), "int"},
      {b.Double(1.5), "double"},
      {b.Long(1), "long"},
      {b.Char(65), "char"},
      {b.Bool(true), "bool"},
      {b.Str("s"), "string"},
      {b.Null(), "null"},
      {b.Lit(MakeVm(VT_NONE)), "dummy"},
      {b.CallOn(b.Var("stringbuffer"), "Create"), "StringBuffer"},
      {b.New("Order"), "Order"},
  };
  // Each case adds an echo and a comma statement, and the same name and comma to the expectation,
  // keeping the two in order.
  std::vector<NodePtr> statements;
  std::string expected;
  for (auto& c : cases) {
    statements.push_back(b.EchoOf(TypeOf(b, std::move(c.value))));
    statements.push_back(b.Say(","));
    expected += std::string(c.name) + ",";
  }
  statements.push_back(b.EchoOf(b.CallNative("typeof")));  // no argument: empty text
  // typeof of that empty result names it "string", the text appended after the cases' expectation.
  statements.push_back(b.EchoOf(TypeOf(b, b.CallNative("typeof"))));
  b.Main(std::move(statements));
  EXPECT_EQ(Output(b), expected + "string");
}

TEST(Natives, IsTypeMatchesTheTypeNameOrAnyClassOfTheChain) {
  TreeBuilder b;
  b.Class("A");
  // B extends A and C stands alone, so a B instance matches B and A but not C, and an A instance
  // does not match B.
  b.Class("B", "A");
  b.Class("C");
  struct {
    const char* name;
    ExprPtr value;
    const char* type;
    bool result;
  } cases[] = {
      {"int is int", b.Int(1), "int", true},
      {"int is no long", b.Int(1), "long", false},
      {"null is null", b.Null(), "null", true},
      {"names are case-sensitive", b.Str("x"), "String", false},
      {"an instance of B is a B", b.New("B"), "B", true},
      {"an instance of B is an A", b.New("B"), "A", true},
      {"an instance of B is no C", b.New("B"), "C", false},
      {"an instance of A is no B", b.New("A"), "B", false},
  };
  std::vector<NodePtr> statements;
  std::string expected;
  for (auto& c : cases) {
    statements.push_back(b.EchoOf(b.CallNative("istype", Args(std::move(c.value), b.Str(c.type)))));
    // istype's true or false is echoed as 1 or 0.
    expected += c.result ? "1" : "0";
  }
  // With only the value and no type name, istype throws, and the guard prints "missing arg".
  statements.push_back(Guarded(b, Stmts(b.CallNative("istype", Args(b.Int(1))))));
  b.Main(std::move(statements));
  EXPECT_EQ(Output(b), expected + "missing arg");
}

TEST(Natives, NewRefusesMissingArgumentsAndClasses) {
  TreeBuilder b;
  // new with no argument, with an unknown class, and with a predefined object's name each throw;
  // the three messages are joined by ";".
  b.Main(Stmts(Guarded(b, Stmts(b.CallNative("new"))), b.Say(";"), Guarded(b, Stmts(b.New("Nope"))), b.Say(";"),
               // Predefined objects are no classes.
               Guarded(b, Stmts(b.New("stringbuffer")))));
  EXPECT_EQ(Output(b), "missing arg to new;class Nope not exists;class stringbuffer not exists");
}

// A name of the page quoted by an error is cut short, however long it is, and shows its start.
TEST(Natives, ErrorsQuoteALongNameShort) {
  // "Big" plus (1 << 20) - 3 letters makes the name exactly 1048576 bytes long.
  const std::string name = "Big" + std::string((1 << 20) - 3, 'N');
  // A quoted name shows its first 200 characters followed by its full length in bytes.
  const std::string shown = name.substr(0, 200) + "...(1048576 bytes)";
  TreeBuilder b;
  b.Class("C");
  b.Main(Stmts(b.Decl("o", b.New("C")), Guarded(b, Stmts(b.CallNative("new", Args(b.Str(name.c_str()))))), b.Say(";"),
               Guarded(b, Stmts(b.CallNative("__modulecall", Args(b.Str(name.c_str()))))), b.Say(";"),
               Guarded(b, Stmts(b.CallNative("__prop", Args(b.Var("o"), b.Str(name.c_str()))))), b.Say(";"),
               Guarded(b, Stmts(b.CallNative("__prop", Args(b.Var("o"), b.Str(name.c_str()), b.Int(1)))))));
  EXPECT_EQ(Output(b), "class " + shown + " not exists;call to undefine module function:" + shown +
                           ";read unexists membervar:" + shown + ";write to unexists membervar:" + shown);
}

TEST(Natives, PropReadsAndWritesByName) {
  TreeBuilder b;
  CMetaClass* c = b.Class("C");
  b.Member(c, true, "p", b.Int(1));
  // With two arguments __prop reads p (1); with three it writes 2 and returns null; o.p then reads
  // 2. A missing name gives "missing arg", and a null or text target gives "access null property".
  b.Main(Stmts(b.Decl("o", b.New("C")), b.EchoOf(b.CallNative("__prop", Args(b.Var("o"), b.Str("p")))),
               b.EchoOf(TypeOf(b, b.CallNative("__prop", Args(b.Var("o"), b.Str("p"), b.Int(2))))),
               b.EchoOf(b.Prop(b.Var("o"), "p")), b.Say(";"),
               Guarded(b, Stmts(b.CallNative("__prop", Args(b.Var("o"))))), b.Say(";"),
               Guarded(b, Stmts(b.CallNative("__prop", Args(b.Null(), b.Str("p"))))), b.Say(";"),
               Guarded(b, Stmts(b.CallNative("__prop", Args(b.Str("s"), b.Str("p")))))));
  EXPECT_EQ(Output(b), "1null2;missing arg;access null property;access null property");
}

TEST(Natives, CallPassesTheElementsOfACollection) {
  sobject<TestList> target(new TestList);
  // The three elements 1, 20 and 300 are passed as sum's arguments, giving 321.
  sobject<TestList> args(new TestList({VmDataImpl(VmInt(1)), VmDataImpl(VmInt(20)), VmDataImpl(VmInt(300))}));
  TreeBuilder b;
  // The empty target counts 0 by either call; __call2 passes 4 and 5 as separate arguments, giving
  // 9; a plain int or a stringbuffer as __call's collection throw different messages.
  b.Main(Stmts(b.EchoOf(b.CallNative("__call", Args(ObjectValue(target.get()), b.Str("sum"), ObjectValue(args.get())))),
               b.Say(","),
               b.EchoOf(b.CallNative("__call", Args(ObjectValue(target.get()), b.Str("count")))), b.Say(","),
               b.EchoOf(b.CallNative("__call2", Args(ObjectValue(target.get()), b.Str("count")))), b.Say(","),
               b.EchoOf(b.CallNative("__call2",
                                     Args(ObjectValue(target.get()), b.Str("sum"), b.Int(4), b.Int(5)))),
               b.Say(";"),
               Guarded(b, Stmts(b.CallNative("__call", Args(ObjectValue(target.get()), b.Str("sum"), b.Int(5))))),
               b.Say(";"),
               Guarded(b, Stmts(b.CallNative("__call", Args(ObjectValue(target.get()), b.Str("sum"),
                                                            b.CallOn(b.Var("stringbuffer"), "Create"))))),
               b.Say(";"), Guarded(b, Stmts(b.CallNative("__call", Args(b.Null(), b.Str("sum"))))), b.Say(";"),
               Guarded(b, Stmts(b.CallNative("__call2", Args(ObjectValue(target.get())))))));
  EXPECT_EQ(Output(b), "321,0,0,9;wrong arg type;wrong data type;access null property;missing arg");
}

TEST(Natives, CallReachesAScriptInstanceAsAWhole) {
  TreeBuilder b;
  CMetaClass* base = b.Class("B");
  b.Method(base, true, "who", {}, Stmts(b.Return(b.Str("B"))));
  CMetaClass* derived = b.Class("D", "B");
  b.Method(derived, true, "who", {}, Stmts(b.Return(b.Str("D"))));
  b.Method(derived, true, "me", {}, Stmts(b.Return(b.This())));
  // Traced against "BDDBD": super.who prints B, __call with the list and __call2 print D, __call
  // without a list prints B, and typeof of me's result prints D.
  b.Method(derived, true, "test", Params().Add("list"),
           Stmts(b.EchoOf(b.CallOn(b.Super(), "who")),
                 b.EchoOf(b.CallNative("__call", Args(b.Super(), b.Str("who"), b.Var("list")))),
                 b.EchoOf(b.CallNative("__call2", Args(b.Super(), b.Str("who")))),
                 b.EchoOf(b.CallNative("__call", Args(b.Super(), b.Str("who")))),
                 // What a method gives back outlives the view it was called through.
                 b.EchoOf(TypeOf(b, b.CallNative("__call2", Args(b.Super(), b.Str("me")))))));
  sobject<TestList> empty(new TestList);
  b.Main(Stmts(b.CallOn(b.New("D"), "test", Args(ObjectValue(empty.get())))));
  EXPECT_EQ(Output(b), "BDDBD");
}

TEST(Natives, ModuleCallFindsFunctionsByName) {
  TreeBuilder b;
  b.Class("C");
  b.Function("add", Params().Add("a").Add("b"), Stmts(b.Return(b.Op(b.Var("a"), b.Var("b"), OP_ADD))));
  b.Function("make", {}, Stmts(b.Return(b.New("C"))));
  // add receives 2 and 3 and returns 5; make's instance is named "C" by typeof.
  b.Main(Stmts(b.EchoOf(b.CallNative("__modulecall", Args(b.Str("add"), b.Int(2), b.Int(3)))),
               b.Decl("o", b.CallNative("__modulecall", Args(b.Str("make")))), b.EchoOf(TypeOf(b, b.Var("o"))),
               b.Say(";"), Guarded(b, Stmts(b.CallNative("__modulecall", Args(b.Str("nope"))))), b.Say(";"),
               Guarded(b, Stmts(b.CallNative("__modulecall")))));
  EXPECT_EQ(Output(b), "5C;call to undefine module function:nope;missing arg");
}

TEST(Natives, ClearEchoHaltAndCallStack) {
  TreeBuilder b;
  b.Function("fail", {}, Stmts(b.EchoOf(b.Op(b.Int(1), b.Int(0), OP_DIV))));
  // clearecho drops "gone" and returns 1; callstack in the main body before the failing call
  // prints nothing between the brackets.
  b.Main(Stmts(b.Say("gone"), b.EchoOf(b.CallNative("clearecho")), b.Say("["),
               b.EchoOf(b.CallNative("callstack")), b.Say("]"), b.Try(Stmts(b.CallFn("fail")), "e", {}),
               b.EchoOf(b.CallNative("callstack")), b.CallNative("halt", Args(b.Int(3))), b.Say("never")));
  // The second callstack, after fail's caught division error, lists fail above [nofunc]; halt then
  // ends the run, so "never" is absent.
  EXPECT_EQ(Output(b), "1[]StartModuleCall<br/>\nobject(null)::[noclass].fail<br/>\n"
                       "object(null)::[noclass].[nofunc]<br/>\n");
}

TEST(Natives, EchoWritesTheTextOfEachArgument) {
  TreeBuilder b;
  // The empty text and null print nothing, 0.5 prints "0.5" and true prints "1".
  b.Main(Stmts(b.CallNative("echo", Args(b.Int(1), b.Str(""), b.Null(), b.Double(0.5), b.Bool(true)))));
  EXPECT_EQ(Output(b), "10.51");
}

TEST(Natives, TypeNameTable) {
  // Type codes 8 and -1 both come back as "dummy", and a string value holding a null pointer is
  // still named "string".
  EXPECT_STREQ(TypeName(MakeVm(8)), "dummy");
  EXPECT_STREQ(TypeName(MakeVm(-1)), "dummy");
  EXPECT_STREQ(TypeName(VmString(nullptr)), "string");
}

}  // namespace
