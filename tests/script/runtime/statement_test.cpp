/*
 * Tests how statement nodes behave when run: each test builds a tree with TreeBuilder, runs it
 * through RunModule and compares the page output, the error text or the result. RunPrograms runs
 * each program on the plain tree first, then links the same module and runs it again, so both
 * forms must give the same output. The tests cover for, while, do and each loops with break and
 * continue, select, try with every kind of thrown value, a body declaring one name twice, using
 * and its delete calls, and the truth of each value type.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "test_objects.h"
#include "tree_builder.h"

namespace {

using namespace testtree;

// Builds the assignment name = name + 1, used both as a for step and as a statement.
ExprPtr Inc(TreeBuilder& b, const char* name) { return b.Set(name, b.Op(b.Var(name), b.Int(1), OP_ADD)); }
// Op turns OP_LT and OP_EQ into compare nodes, so these give booleans for loop and if conditions.
ExprPtr Less(TreeBuilder& b, const char* name, int32_t n) { return b.Op(b.Var(name), b.Int(n), OP_LT); }
ExprPtr Equals(TreeBuilder& b, const char* name, int32_t n) { return b.Op(b.Var(name), b.Int(n), OP_EQ); }

// The TestList is handed to the tree as a fixed value through Given, so each can enumerate it by
// position.
ExprPtr ListOf(std::vector<VmDataImpl> items) {
  sobject<TestList> list(new TestList(std::move(items)));
  return std::make_unique<Given>(VmObject(list.get()));
}

VmDataImpl Text(const char* text) {
  sstring s(text);
  return VmDataImpl(VmString(s.get()));
}

// name labels the failure trace, build fills a fresh builder, and output is the exact echo text
// expected from both runs.
struct Program {
  const char* name;
  std::function<void(TreeBuilder&)> build;
  std::string output;
};

// Each program runs on the plain tree, then linked: both give its output.
void RunPrograms(const std::vector<Program>& programs) {
  for (const Program& p : programs) {
    SCOPED_TRACE(p.name);
    // A fresh builder, and so a fresh module, for each program, since Link changes the module it
    // works on.
    TreeBuilder b;
    p.build(b);
    for (const char* form : {"plain tree", "executable form"}) {
      SCOPED_TRACE(form);
      // Link is called only before the second pass, so the first run sees the plain tree and the
      // second sees the linked form of the very same module.
      if (std::string(form) == "executable form") b.module()->Link();
      RunResult run = RunModule(b.module());
      // An empty error text and a result of 0 are required on both passes, not only the matching
      // output.
      EXPECT_EQ(run.error, "");
      EXPECT_EQ(run.result, 0);
      EXPECT_EQ(run.output, p.output);
    }
  }
}

TEST(Statements, Loops) {
  RunPrograms({
      {"nested for with continue and break",
       [](TreeBuilder& b) {
         // Trace: for i=0, j=0 prints "00;", j=1 continues and j=2 prints "02;"; for i=1 the inner
         // break fires at j=0 before any echo; i=2 prints "20;22;".
         b.Main(Stmts(b.Decl("i"), b.Decl("j"),
                      b.For(b.Set("i", b.Int(0)), Less(b, "i", 3), Inc(b, "i"),
                            Stmts(b.For(b.Set("j", b.Int(0)), Less(b, "j", 3), Inc(b, "j"),
                                        Stmts(b.If(Equals(b, "j", 1), Stmts(b.Continue())),
                                              b.If(Equals(b, "i", 1), Stmts(b.Break())), b.EchoOf(b.Var("i")),
                                              b.EchoOf(b.Var("j")), b.Say(";")))))));
       },
       "00;02;20;22;"},
      {"continue in a for runs the step",
       [](TreeBuilder& b) {
         // n stops the loop should the step be skipped.
         b.Main(Stmts(b.Decl("i"), b.Decl("n", b.Int(0)),
                      b.For(b.Set("i", b.Int(0)), Less(b, "i", 5), Inc(b, "i"),
                            Stmts(Inc(b, "n"), b.If(b.Op(b.Var("n"), b.Int(10), OP_GT), Stmts(b.Break())),
                                  b.If(Less(b, "i", 3), Stmts(b.Continue())), b.EchoOf(b.Var("i"))))));
       },
       "34"},
      {"break in a for skips the step",
       [](TreeBuilder& b) {
         // The break at i==2 leaves before the step runs, so i is echoed as 2, not 3.
         b.Main(Stmts(b.Decl("i"),
                      b.For(b.Set("i", b.Int(0)), Less(b, "i", 5), Inc(b, "i"),
                            Stmts(b.If(Equals(b, "i", 2), Stmts(b.Break())))),
                      b.EchoOf(b.Var("i"))));
       },
       "2"},
      {"a for whose condition is false at once runs only its initialiser",
       [](TreeBuilder& b) {
         // The initialiser sets i to 5 and 5<0 is false at once, so neither the body nor the step
         // runs.
         b.Main(Stmts(b.Decl("i"),
                      b.For(b.Set("i", b.Int(5)), Less(b, "i", 0), Inc(b, "i"), Stmts(b.Say("body"))),
                      b.EchoOf(b.Var("i"))));
       },
       "5"},
      {"a for without parts loops until break",
       [](TreeBuilder& b) {
         // With all three parts null the loop only ends through break; i reaches 3 after three
         // bodies.
         b.Main(Stmts(b.Decl("i", b.Int(0)),
                      b.For(nullptr, nullptr, nullptr, Stmts(Inc(b, "i"), b.If(Equals(b, "i", 3), Stmts(b.Break())))),
                      b.EchoOf(b.Var("i"))));
       },
       "3"},
      {"while with continue and break",
       [](TreeBuilder& b) {
         // Trace: i=1 echoes, even values continue back to the condition, 3, 5 and 7 echo, and at
         // i=8 the even test continues before the break test is reached; at i=9 the break fires,
         // giving "1357".
         b.Main(Stmts(b.Decl("i", b.Int(0)),
                      b.While(Less(b, "i", 10),
                              Stmts(Inc(b, "i"),
                                    b.If(b.Op(b.Op(b.Var("i"), b.Int(2), OP_MOD), b.Int(0), OP_EQ),
                                         Stmts(b.Continue())),
                                    b.If(b.Op(b.Var("i"), b.Int(7), OP_GT), Stmts(b.Break())),
                                    b.EchoOf(b.Var("i"))))));
       },
       "1357"},
      {"do runs its body before the first test; while may not run it",
       [](TreeBuilder& b) {
         // The do body runs once although its condition is false; the while with a false condition
         // runs nothing.
         b.Main(Stmts(b.DoWhen(Stmts(b.Say("d")), b.Bool(false)), b.While(b.Bool(false), Stmts(b.Say("w")))));
       },
       "d"},
      {"continue in a do skips the condition",
       [](TreeBuilder& b) {
         // If continue tested the false condition, the loop would stop after "1"; it reruns the
         // body instead until i reaches 3, and only then does the false condition end it.
         b.Main(Stmts(b.Decl("i", b.Int(0)),
                      b.DoWhen(Stmts(Inc(b, "i"), b.EchoOf(b.Var("i")), b.If(Less(b, "i", 3), Stmts(b.Continue()))),
                               b.Bool(false))));
       },
       "123"},
      {"each binds every element and then forgets the variable",
       [](TreeBuilder& b) {
         // After the loop typeof x gives "null", since the loop variable is gone once each ends.
         b.Main(Stmts(b.Each("x", ListOf({VmDataImpl(VmInt(1)), Text("a"), VmDataImpl(VmDouble(2.5))}),
                             Stmts(b.EchoOf(b.Var("x")), b.Say(","))),
                      b.EchoOf(b.CallNative("typeof", Args(b.Var("x"))))));
       },
       "1,a,2.5,null"},
      {"each with continue and break",
       [](TreeBuilder& b) {
         // Items 1 to 5: 2 continues, 4 breaks, so only 1 and 3 are echoed.
         std::vector<VmDataImpl> items;
         for (int32_t i = 1; i <= 5; ++i) items.emplace_back(VmInt(i));
         b.Main(Stmts(b.Each("x", ListOf(std::move(items)),
                             Stmts(b.If(Equals(b, "x", 2), Stmts(b.Continue())),
                                   b.If(Equals(b, "x", 4), Stmts(b.Break())), b.EchoOf(b.Var("x"))))));
       },
       "13"},
      {"each over nothing runs no body",
       [](TreeBuilder& b) {
         // An empty list and a null collection both skip the body without error.
         b.Main(Stmts(b.Each("x", ListOf({}), Stmts(b.Say("body"))), b.Each("y", nullptr, Stmts(b.Say("body"))),
                      b.Say("end")));
       },
       "end"},
  });
}

// Two collections that each refuses: an int, and a StringBuffer instance made from the registry's
// "stringbuffer" object.
TEST(Statements, EachRefusesWhatCannotBeEnumerated) {
  for (int i = 0; i < 2; ++i) {
    TreeBuilder b;
    ExprPtr collection = i == 0 ? b.Int(3) : b.CallOn(b.Var("stringbuffer"), "Create");
    b.Main(Stmts(b.Each("x", std::move(collection), Stmts(b.Say("body")))));
    RunResult run = RunModule(b.module());
    EXPECT_EQ(run.output, "");
    // The run stops with error code 1 and an empty call stack, and the body never echoes.
    EXPECT_EQ(run.error, "Exception! code:[1] desc:[each on unenumable object]\nCallStack:\n");
  }
}

// Case 2 appears twice; subject 2 must print only "two", not "again".
TEST(Statements, SelectRunsTheFirstMatchOnly) {
  const struct {
    int32_t subject;
    bool withElse;
    const char* output;
  } cases[] = {{1, true, "one"}, {2, true, "two"}, {3, true, "other"}, {3, false, ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.subject);
    TreeBuilder b;
    // Built before Select, which moves the statements out of this vector through the pointer.
    std::vector<NodePtr> otherwise = Stmts(b.Say("other"));
    // A null pointer for the else part means the select gets no else at all.
    b.Main(Stmts(b.Select(b.Int(c.subject),
                          Cases(CaseSpec{b.Int(1), Stmts(b.Say("one"))}, CaseSpec{b.Int(2), Stmts(b.Say("two"))},
                                CaseSpec{b.Int(2), Stmts(b.Say("again"))}),
                          c.withElse ? &otherwise : nullptr)));
    EXPECT_EQ(RunModule(b.module()).output, c.output);
  }
}

// A break inside a select leaves the enclosing for, not only the select.
TEST(Statements, BreakInASelectLeavesTheLoopAroundIt) {
  TreeBuilder b;
  b.Main(Stmts(b.Decl("i"),
               b.For(b.Set("i", b.Int(0)), Less(b, "i", 5), Inc(b, "i"),
                     Stmts(b.Select(b.Var("i"), Cases(CaseSpec{b.Int(2), Stmts(b.Break())})), b.EchoOf(b.Var("i"))))));
  // i=0 and i=1 echo; at i=2 the break ends the loop, giving "01".
  EXPECT_EQ(RunModule(b.module()).output, "01");
}

TEST(Statements, TryTurnsErrorsIntoValues) {
  RunPrograms({
      {"division by zero is caught as its text",
       [](TreeBuilder& b) {
         // "b" never prints because the division throws first; e holds the error text and typeof e
         // is "string".
         b.Main(Stmts(b.Try(Stmts(b.Say("a"), b.EchoOf(b.Op(b.Int(1), b.Int(0), OP_DIV)), b.Say("b")), "e",
                            Stmts(b.EchoOf(b.Var("e")), b.Say(":"), b.EchoOf(b.CallNative("typeof", Args(b.Var("e"))))))));
       },
       "a被0除:string"},
      {"throw without a value is caught as null",
       [](TreeBuilder& b) {
         // A throw without a value binds null to e.
         b.Main(Stmts(b.Try(Stmts(b.Throw()), "e", Stmts(b.EchoOf(b.CallNative("typeof", Args(b.Var("e"))))))));
       },
       "null"},
      {"throw of a string gives that string",
       [](TreeBuilder& b) { b.Main(Stmts(b.Try(Stmts(b.Throw(b.Str("boom"))), "e", Stmts(b.EchoOf(b.Var("e")))))); },
       "boom"},
      {"an exception object keeps its properties",
       [](TreeBuilder& b) {
         // TestList's "fail" raises an exception object; its Desc is the text given to ThrowError
         // and Status reads 1.
         b.Main(Stmts(b.Try(Stmts(b.CallOn(ListOf({}), "fail")), "e",
                            Stmts(b.EchoOf(b.Prop(b.Var("e"), "Desc")), b.Say(","), b.EchoOf(b.Prop(b.Var("e"), "Status"))))));
       },
       "failed in call,1"},
      {"a foreign error is caught as a fixed text",
       [](TreeBuilder& b) {
         // ThrowForeign throws a plain int, which the try turns into a fixed text.
         b.Main(Stmts(b.Try(Stmts(std::make_unique<ThrowForeign>()), "e", Stmts(b.EchoOf(b.Var("e"))))));
       },
       "unknown error catched"},
      {"a catch without a name binds its first declaration without running it",
       [](TreeBuilder& b) {
         // With a null name the builder adds no declaration, so the handler's own first
         // declaration "a" takes the thrown "v" and its "init" initialiser does not run.
         b.Main(Stmts(b.Try(Stmts(b.Throw(b.Str("v"))), nullptr,
                            Stmts(b.Decl("a", b.Str("init")), b.EchoOf(b.Var("a"))))));
       },
       "v"},
      {"no error, no catch block",
       [](TreeBuilder& b) { b.Main(Stmts(b.Try(Stmts(b.Say("ok")), "e", Stmts(b.Say("caught"))))); },
       "ok"},
      {"return inside try leaves the function",
       [](TreeBuilder& b) {
         // The return inside the guarded block leaves f with 5; the catch and the later return 6
         // never run.
         b.Function("f", {}, Stmts(b.Try(Stmts(b.Return(b.Int(5))), "e", Stmts(b.Say("caught"))), b.Return(b.Int(6))));
         b.Main(Stmts(b.EchoOf(b.CallFn("f"))));
       },
       "5"},
      {"break inside try leaves the loop",
       [](TreeBuilder& b) {
         // The break inside try ends the for after the first echo, and the catch does not run.
         b.Main(Stmts(b.Decl("i"),
                      b.For(b.Set("i", b.Int(0)), Less(b, "i", 5), Inc(b, "i"),
                            Stmts(b.EchoOf(b.Var("i")), b.Try(Stmts(b.Break()), "e", Stmts(b.Say("caught")))))));
       },
       "0"},
      {"an error in the catch block is not caught by the same try",
       [](TreeBuilder& b) {
         // The inner catch block throws "second", which only the outer try catches.
         b.Main(Stmts(b.Try(Stmts(b.Try(Stmts(b.Throw(b.Str("first"))), "e", Stmts(b.Throw(b.Str("second"))))),
                            "f", Stmts(b.EchoOf(b.Var("f"))))));
       },
       "second"},
  });
}

// Shapes a compiled page never has but a loaded image may: a body that declares one
// name twice. The second "var" replaces the first in place, with null before its
// initialiser runs, and later declarations keep their places.
TEST(Statements, BodyDeclaringANameTwice) {
  RunPrograms({
      {"the second declaration replaces the first",
       [](TreeBuilder& b) {
         // Trace: a=1, b=2, then a is replaced by b+3=5 and c=a*10=50; the echoes give "5,2," and
         // f returns 50.
         b.Function("f", {},
                    Stmts(b.Decl("a", b.Int(1)), b.Decl("b", b.Int(2)), b.Decl("a", b.Op(b.Var("b"), b.Int(3), OP_ADD)),
                          b.Decl("c", b.Op(b.Var("a"), b.Int(10), OP_MUL)), b.EchoOf(b.Var("a")), b.Say(","),
                          b.EchoOf(b.Var("b")), b.Say(","), b.Return(b.Var("c"))));
         b.Main(Stmts(b.EchoOf(b.CallFn("f"))));
       },
       "5,2,50"},
      {"the replaced variable is null while its initialiser runs",
       [](TreeBuilder& b) {
         // g(4): a is first 4, but the second declaration nulls a before its initialiser reads a,
         // so a stays null; the third "a" without initialiser keeps it null, and echoing null
         // prints nothing, giving "|t".
         b.Function("g", Params{}.Add("n"),
                    Stmts(b.Decl("a", b.Var("n")), b.Decl("a", b.Var("a")), b.Decl("t", b.Str("t")),
                          b.Decl("a"), b.EchoOf(b.Var("a")), b.Say("|"), b.Return(b.Var("t"))));
         b.Main(Stmts(b.EchoOf(b.CallFn("g", Args(b.Int(4))))));
       },
       "|t"},
  });
}

// One TestList serves as the resource of three using blocks, left by return, by a thrown error and
// by falling through; the fourth using holds an int and has nothing to delete.
TEST(Statements, UsingCallsDeleteOnEveryExit) {
  sobject<TestList> resource(new TestList);
  // A fresh Given node for each using, since every node owns its own expression.
  auto given = [&] { return std::make_unique<Given>(VmObject(resource.get())); };
  TreeBuilder b;
  b.Function("early", {},
             Stmts(b.Using(given(), Stmts(b.Say("in"), b.Return(b.Int(1)), b.Say("never"))), b.Say("after")));
  // Trace: "in" then f's 1, then the modulo error text from the catch, then "plain", then "no
  // object".
  b.Main(Stmts(b.EchoOf(b.CallFn("early")), b.Say(";"),
               b.Try(Stmts(b.Using(given(), Stmts(b.EchoOf(b.Op(b.Int(1), b.Int(0), OP_MOD))))), "e",
                     Stmts(b.EchoOf(b.Var("e")))),
               b.Say(";"), b.Using(given(), Stmts(b.Say("plain"))), b.Say(";"),
               b.Using(b.Int(5), Stmts(b.Say("no object")))));
  RunResult run = RunModule(b.module());
  EXPECT_EQ(run.error, "");
  EXPECT_EQ(run.output, "in1;被0除;plain;no object");
  // Three deletes: one per object-holding using, none for the int.
  EXPECT_EQ(resource->deletes, 3);
}

// A using node with no block run straight on a bare context.
TEST(Statements, UsingGivesTheResultOfDelete) {
  sobject<TestList> resource(new TestList);
  CMetaUsing node;
  node.SetExpression(std::make_unique<Given>(VmObject(resource.get())));
  CScriptContext context;
  // Execute gives what delete returned: TestList's delete returns its new count, here 1.
  VmDataImpl result = node.Execute(context);
  EXPECT_EQ(result.type, VT_INT);
  EXPECT_EQ(result.i, 1);
}

// Each value's truth as IsTrue sees it, case by case.
TEST(Statements, TruthOfValues) {
  sstring zero("0");
  sstring empty = EmptyText();
  sobject<TestList> object(new TestList);
  const struct {
    const char* name;
    _vm_data value;
    bool truth;
  } cases[] = {
      {"none", MakeVm(VT_NONE, 1), false},   {"char 0", VmChar(0), false},
      {"char 1", VmChar(1), true},           {"bool false", VmBool(false), false},
      {"bool byte 2", MakeVm(VT_BOOL, 2), true}, {"int 0", VmInt(0), false},
      {"int -1", VmInt(-1), true},           {"long 2^32", VmLong(1LL << 32), true},
      {"double -0.0", VmDouble(-0.0), false}, {"double NaN", VmDouble(std::nan("")), true},
      {"double 0.1", VmDouble(0.1), true},   {"null", VmNull(), false},
      {"object", VmObject(object.get()), true}, {"string \"0\"", VmString(zero.get()), true},
      {"empty string", VmString(empty.get()), false}, {"absent string", VmString(nullptr), false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsTrue(c.value), c.truth) << c.name;
}

}  // namespace
