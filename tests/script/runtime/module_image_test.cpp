/*
 * Checks the exact bytes a module image holds and that load followed by save reproduces them.
 * Images are assembled int by int with the support helpers and compared against Save, which sizes
 * with a null buffer and then writes into exactly that size. A page touching every node kind is
 * run before and after a round trip and must give identical output. Hand-written images use forms
 * the writer never emits (absent entries, entries of the wrong class, a repeated class name, an
 * odd loop flag) to pin down how the reader treats them.
 */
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
  // 56 bytes are ten int32s (leading metatype, magic, version, three header values, string count,
  // absent main frame, class count, function count) plus the 16-byte MD5.
  ASSERT_EQ(image.size(), 56u);
  // The leading int 1 followed by the four stored bytes of the magic, little-endian.
  EXPECT_EQ(Bytes(image.begin(), image.begin() + 8), (Bytes{1, 0, 0, 0, 0x00, 0x00, 0xAA, 0xBB}));
  // Version, the three header values, then no strings, no main frame, no classes, no functions.
  const int32_t rest[] = {1, 1, 0, 0, 0, 0, 0, 0};
  // Version 1, header values 1, 0, 0, zero strings, then 0 for the main frame, classes and
  // functions, at offsets 8 through 36.
  for (size_t i = 0; i < std::size(rest); ++i) EXPECT_EQ(IntAt(image, 8 + 4 * i), rest[i]) << "offset " << 8 + 4 * i;
  // The last 16 bytes must be the MD5 of the first 40.
  EXPECT_EQ(image, Sealed(Bytes(image.begin(), image.begin() + 40)));

  sobject<CMetaModule> loaded = Load(image);
  ASSERT_NE(loaded.get(), nullptr);
  // A main frame written as 0 must read back as null.
  EXPECT_EQ(loaded->GetMainFrame(), nullptr);
  EXPECT_EQ(Save(loaded.get()), image);
}

TEST(ModuleImage, NoModuleIsAZeroAndItsDigestAndLoadsAsNothing) {
  // A null module is saved as a single 0 metatype and its digest, 20 bytes, which loads as nothing
  // and traces nothing.
  Bytes image = Save(nullptr);
  EXPECT_EQ(image, Sealed(Ints({0})));
  EXPECT_TRUE(RefusalOf(image).empty());
}

TEST(ModuleImage, AnEchoIsWrittenFieldByField) {
  TreeBuilder b;
  b.Main(Stmts(b.Say("hi")));
  // The indices are looked up rather than assumed, because the order in which the builder appends
  // strings decides them.
  const int32_t text = b.Name("hi");
  const int32_t echo = b.Name("echo");
  ASSERT_EQ(b.module()->GetStringCount(), 2);

  Bytes body = ModuleHead({b.module()->GetString(0).c_str(), b.module()->GetString(1).c_str()});
  // Frame, one statement, native call "echo", one argument, text constant.
  body = Cat(body, Ints({MT_FRAME, 1, MT_EXPR_CALL, echo, 1, MT_EXPR_STRING, text}));
  // Zero classes and zero functions close the body.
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

  // Wraps statements in a try that binds the exception to "e" and echoes it, so each thrown
  // description lands in the output.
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
  // Traced values: "012" from the for loop; the while raises a to 3; the do-when decrements to 2
  // (echoed), to 1 (continue skips the echo) and to 0 (echoed, then 0 > 0 ends it), giving "20";
  // twice(4) uses the default y of 3, 4 * 2 + 3 = 11; a is 0, so the question gives ";f", the cast
  // "0", the not "1"; the char echoes as its code 99; the halt suppresses "after halt".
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

// Header values 7, 8, 9; strings "A" 0, "p" 1, "q" 2, "f" 3, "v" 4.
Bytes HandHead() {
  // Header values other than the writer's defaults, and five strings at indices 0 to 4.
  Bytes head = Ints({MT_MODULE, CMetaModule::kMagic, 1, 7, 8, 9, 5});
  for (const char* text : {"A", "p", "q", "f", "v"}) PutText(head, text);
  return head;
}

// Entries of the wrong class (an empty frame, 4 0) stay absent in lists and are skipped
// in maps; absent entries (0) likewise; a later class of a name replaces the earlier one.
Bytes HandWritten() {
  // The main frame holds an absent statement, a call of "f" whose first argument is an empty
  // frame, a select whose first case is an empty frame, and a while with flag 2; four class
  // entries (absent, "A" with parent 1, an empty frame, "A" again with parent 2 and a frame among
  // its variables); two function entries, the second a variable.
  return Sealed(Cat(HandHead(), Ints({
      MT_FRAME, 4,
        0,
        MT_EXPR_CALL, 3, 2, MT_FRAME, 0, MT_EXPR_HALT,
        MT_SELECT, MT_EXPR_HALT, 2, MT_FRAME, 0, MT_CASE, MT_EXPR_HALT, MT_FRAME, 0, 0,
        MT_WHILE, 2, MT_EXPR_HALT, MT_FRAME, 0,
      4,
        0,
        MT_CLASS, 0, 1, 0, 0, 0, 0,
        MT_FRAME, 0,
        MT_CLASS, 0, 2, 2, MT_VAR, 4, 0, MT_FRAME, 0, 0, 0, 0,
      2,
        MT_FUNCTION, 3, 2, MT_FRAME, 0, MT_VAR, 4, 0, MT_FRAME, 0,
        MT_VAR, 4, 0,
  })));
}

// What a save of the loaded module writes back.
Bytes HandWrittenAsSaved() {
  // List slots of the wrong class come back as 0, skipped map entries vanish so the counts drop to
  // 1, and the loop flag of 2 is written as 0.
  return Sealed(Cat(HandHead(), Ints({
      MT_FRAME, 4,
        0,
        MT_EXPR_CALL, 3, 2, 0, MT_EXPR_HALT,
        MT_SELECT, MT_EXPR_HALT, 2, 0, MT_CASE, MT_EXPR_HALT, MT_FRAME, 0, 0,
        MT_WHILE, 0, MT_EXPR_HALT, MT_FRAME, 0,
      1,
        MT_CLASS, 0, 2, 1, MT_VAR, 4, 0, 0, 0, 0,
      1,
        MT_FUNCTION, 3, 2, 0, MT_VAR, 4, 0, MT_FRAME, 0,
  })));
}

TEST(ModuleImage, ReadsWhatTheWriterNeverWritesAsTheFormatSays) {
  sobject<CMetaModule> module = Load(HandWritten());
  ASSERT_NE(module.get(), nullptr);
  EXPECT_EQ(module->headerValue1, 7);
  EXPECT_EQ(module->headerValue2, 8);
  EXPECT_EQ(module->headerValue3, 9);

  const auto& statements = module->GetMainFrame()->GetStatements();
  ASSERT_EQ(statements.GetCount(), 4);
  EXPECT_EQ(statements[0], nullptr);
  const auto* call = dynamic_cast<const CMetaExprCall*>(statements[1]);
  ASSERT_NE(call, nullptr);
  ASSERT_EQ(call->GetArguments().GetCount(), 2);
  EXPECT_EQ(call->GetArguments()[0], nullptr);
  const auto* select = dynamic_cast<const CMetaSelect*>(statements[2]);
  ASSERT_NE(select, nullptr);
  ASSERT_EQ(select->GetCases().GetCount(), 2);
  EXPECT_EQ(select->GetCases()[0], nullptr);
  const auto* loop = dynamic_cast<const CMetaWhile*>(statements[3]);
  ASSERT_NE(loop, nullptr);
  EXPECT_FALSE(loop->IsPostTest());  // a flag of 2 is no do ... when

  ASSERT_EQ(module->Classes().size(), 1u);
  const CMetaClass* later = module->FindClass("A");
  ASSERT_NE(later, nullptr);
  // Parent 2 shows the second class named "A" replaced the first, which had parent 1.
  EXPECT_EQ(later->GetParent(), 2);
  EXPECT_EQ(later->PublicVars().size(), 1u);
  const CMetaFunction* f = module->FindFunction("f");
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(f->GetParameters().GetCount(), 2);
  EXPECT_EQ(f->GetParameters()[0], nullptr);

  EXPECT_EQ(Save(module.get()), HandWrittenAsSaved());
}

TEST(ModuleImage, EmptyAndAbsentTextsAreBothWrittenAsZeroAndReadAsAbsent) {
  sobject<CMetaModule> module(new CMetaModule);
  module->AppendString("");
  module->AppendString(sstring());
  Bytes image = Save(module.get());
  // Both texts are written as length 0 with no bytes, followed by zero for the main frame, classes
  // and functions.
  EXPECT_EQ(image, Sealed(Ints({MT_MODULE, CMetaModule::kMagic, 1, 1, 0, 0, 2, 0, 0, 0, 0, 0})));
  sobject<CMetaModule> loaded = Load(image);
  ASSERT_NE(loaded.get(), nullptr);
  ASSERT_EQ(loaded->GetStringCount(), 2);
  EXPECT_EQ(loaded->GetString(0).get(), nullptr);
  EXPECT_EQ(loaded->GetString(1).get(), nullptr);
}

TEST(ModuleImage, SavingReportsTheSizeFirstAndNeverWritesPastTheCapacity) {
  TreeBuilder b;
  b.Main(Stmts(b.Say("a longer text than a few bytes")));
  // A null buffer with capacity 0 only measures the image.
  const int32_t size = SaveModuleImage(b.module(), nullptr, 0);
  ASSERT_GT(size, 56);
  // Every capacity below the size, including 0 and -1, must give 0 and leave the bytes from the
  // capacity onward untouched.
  for (int32_t capacity : {size - 1, size - 16, 4, 0, -1}) {
    Bytes buffer(static_cast<size_t>(size), 0xEE);
    EXPECT_EQ(SaveModuleImage(b.module(), buffer.data(), capacity), 0) << capacity;
    for (int32_t i = capacity < 0 ? 0 : capacity; i < size; ++i) ASSERT_EQ(buffer[i], 0xEE) << capacity << " at " << i;
  }
  Bytes roomy(static_cast<size_t>(size) + 8, 0xEE);
  // A larger buffer still gets exactly size bytes, and the byte just past them stays 0xEE.
  EXPECT_EQ(SaveModuleImage(b.module(), roomy.data(), size + 8), size);
  EXPECT_EQ(roomy[size], 0xEE);
}

TEST(ModuleImage, OnlyAModuleLeadsAnImage) {
  // Images led by a frame, an expression or a 0 followed by more data are refused silently: only
  // the module metatype may come first.
  for (const Bytes& image : {Sealed(Ints({MT_FRAME, 0})), Sealed(Ints({MT_EXPR_HALT})), Sealed(Ints({0, 5}))}) {
    EXPECT_TRUE(RefusalOf(image).empty());
  }
}

}  // namespace
