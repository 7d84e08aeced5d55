/*
 * Tests user-defined script objects by building module trees with TreeBuilder, running them and
 * comparing everything the script echoed as one string. Each test declares classes with members
 * and methods plus a Main, and output pieces are separated by literal markers such as ";" or "|"
 * so that order can be checked. Errors caught through Guarded show up as their description text.
 * Output fails a test on any uncaught script error, and some tests rerun the same module after
 * Link to check that the executable form prints the same string.
 */
#include <gtest/gtest.h>

#include "tests/support/test_access.h"

#include <string>
#include <vector>

#include "platform/trace.h"
#include "script/runtime/user_object.h"
#include "tree_builder.h"

namespace {

using namespace testtree;

// Reads the "Desc" property of the caught error bound to "e", so a test sees only the message and
// not the whole error object.
NodePtr EchoDesc(TreeBuilder& b) { return b.EchoOf(b.Prop(b.Var("e"), "Desc")); }

// The statements, with any error they raise echoed as its description.
NodePtr Guarded(TreeBuilder& b, std::vector<NodePtr> statements) {
  // The catch variable is named "e" because that is the name EchoDesc reads.
  return b.Try(std::move(statements), "e", Stmts(EchoDesc(b)));
}

// Returns the output even when an error is reported, so the failed EXPECT_EQ and a wrong output
// can both show up in one run.
std::string Output(TreeBuilder& b) {
  RunResult run = RunModule(b.module());
  EXPECT_EQ(run.error, "");
  return run.output;
}

// Each initialiser calls mark, which echoes and returns its tag, so a member holds the same text
// that was printed when it was set up.
TEST(UserObjects, InitialisersThenConstructorsRootFirstAndDestructorsRootLast) {
  TreeBuilder b;
  b.Function("mark", Params().Add("t"), Stmts(b.EchoOf(b.Var("t")), b.Return(b.Var("t"))));
  const char* names[] = {"A", "B", "C"};
  // C derives from B, which derives from A, so one object has three levels.
  const char* parents[] = {nullptr, "A", "B"};
  for (int i = 0; i < 3; ++i) {
    std::string name = names[i];
    CMetaClass* c = b.Class(names[i], parents[i]);
    std::string member = "m" + name;
    // Private for the middle class: initialised all the same.
    b.Member(c, i != 1, member.c_str(), b.CallFn("mark", Args(b.Str(("i" + name).c_str()))));
    b.Method(c, true, "new", Params().Add("n"), Stmts(b.Say(("n" + name).c_str()), b.EchoOf(b.Var("n"))));
    // Each delete still sees its own member.
    b.Method(c, true, "delete", {}, Stmts(b.Say(("d" + name).c_str()), b.EchoOf(b.Prop(b.This(), member.c_str()))));
  }
  // Setting the only reference to null runs the deletes before the second "|".
  b.Main(Stmts(b.Decl("o", b.New("C", Args(b.Int(7)))), b.Say("|"), b.Set("o", b.Null()), b.Say("|")));
  // Trace: initialisers iA iB iC run root first, then constructors nA nB nC, each getting the 7
  // passed to New. After "|", deletes run C, B, A, and each echoes its own member (iC, iB, iA).
  EXPECT_EQ(Output(b), "iAiBiCnA7nB7nC7|dCiCdBiBdAiA|");
}

TEST(UserObjects, OnlyPublicNewAndDeleteRun) {
  TreeBuilder b;
  CMetaClass* p = b.Class("P");
  // The false second argument makes new and delete private, so neither runs and only "made" is
  // printed.
  b.Method(p, false, "new", {}, Stmts(b.Say("private new")));
  b.Method(p, false, "delete", {}, Stmts(b.Say("private delete")));
  b.Main(Stmts(b.Decl("o", b.New("P")), b.Say("made")));
  EXPECT_EQ(Output(b), "made");
}

TEST(UserObjects, PrivateMethodsAreReachedOnlyAtTheirOwnLevel) {
  TreeBuilder b;
  CMetaClass* base = b.Class("B");
  b.Method(base, false, "f", {}, Stmts(b.Say("f")));
  b.Method(base, true, "g", {}, Stmts(b.CallOn(b.This(), "f")));
  CMetaClass* derived = b.Class("D", "B");
  b.Method(derived, true, "h", {}, Stmts(b.CallOn(b.Super(), "f")));
  b.Main(Stmts(b.CallOn(b.New("B"), "g"), b.Say(";"), Guarded(b, Stmts(b.CallOn(b.New("D"), "g"))), b.Say(";"),
               Guarded(b, Stmts(b.CallOn(b.New("D"), "f"))), b.Say(";"), b.CallOn(b.New("D"), "h")));
  // Trace: B.g reaches B's private f, giving "f". On a D, both g's this.f and a direct f fail with
  // the same message. D.h calls f through super at B's level and prints "f".
  EXPECT_EQ(Output(b), "f;D.f() not implement!;D.f() not implement!;f");
}

TEST(UserObjects, UnknownMembersAreRefused) {
  TreeBuilder b;
  CMetaClass* c = b.Class("C");
  // The member is private (false), yet the outside reads and the write below still succeed.
  b.Member(c, false, "hidden", b.Int(5));
  b.Main(Stmts(b.Decl("o", b.New("C")), b.EchoOf(b.Prop(b.Var("o"), "hidden")), b.Say(";"),
               Guarded(b, Stmts(b.EchoOf(b.Prop(b.Var("o"), "zz")))), b.Say(";"),
               Guarded(b, Stmts(b.SetProp(b.Var("o"), "zz", b.Int(1)))), b.Say(";"),
               b.SetProp(b.Var("o"), "hidden", b.Int(6)), b.EchoOf(b.Prop(b.Var("o"), "hidden"))));
  // A private member is read and written from outside like a public one.
  EXPECT_EQ(Output(b), "5;read unexists membervar:zz;write to unexists membervar:zz;6");
}

TEST(UserObjects, ThisStandsAtTheInstanceAndSuperOneLevelUp) {
  TreeBuilder b;
  CMetaClass* base = b.Class("B");
  b.Member(base, true, "x", b.Str("B"));
  b.Method(base, true, "px", {}, Stmts(b.Return(b.Prop(b.This(), "x"))));
  CMetaClass* derived = b.Class("D", "B");
  b.Member(derived, true, "x", b.Str("D"));
  b.Method(derived, true, "sx", {}, Stmts(b.Return(b.Prop(b.Super(), "x"))));
  b.Method(derived, true, "parent", {}, Stmts(b.Return(b.Super())));
  // o.x gives D's "D", sx gives B's "B" through super, and px, although defined in B, reads this.x
  // as "D".
  b.Main(Stmts(b.Decl("o", b.New("D")), b.EchoOf(b.Prop(b.Var("o"), "x")), b.EchoOf(b.CallOn(b.Var("o"), "sx")),
               b.EchoOf(b.CallOn(b.Var("o"), "px")), b.Say(";"),
               // A view kept after its instance is gone finds no member.
               b.Decl("p", b.CallOn(b.Var("o"), "parent")), b.EchoOf(b.Prop(b.Var("p"), "x")),
               b.EchoOf(b.CallNative("typeof", Args(b.Var("p")))), b.Set("o", b.Null()), b.Say(";"),
               Guarded(b, Stmts(b.EchoOf(b.Prop(b.Var("p"), "x"))))));
  // After ";", p from parent reads B's x and typeof still names D. Once o is released, the same
  // read through p fails.
  EXPECT_EQ(Output(b), "DBD;BD;read unexists membervar:x");
}

// Members live by text order within each level, public before private on a shared
// text; the executable form finds them by the places its class tables note and must
// agree with the search everywhere, also while the delete methods empty the levels.
TEST(UserObjects, LinkedMemberPlacesAgreeWithTheSearch) {
  TreeBuilder b;
  CMetaClass* base = b.Class("B");
  b.Member(base, true, "z", b.Str("Bz"));
  b.Member(base, false, "a", b.Str("Ba"));
  // Called on a D, this.a finds D's own "Da" before B's, while z exists only in B. That yields
  // "DaBz".
  b.Method(base, true, "fromBase", {}, Stmts(b.Return(b.Op(b.Prop(b.This(), "a"), b.Prop(b.This(), "z"), OP_ADD))));
  // A member only the child has, reached from a parent's method.
  b.Method(base, true, "bumpBase", {},
           Stmts(b.SetProp(b.This(), "n", b.Op(b.Prop(b.This(), "n"), b.Int(10), OP_ADD)),
                 b.Return(b.Prop(b.This(), "n"))));
  // Runs after D's delete has emptied D's level, so this.a then falls through to B's "Ba".
  b.Method(base, true, "delete", {}, Stmts(b.EchoOf(b.Prop(b.This(), "a"))));
  CMetaClass* derived = b.Class("D", "B");
  b.Member(derived, true, "d", b.Str("Dd"));
  b.Member(derived, true, "b", b.Str("Db"));
  b.Member(derived, false, "c", b.Str("Dc"));
  b.Member(derived, false, "a", b.Str("Da"));
  b.Member(derived, true, "x", b.Str("x1"));
  // x is declared twice in D, public then private, and the read in all yields "x2".
  b.Member(derived, false, "x", b.Str("x2"));
  b.Member(derived, true, "n", b.Int(1));
  ExprPtr all = b.Prop(b.This(), "a");
  for (const char* name : {"b", "c", "d", "x", "z"}) all = b.Op(std::move(all), b.Prop(b.This(), name), OP_ADD);
  b.Method(derived, true, "all", {}, Stmts(b.Return(std::move(all))));
  // Trace with k=2: n goes 1 to 3, then to 103. The later bumpBase adds 10 to the same D member,
  // giving 113.
  b.Method(derived, true, "bump", Params().Add("k"),
           Stmts(b.SetProp(b.This(), "n", b.Op(b.Prop(b.This(), "n"), b.Var("k"), OP_ADD)),
                 b.SetProp(b.This(), "n", b.Op(b.Prop(b.This(), "n"), b.Int(100), OP_ADD)),
                 b.Return(b.Prop(b.This(), "n"))));
  b.Method(derived, true, "delete", {}, Stmts(b.EchoOf(b.Prop(b.This(), "a")), b.Say(",")));
  b.Main(Stmts(b.Decl("o", b.New("D")), b.EchoOf(b.CallOn(b.Var("o"), "all")), b.Say(";"),
               b.EchoOf(b.CallOn(b.Var("o"), "fromBase")), b.Say(";"),
               b.EchoOf(b.CallOn(b.Var("o"), "bump", Args(b.Int(2)))), b.Say(";"),
               b.EchoOf(b.CallOn(b.Var("o"), "bumpBase")), b.Say(";"),
               b.EchoOf(b.CallOn(b.New("B"), "fromBase")), b.Say(";"), b.Set("o", b.Null())));
  // The final "Da,Ba" is D's delete and then B's delete, both reading a while the object is
  // destroyed.
  const std::string expected = "DaDbDcDdx2Bz;DaBz;103;113;BaBaBz;Da,Ba";
  EXPECT_EQ(Output(b), expected);
  // Relinking turns the tree into the executable form, which must print exactly what the tree walk
  // printed.
  b.module()->Link();
  EXPECT_EQ(Output(b), expected) << "executable form";
}

// A parent's constructor reaches the members of `this` from level 0 on, whichever object
// it runs with; once a level is emptied, its members are gone for the class table too.
TEST(UserObjects, ParentConstructorsAndEmptiedLevelsAgreeWithTheSearch) {
  TreeBuilder b;
  CMetaClass* base = b.Class("B");
  b.Member(base, true, "x", b.Str("Bx"));
  b.Member(base, true, "y", b.Str("By"));
  // As the root constructor it runs first, and this.x sets D's x because the search starts at
  // level 0. D's new therefore echoes "v" and then B's "vy".
  b.Method(base, true, "new", Params().Add("v"),
           Stmts(b.SetProp(b.This(), "x", b.Var("v")),
                 b.SetProp(b.This(), "y", b.Op(b.Var("v"), b.Str("y"), OP_ADD))));
  // D has no delete, so B's delete runs with D's level already emptied and show's read of d fails.
  b.Method(base, true, "delete", {}, Stmts(b.CallOn(b.This(), "show")));
  CMetaClass* derived = b.Class("D", "B");
  b.Member(derived, true, "x", b.Str("Dx"));
  b.Member(derived, true, "d", b.Str("Dd"));
  b.Method(derived, true, "new", Params().Add("v"),
           Stmts(b.EchoOf(b.Prop(b.This(), "x")), b.EchoOf(b.Prop(b.This(), "y"))));
  b.Method(derived, true, "show", {}, Stmts(Guarded(b, Stmts(b.EchoOf(b.Prop(b.This(), "d"))))));
  b.Main(Stmts(b.Decl("o", b.New("D", Args(b.Str("v")))), b.Say(";"), b.CallOn(b.Var("o"), "show"), b.Say(";"),
               b.Set("o", b.Null())));
  const std::string expected = "vvy;Dd;read unexists membervar:d";
  EXPECT_EQ(Output(b), expected);
  b.module()->Link();
  EXPECT_EQ(Output(b), expected) << "executable form";
}

TEST(UserObjects, SuperAtTheRootFindsNothing) {
  TreeBuilder b;
  CMetaClass* c = b.Class("R");
  b.Member(c, true, "v", b.Int(1));
  // Both the property read and the method call through super fail at the root class.
  b.Method(c, true, "up", {}, Stmts(Guarded(b, Stmts(b.EchoOf(b.Prop(b.Super(), "v")))), b.Say(";"),
                                     Guarded(b, Stmts(b.CallOn(b.Super(), "up")))));
  b.Main(Stmts(b.CallOn(b.New("R"), "up")));
  EXPECT_EQ(Output(b), "read unexists membervar:v;R.up() not implement!");
}

TEST(UserObjects, ClassChainsEndAtALoopOrAnUnknownParent) {
  const struct {
    const char* name;
    const char* parentOfA;
    const char* parentOfB;
    // Three digits: istype A (1/0), istype B (1/0), then the member count. For example, "113"
    // means a loop that stopped after A and B contributed a1, a2 and b1.
    const char* output;  // istype A, istype B, member count
  } cases[] = {
      {"A and B based on each other", "B", "A", "113"},
      {"A based on itself", "A", nullptr, "102"},
      {"an unknown parent", "Ghost", nullptr, "102"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TreeBuilder b;
    CMetaClass* a = b.Class("A", c.parentOfA);
    // The member is declared with no initial value.
    b.Member(a, true, "a1");
    b.Member(a, false, "a2");
    CMetaClass* other = b.Class("B", c.parentOfB);
    b.Member(other, true, "b1");
    b.Main(Stmts(b.Decl("o", b.New("A")), b.EchoOf(b.CallNative("istype", Args(b.Var("o"), b.Str("A")))),
                 b.EchoOf(b.CallNative("istype", Args(b.Var("o"), b.Str("B")))),
                 b.EchoOf(b.CallOn(b.Var("o"), "GetMemberVarCount"))));
    EXPECT_EQ(Output(b), c.output);
  }
}

TEST(UserObjects, TextFormIsTheClassesOwnOrTheBaseOne) {
  TreeBuilder b;
  CMetaClass* plain = b.Class("Plain");
  (void)plain;
  CMetaClass* named = b.Class("Named");
  b.Method(named, true, "ToString", {}, Stmts(b.Return(b.Str("I am named"))));
  CMetaClass* child = b.Class("Child", "Named");
  (void)child;
  b.Main(Stmts(b.EchoOf(b.New("Named")), b.Say(";"), b.EchoOf(b.New("Child")), b.Say(";"),
               b.EchoOf(b.CallOn(b.New("Named"), "ToString")), b.Say(";"), b.EchoOf(b.New("Plain"))));
  std::string output = Output(b);
  // The echo of Child uses the ToString it inherits from Named, while Plain has none and echoes an
  // address.
  const std::string expected = "I am named;I am named;I am named;0x";
  // Only the prefix is compared because the address varies.
  EXPECT_EQ(output.substr(0, expected.size()), expected);  // the base form is the address
}

TEST(UserObjects, MemberListsCountEveryLevel) {
  TreeBuilder b;
  CMetaClass* base = b.Class("B");
  b.Member(base, true, "b1");
  b.Member(base, false, "b2");
  b.Method(base, true, "m1", {}, {});
  b.Method(base, false, "m2", {}, {});
  CMetaClass* derived = b.Class("D", "B");
  b.Member(derived, true, "d1");
  b.Method(derived, true, "dm", {}, Stmts(b.EchoOf(b.CallOn(b.Super(), "GetMemberVarCount")),
                                         b.EchoOf(b.CallNative("typeof", Args(b.Super())))));
  b.Main(Stmts(b.Decl("o", b.New("D")), b.EchoOf(b.CallOn(b.Var("o"), "GetMemberVarCount")),
               b.EchoOf(b.CallOn(b.Var("o"), "GetMemberVar", Args(b.Int(0)))),
               b.EchoOf(b.CallOn(b.Var("o"), "GetMemberVar", Args(b.Int(2)))),
               b.EchoOf(b.CallOn(b.Var("o"), "GetMemberFunctionCount")),
               b.EchoOf(b.CallOn(b.Var("o"), "GetMemberFunction", Args(b.Int(1)))),
               b.EchoOf(b.CallOn(b.Var("o"), "GetMemberVar", Args(b.Int(3)))), b.Say(";"),
               b.CallOn(b.Var("o"), "dm")));
  // Trace: 3 variables; index 0 is D's d1 and index 2 is B's b2; 3 functions, where index 1 is m1
  // after D's dm; index 3 echoes nothing.
  EXPECT_EQ(Output(b), "3d1b23m1;3D");
}

TEST(UserObjects, AnErrorInANewEndsCreationWithoutDelete) {
  TreeBuilder b;
  CMetaClass* c = b.Class("E");
  // The throw leaves New, so "made" is never printed and the delete never runs.
  b.Method(c, true, "new", {}, Stmts(b.Throw(b.Str("bad"))));
  b.Method(c, true, "delete", {}, Stmts(b.Say("deleted")));
  b.Main(Stmts(b.Try(Stmts(b.Decl("o", b.New("E")), b.Say("made")), "e", Stmts(b.EchoOf(b.Var("e"))))));
  EXPECT_EQ(Output(b), "bad");
}

TEST(UserObjects, AnErrorInADeleteReachesTheReleaseAndDestructionGoesOn) {
  TreeBuilder b;
  CMetaClass* root = b.Class("Y");
  b.Method(root, true, "delete", {}, Stmts(b.Say("y")));
  CMetaClass* c = b.Class("X", "Y");
  // Division by zero inside X's delete still lets Y's delete print "y". The error then reaches the
  // catch around the release, and "never" is skipped.
  b.Method(c, true, "delete", {}, Stmts(b.Say("x"), b.EchoOf(b.Op(b.Int(1), b.Int(0), OP_DIV))));
  b.Main(Stmts(b.Try(Stmts(b.Decl("o", b.New("X")), b.Set("o", b.Null()), b.Say("never")), "e",
                     Stmts(b.EchoOf(b.Var("e")))),
               b.Say(";after")));
  EXPECT_EQ(Output(b), "xy被0除;after");
}

TEST(UserObjects, UsingEndsTheObjectAndItsLastReleaseRunsNoSecondDelete) {
  TreeBuilder b;
  CMetaClass* c = b.Class("Res");
  b.Method(c, true, "delete", {}, Stmts(b.Say("closed;")));
  // The return inside Using ends the object, so "closed;" comes before the returned 1 is echoed.
  // The final release prints nothing more.
  b.Function("f", {}, Stmts(b.Using(b.New("Res"), Stmts(b.Say("in;"), b.Return(b.Int(1)), b.Say("never")))));
  b.Main(Stmts(b.EchoOf(b.CallFn("f"))));
  EXPECT_EQ(Output(b), "in;closed;1");
}

TEST(UserObjects, InstancesAnswerAsScriptObjects) {
  TreeBuilder b;
  b.Class("K");
  // Built by hand, outside a run, to look at the flags.
  CScriptContext context;
  context.Adopt(b.module());
  sobject<_UserObject> instance(NewUserObject(context, b.module()->FindClass("K"), 0, nullptr));
  EXPECT_EQ(instance->IsUserObject(), 1);
  EXPECT_EQ(instance->IsObject(), 1);
  EXPECT_EQ(instance->IsCollection(), 0);
  EXPECT_EQ(instance->CanOperate(OP_ADD), 0);
  EXPECT_TRUE(TestAccess::IsConstructed(*instance));
  _vm_data out = VmInt(1);
  // With OP_ADD unsupported, Operate overwrites the preset integer in out with a null object.
  instance->Operate(&out, OP_ADD, VmInt(1));
  EXPECT_EQ(out.type, VT_OBJECT);
  EXPECT_EQ(out.o, nullptr);
  // A view at level 1 is not a constructed instance of its own.
  sobject<_UserObject> view(instance->NewView(1));
  EXPECT_FALSE(TestAccess::IsConstructed(*view));
  EXPECT_EQ(view->GetLevel(), 1);
}

}  // namespace
