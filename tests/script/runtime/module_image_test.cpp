#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "module_image_support.h"
#include "script/runtime/meta_branch.h"
#include "script/runtime/meta_expr_call.h"
#include "script/runtime/meta_loop.h"
#include "tree_builder.h"

namespace {

using namespace imagetest;
using namespace testtree;

TEST(ModuleImage, AnEmptyModuleIsItsHeaderAndDigest) {
  sobject<CMetaModule> module(new CMetaModule);
  Bytes image = Save(module.get());
  ASSERT_EQ(image.size(), 56u);
  EXPECT_EQ(Bytes(image.begin(), image.begin() + 8), (Bytes{1, 0, 0, 0, 0x00, 0x00, 0xAA, 0xBB}));
  // Version, the three header values, then no strings, no main frame, no classes, no functions.
  const int32_t rest[] = {1, 1, 0, 0, 0, 0, 0, 0};
  for (size_t i = 0; i < std::size(rest); ++i) EXPECT_EQ(IntAt(image, 8 + 4 * i), rest[i]) << "offset " << 8 + 4 * i;
  EXPECT_EQ(image, Sealed(Bytes(image.begin(), image.begin() + 40)));

  sobject<CMetaModule> loaded = Load(image);
  ASSERT_NE(loaded.get(), nullptr);
  EXPECT_EQ(loaded->GetMainFrame(), nullptr);
  EXPECT_EQ(Save(loaded.get()), image);
}

TEST(ModuleImage, NoModuleIsAZeroAndItsDigestAndLoadsAsNothing) {
  Bytes image = Save(nullptr);
  EXPECT_EQ(image, Sealed(Ints({0})));
  EXPECT_TRUE(RefusalOf(image).empty());
}

TEST(ModuleImage, AnEchoIsWrittenFieldByField) {
  TreeBuilder b;
  b.Main(Stmts(b.Say("hi")));
  const int32_t text = b.Name("hi");
  const int32_t echo = b.Name("echo");
  ASSERT_EQ(b.module()->GetStringCount(), 2);

  Bytes body = ModuleHead({b.module()->GetString(0).c_str(), b.module()->GetString(1).c_str()});
  // Frame, one statement, native call "echo", one argument, text constant.
  body = Cat(body, Ints({MT_FRAME, 1, MT_EXPR_CALL, echo, 1, MT_EXPR_STRING, text}));
  body = Cat(body, Ints({0, 0}));
  EXPECT_EQ(Save(b.module()), Sealed(body));
}

// A page that passes through every node class, with classes, functions and defaults.
void BuildEveryNode(TreeBuilder& b) {
  CMetaClass* counter = b.Class("Counter");
  b.Member(counter, true, "n", b.Int(10));
  b.Member(counter, false, "secret", b.Str("s"));
  b.Method(counter, true, "add", Params{}.Add("k"),
           Stmts(b.EchoOf(b.SetProp(b.This(), "n", b.Op(b.Prop(b.This(), "n"), b.Var("k"), OP_ADD))),
                 b.Return(b.Prop(b.This(), "n"))));
  b.Method(counter, false, "hidden", {}, Stmts(b.Return(b.Null())));
  CMetaClass* child = b.Class("Child", "Counter");
  b.Method(child, true, "add", Params{}.Add("k"), Stmts(b.Return(b.CallOn(b.Super(), "add", Args(b.Var("k"))))));
  b.Function("twice", Params{}.Add("x").Add("y", b.Int(3)),
             Stmts(b.Return(b.Op(b.Op(b.Var("x"), b.Int(2), OP_MUL), b.Var("y"), OP_ADD))));

  auto catching = [&b](std::vector<NodePtr> guarded) { return b.Try(std::move(guarded), "e", Stmts(b.EchoOf(b.Var("e")))); };
  b.Main(Stmts(
      b.Decl("a", b.Int(1)), b.Decl("i"),
      b.If(b.Op(b.Var("a"), b.Int(1), OP_EQ), Stmts(b.Say("one;")), Stmts(b.Say("other;"))),
      b.For(b.Set("i", b.Int(0)), b.Op(b.Var("i"), b.Int(3), OP_LT), b.Set("i", b.Op(b.Var("i"), b.Int(1), OP_ADD)),
            Stmts(b.EchoOf(b.Var("i")))),
      b.While(b.Op(b.Var("a"), b.Int(3), OP_LT), Stmts(b.Set("a", b.Op(b.Var("a"), b.Int(1), OP_ADD)))),
      b.DoWhen(Stmts(b.Set("a", b.Op(b.Var("a"), b.Int(1), OP_SUB)),
                     b.If(b.Op(b.Var("a"), b.Int(1), OP_EQ), Stmts(b.Continue())), b.EchoOf(b.Var("a"))),
               b.Op(b.Var("a"), b.Int(0), OP_GT)),
      b.Select(b.Var("a"), Cases(CaseSpec{b.Int(1), Stmts(b.Say(";one"))}, CaseSpec{b.Int(0), Stmts(b.Say(";zero"))})),
      catching(Stmts(b.Throw(b.Str(";thrown")))),
      catching(Stmts(b.Each("x", b.Null(), Stmts(b.Break())))),
      catching(Stmts(b.EchoOf(b.At(b.Null(), b.Int(0))))),
      catching(Stmts(b.SetAt(b.Null(), b.Int(0), b.Int(1)))),
      b.Decl("c", b.New("Child")),
      b.EchoOf(b.CallOn(b.Var("c"), "add", Args(b.Int(5)))),
      b.Using(b.Int(1), Stmts(b.Say(";using"))),
      b.EchoOf(b.CallFn("twice", Args(b.Int(4)))),
      b.EchoOf(b.Question(b.Var("a"), b.Str(";t"), b.Str(";f"))),
      b.EchoOf(b.Cast(VT_DOUBLE, b.Var("a"))), b.EchoOf(b.Unary(OP_NOT, b.Var("a"))),
      b.EchoOf(b.Bool(true)), b.EchoOf(b.Char('c')), b.EchoOf(b.Long(-5)), b.EchoOf(b.Double(1.5)),
      b.Say(";end"), b.Halt(), b.Say("after halt")));
}

TEST(ModuleImage, SaveLoadSaveGivesTheSameBytesAndTheSameRun) {
  TreeBuilder b;
  BuildEveryNode(b);
  Bytes image = Save(b.module());
  ASSERT_FALSE(image.empty());
  sobject<CMetaModule> loaded = Load(image);
  ASSERT_NE(loaded.get(), nullptr);
  EXPECT_EQ(Save(loaded.get()), image);

  RunResult original = RunModule(b.module());
  RunResult again = RunModule(loaded.get());
  EXPECT_EQ(original.result, 0) << original.error;
  EXPECT_EQ(original.output,
            "one;01220;zero;thrown"
            "Exception! code:[1] desc:[each on unenumable object]"
            "Exception! code:[1] desc:[ArrayGet for non collection object]"
            "Exception! code:[1] desc:[ArraySet for non collection object]"
            "15;using11;f01199-51.5;end");
  EXPECT_EQ(again.result, original.result);
  EXPECT_EQ(again.output, original.output);
  EXPECT_EQ(again.error, original.error);
}

}  // namespace
