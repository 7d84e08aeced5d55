/*
 * Checks how expression nodes evaluate when a page built with TreeBuilder runs. This covers
 * variable scope, assignment, short-circuiting of logical and conditional operators, unary and
 * binary operators, casts, access on objects and non-objects, and failure messages. Outcome sets
 * the main block and returns the output, or the error text when the run fails, so each expectation
 * is a single string. Objects made in C++ from test_objects enter pages as Given literals through
 * ObjectValue.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "script/runtime/meta_expr_operator.h"
#include "test_objects.h"
#include "tree_builder.h"

namespace {

using namespace testtree;

// Echoes the type name that typeof gives for v.
NodePtr EchoType(TreeBuilder& b, ExprPtr v) { return b.EchoOf(b.CallNative("typeof", Args(std::move(v)))); }

// Wraps an existing object as a literal node so a page can act on an object made in C++.
ExprPtr ObjectValue(IScriptObject* object) { return std::make_unique<Given>(VmObject(object)); }

// Runs a page whose main block is statements and gives its output, or its error.
std::string Outcome(TreeBuilder& b, std::vector<NodePtr> statements) {
  b.Main(std::move(statements));
  RunResult run = RunModule(b.module());
  return run.result == 0 ? run.output : run.error;
}

TEST(Expressions, VariablesHaveDynamicScope) {
  TreeBuilder b;
  // g reads x from f, its caller; h declares its own x first.
  b.Function("g", {}, Stmts(b.EchoOf(b.Var("x"))));
  b.Function("f", {}, Stmts(b.Decl("x", b.Str("f")), b.CallFn("g"), b.CallFn("h")));
  b.Function("h", {}, Stmts(b.Decl("x", b.Str("h")), b.CallFn("g"), b.Set("x", b.Str("H")), b.CallFn("g")));
  // main declares x, so g prints main. f declares x = f, so g prints f. h, called from f, declares
  // its own x, so g prints h, then H after the assignment. Back in main, g prints main again.
  EXPECT_EQ(Outcome(b, Stmts(b.Decl("x", b.Str("main")), b.CallFn("g"), b.CallFn("f"), b.CallFn("g"))),
            "mainfhHmain");
}

TEST(Expressions, VariablesShadowPredefinedObjectsAndUnknownNamesReadNull) {
  TreeBuilder b;
  // Before the block, the name reads the registered object (StringBuffer). Inside the block the
  // declared int shadows it, and an undeclared name reads null.
  EXPECT_EQ(Outcome(b, Stmts(EchoType(b, b.Var("stringbuffer")), b.Say(","),
                             b.Block(Stmts(b.Decl("stringbuffer", b.Int(5)), EchoType(b, b.Var("stringbuffer")))),
                             b.Say(","), EchoType(b, b.Var("nothing")))),
            "StringBuffer,int,null");
}

TEST(Expressions, AssignmentIsNullAndReachesOnlyDeclaredVariables) {
  TreeBuilder b;
  // a = (b = 5) leaves a null because an assignment's value is null, while b is 5. Setting an
  // undeclared name or a predefined object's name changes nothing, so they still read null and
  // StringBuffer.
  EXPECT_EQ(Outcome(b, Stmts(b.Decl("a"), b.Decl("b"), b.Set("a", b.Set("b", b.Int(5))), EchoType(b, b.Var("a")),
                             b.EchoOf(b.Var("b")), b.Set("undeclared", b.Int(1)), EchoType(b, b.Var("undeclared")),
                             b.Set("stringbuffer", b.Int(1)), EchoType(b, b.Var("stringbuffer")))),
            "null5nullStringBuffer");
}

TEST(Expressions, AndOrGiveTheRightValueItselfOrABool) {
  const struct {
    const char* name;
    int32_t op;
    int32_t left;
    const char* output;  // "seen" when the right side ran, then the result's type and text
  } cases[] = {
      {"true && s gives s", OP_AND, 1, "seen string:right"},
      {"false && s is false", OP_AND, 0, " bool:0"},
      {"true || s is true", OP_OR, 7, " bool:1"},
      {"false || s gives s", OP_OR, 0, "seen string:right"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TreeBuilder b;
    b.Function("right", {}, Stmts(b.Say("seen"), b.Return(b.Str("right"))));
    // r takes the whole expression's value. "seen" appears only when right ran, and the space then
    // separates the type and text of r. For example, 7 || right never calls right and gives bool
    // 1.
    EXPECT_EQ(Outcome(b, Stmts(b.Decl("r", b.Op(b.Int(c.left), b.CallFn("right"), c.op)), b.Say(" "),
                               EchoType(b, b.Var("r")), b.Say(":"), b.EchoOf(b.Var("r")))),
              c.output);
  }
}

TEST(Expressions, QuestionEvaluatesOnlyTheChosenValue) {
  TreeBuilder b;
  b.Function("side", Params().Add("v"), Stmts(b.EchoOf(b.Var("v")), b.Return(b.Var("v"))));
  // 1 is true, so only the t call runs, and its returned value is echoed too: "tt". An empty
  // string is false, so only the F call runs: "FF".
  EXPECT_EQ(Outcome(b, Stmts(b.EchoOf(b.Question(b.Int(1), b.CallFn("side", Args(b.Str("t"))),
                                                 b.CallFn("side", Args(b.Str("f"))))),
                             b.EchoOf(b.Question(b.Str(""), b.CallFn("side", Args(b.Str("T"))),
                                                 b.CallFn("side", Args(b.Str("F"))))))),
            "ttFF");
}

TEST(Expressions, ComputeAppliesUnaryAndBinaryOperators) {
  TreeBuilder b;
  // !0 is 1, ~0 is -1, 7 - 2 is 5, and equal strings compare to 1, which together read "1-151".
  EXPECT_EQ(Outcome(b, Stmts(b.EchoOf(b.Unary(OP_NOT, b.Int(0))), b.EchoOf(b.Unary(OP_BITNOT, b.Int(0))),
                             b.EchoOf(b.Op(b.Int(7), b.Int(2), OP_SUB)), b.EchoOf(b.Op(b.Str("ab"), b.Str("ab"), OP_EQ)))),
            "1-151");
}

TEST(Expressions, CastsConvertByTargetType) {
  sstring letter("A");
  sstring empty = EmptyText();
  sobject<TestList> object(new TestList);
  const struct {
    const char* name;
    _vm_data value;
    int32_t target;
    int32_t type;
    const char* text;
  } cases[] = {
      {"\"A\" to char", VmString(letter.get()), VT_CHAR, VT_CHAR, "65"},
      {"empty string to char", VmString(empty.get()), VT_CHAR, VT_CHAR, "0"},
      {"absent string to char", VmString(nullptr), VT_CHAR, VT_CHAR, "0"},
      {"int 300 to char keeps the low byte", VmInt(300), VT_CHAR, VT_CHAR, "44"},
      {"long to char", VmLong(0x1FF), VT_CHAR, VT_CHAR, "-1"},
      {"double -1.9 truncates", VmDouble(-1.9), VT_CHAR, VT_CHAR, "-1"},
      {"bool to char", VmBool(true), VT_CHAR, VT_CHAR, "1"},
      {"none to char", MakeVm(VT_NONE), VT_CHAR, VT_CHAR, "0"},
      {"null to char", VmNull(), VT_CHAR, VT_CHAR, "0"},
      {"object to char is its first text byte", VmObject(object.get()), VT_CHAR, VT_CHAR, "48"},
      {"string to bool", VmString(letter.get()), VT_BOOL, VT_BOOL, "1"},
      {"\"12abc\" to int", VmString(sstring("12abc").Detach()), VT_INT, VT_INT, "12"},
      {"double to long", VmDouble(3.9), VT_LONG, VT_LONG, "3"},
      {"int to double", VmInt(3), VT_DOUBLE, VT_DOUBLE, "3"},
      {"int to object is null", VmInt(3), VT_OBJECT, VT_OBJECT, ""},
      {"int to string", VmInt(12), VT_STRING, VT_STRING, "12"},
      {"an unknown code gives that type with nothing in it", VmInt(12), 9, 9, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    VmDataImpl value(c.value);
    VmDataImpl result = CastValue(value, c.target);
    EXPECT_EQ(result.type, c.type);
    EXPECT_STREQ(ValueText(result).c_str(), c.text);
  }
  // A value of the target type is the same value, down to its string object.
  VmDataImpl same = CastValue(VmDataImpl(VmString(letter.get())), VT_STRING);
  EXPECT_EQ(same.s, letter.get());
  // A string made from nothing is still a string object of its own.
  VmDataImpl made = CastValue(VmDataImpl(VmNull()), VT_STRING);
  EXPECT_NE(made.s, nullptr);
  EXPECT_STREQ(TextOf(made.s), "");
  // The node converts what its value gives.
  TreeBuilder b;
  // Casting "40x" to int reads its leading digits, 40, and adding 2 gives 42.
  EXPECT_EQ(Outcome(b, Stmts(b.EchoOf(b.Op(b.Cast(VT_INT, b.Str("40x")), b.Int(2), OP_ADD)))), "42");
}

TEST(Expressions, ThisAndSuperOutsideMethods) {
  TreeBuilder b;
  EXPECT_EQ(Outcome(b, Stmts(EchoType(b, b.This()))), "null");
  TreeBuilder s;
  // super outside a method fails with code 1 and an empty call stack, while this simply reads
  // null.
  EXPECT_EQ(Outcome(s, Stmts(s.EchoOf(s.Super()))), "Exception! code:[1] desc:[internal error(super)]\nCallStack:\n");
}

TEST(Expressions, AccessOnValuesThatAreNoObjectsFails) {
  const struct {
    const char* name;
    std::function<ExprPtr(TreeBuilder&)> access;
    const char* message;
  } cases[] = {
      {"property of a string", [](TreeBuilder& b) { return b.Prop(b.Str("s"), "Length"); }, "call prop to null:Length"},
      {"property of null", [](TreeBuilder& b) { return b.Prop(b.Null(), "p"); }, "call prop to null:p"},
      {"set property of a string", [](TreeBuilder& b) { return b.SetProp(b.Str("s"), "p", b.Int(1)); }, "call to null"},
      {"method of a string", [](TreeBuilder& b) { return b.CallOn(b.Str("s"), "m"); }, "call to null"},
      {"method of null", [](TreeBuilder& b) { return b.CallOn(b.Null(), "m"); }, "call to null"},
      {"element of a string", [](TreeBuilder& b) { return b.At(b.Str("s"), b.Int(0)); },
       "ArrayGet for non collection object"},
      {"element of a non-collection object", [](TreeBuilder& b) { return b.At(b.Var("stringbuffer"), b.Int(0)); },
       "ArrayGet for non collection object"},
      {"set element of an int", [](TreeBuilder& b) { return b.SetAt(b.Int(1), b.Int(0), b.Int(1)); },
       "ArraySet for non collection object"},
      {"a module function that is not there",
       [](TreeBuilder& b) { return b.CallFn("nope"); }, "call to undefine module function:nope"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TreeBuilder b;
    // Every failure is reported with code 1 and its message. Property reads name the property,
    // even on a string, while calls and property writes say only "call to null".
    EXPECT_EQ(Outcome(b, Stmts(c.access(b))),
              std::string("Exception! code:[1] desc:[") + c.message + "]\nCallStack:\n");
  }
}

TEST(Expressions, FailedWritesDoNotEvaluateTheirValue) {
  TreeBuilder b;
  b.Function("side", {}, Stmts(b.Say("evaluated")));
  // Both writes fail before their value is evaluated, so side never prints. The try blocks catch
  // the errors, leaving no output at all.
  b.Main(Stmts(b.Try(Stmts(b.SetProp(b.Null(), "p", b.CallFn("side"))), "e", {}),
               b.Try(Stmts(b.SetAt(b.Null(), b.Int(0), b.CallFn("side"))), "e", {})));
  EXPECT_EQ(RunModule(b.module()).output, "");
}

TEST(Expressions, ElementsAndMethodsOfObjects) {
  sobject<TestList> list(new TestList({VmDataImpl(VmInt(4)), VmDataImpl(VmInt(5))}));
  TreeBuilder b;
  // The three echoes give 9, the element just set at index 1; 6, the sum of 1, 2 and 3; and 0,
  // which TestList's count call returns.
  EXPECT_EQ(Outcome(b, Stmts(b.SetAt(ObjectValue(list.get()), b.Int(1), b.Int(9)),
                             b.EchoOf(b.At(ObjectValue(list.get()), b.Int(1))),
                             b.EchoOf(b.CallOn(ObjectValue(list.get()), "sum", Args(b.Int(1), b.Int(2), b.Int(3)))),
                             b.EchoOf(b.CallOn(ObjectValue(list.get()), "count")))),
            "960");
}

TEST(Expressions, UnknownNativeGivesNullWithoutEvaluatingItsArguments) {
  TreeBuilder b;
  b.Function("side", {}, Stmts(b.Say("evaluated")));
  // Output is only "null", with no "evaluated", so side never ran.
  EXPECT_EQ(Outcome(b, Stmts(EchoType(b, b.CallNative("nothere", Args(b.CallFn("side")))))), "null");
}

TEST(Expressions, LiteralsNeverTakeAPayloadAsAPointer) {
  TreeBuilder b;
  // An object or string literal with a raw payload reads as null and is not followed as a pointer.
  // A none literal reports its type as dummy.
  EXPECT_EQ(Outcome(b, Stmts(EchoType(b, b.Lit(MakeVm(VT_OBJECT, 0x1000))), b.Say(","),
                             EchoType(b, b.Lit(MakeVm(VT_STRING, 0x1000))), b.Say(","),
                             EchoType(b, b.Lit(MakeVm(VT_NONE))))),
            "null,null,dummy");
}

TEST(Expressions, ArgumentArraysGrowPastSixteen) {
  TreeBuilder b;
  std::vector<ExprPtr> args;
  for (int32_t i = 1; i <= 20; ++i) args.push_back(b.Int(i));
  sobject<TestList> list(new TestList);
  // The sum of 1 to 20 is 20 * 21 / 2 = 210, so all twenty arguments arrived.
  EXPECT_EQ(Outcome(b, Stmts(b.EchoOf(b.CallOn(ObjectValue(list.get()), "sum", std::move(args))))), "210");
}

}  // namespace
