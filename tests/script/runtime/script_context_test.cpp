/*
 * Runs trees built with TreeBuilder through CScriptContext and checks the output, the error text
 * and the frame bookkeeping. A failed run gives result 1 and an error made of the message, a
 * CallStack line and one line per frame from innermost out, ending with the module line; its
 * output stays empty. The later tests drive ScriptFrame directly: frames share the context's
 * variable list, each owning slots from its first slot, and are destroyed innermost first.
 */
#include "script/runtime/script_context.h"

#include <gtest/gtest.h>

#include "tests/support/test_access.h"

#include <memory>
#include <string>
#include <vector>

#include "platform/trace.h"
#include "script/runtime/string_buffer.h"
#include "tree_builder.h"

namespace {

using namespace testtree;

// Call stack line of the module frame, which has no object, class or function.
const char kModuleLine[] = "object(null)::[noclass].[nofunc]<br/>\n";

// Call stack line of a plain function frame, which has no object or class.
std::string FunctionLine(const char* name) {
  return std::string("object(null)::[noclass].") + name + "<br/>\n";
}

// f finds x because lookup reaches the caller's frames. Echoing y after its block prints nothing,
// which gives the empty field in "6,,7".
TEST(ScriptContext, VariablesAreDeclaredAndReadThroughFrames) {
  TreeBuilder b;
  // f reads x, which only its caller declared.
  b.Function("f", {}, Stmts(b.EchoOf(b.Var("x"))));
  b.Main(
      Stmts(b.Decl("x", b.Int(5)), b.EchoOf(b.Var("x")), b.Say(","),
            b.Block(Stmts(b.Decl("y", b.Op(b.Var("x"), b.Int(1), OP_ADD)), b.EchoOf(b.Var("y")), b.Say(","),
                          b.Block(Stmts(b.Set("x", b.Int(7)), b.EchoOf(b.Var("y")))), b.Say(","))),
            b.EchoOf(b.Var("y")), b.Say(","), b.EchoOf(b.Var("x")), b.Say(","), b.EchoOf(b.CallFn("f"))));
  RunResult run = RunModule(b.module());
  EXPECT_EQ(run.result, 0);
  EXPECT_EQ(run.error, "");
  // y is gone after its block; the assignment inside reached the outer x.
  EXPECT_EQ(run.output, "5,6,6,,7,7");
}

// The initialiser's x == null reads the new, still-null x and gives 1, while the outer x stays 5.
TEST(ScriptContext, InitialiserSeesTheNewVariableNotTheOuterOne) {
  TreeBuilder b;
  b.Main(Stmts(b.Decl("x", b.Int(5)),
               b.Block(Stmts(b.Decl("x", b.Op(b.Var("x"), b.Null(), OP_EQ)), b.EchoOf(b.Var("x")))),
               b.Say(","), b.EchoOf(b.Var("x"))));
  EXPECT_EQ(RunModule(b.module()).output, "1,5");
}

// f(1) binds a to 1, b to its default 7 and c to null, and returns 8. With four arguments the
// fourth is dropped, and 1 + 2 gives 3.
TEST(ScriptContext, FunctionsTakeDefaultsAndIgnoreExtraArguments) {
  TreeBuilder b;
  b.Function("f", Params().Add("a").Add("b", b.Int(7)).Add("c"),
             Stmts(b.EchoOf(b.Var("a")), b.Say(","), b.EchoOf(b.Var("b")), b.Say(","), b.EchoOf(b.Var("c")),
                   b.Say(";"), b.Return(b.Op(b.Var("a"), b.Var("b"), OP_ADD)), b.Say("unreached")));
  b.Function("none", {}, Stmts(b.Say("n")));
  b.Main(Stmts(b.EchoOf(b.CallFn("f", Args(b.Int(1)))), b.Say("|"),
               b.EchoOf(b.CallFn("f", Args(b.Int(1), b.Int(2), b.Int(3), b.Int(4)))), b.Say("|"),
               b.EchoOf(b.CallFn("none"))));
  // A missing argument without a default is null; a body without return gives null.
  EXPECT_EQ(RunModule(b.module()).output, "1,7,;8|1,2,3;3|n");
}

// Halt stops the run from inside a call, yet the result is 0 and the output written so far is
// kept.
TEST(ScriptContext, HaltEndsTheRunWithTheOutputSoFar) {
  TreeBuilder b;
  b.Function("stop", {}, Stmts(b.Say("in"), b.Halt(), b.Say("not")));
  b.Main(Stmts(b.Say("a"), b.CallFn("stop"), b.Say("after")));
  RunResult run = RunModule(b.module());
  EXPECT_EQ(run.result, 0);
  EXPECT_EQ(run.output, "ain");
  EXPECT_EQ(run.error, "");
}

// A successful run overwrites the output with empty text and leaves the error text untouched.
TEST(ScriptContext, ModuleWithoutOutputGivesEmptyText) {
  TreeBuilder b;
  b.Main({});
  sstring output("stale");
  sstring error("kept");
  CScriptContext context;
  EXPECT_EQ(context.Execute(b.module()->Handle(), output.get(), error.get()), 0);
  EXPECT_STREQ(TextOf(output.get()), "");
  EXPECT_STREQ(TextOf(error.get()), "kept");
}

// The throw's kind follows the message as 4. Afterwards the context holds no frames and no module.
TEST(ScriptContext, UncaughtThrowAtModuleLevelHasAnEmptyCallStack) {
  TreeBuilder b;
  b.Main(Stmts(b.Say("a"), b.Throw(b.Str("boom"))));
  sstring output("before");
  sstring error;
  error.AssignPointer(NewTextObject(nullptr));
  CScriptContext context;
  EXPECT_EQ(context.Execute(b.module()->Handle(), output.get(), error.get()), 1);
  EXPECT_STREQ(TextOf(error.get()), "未处理的流程跳转:4\nCallStack:\n");
  EXPECT_STREQ(TextOf(output.get()), "before");  // an error leaves the output alone
  EXPECT_EQ(context.GetFrameCount(), 0);
  EXPECT_EQ(context.GetModule(), nullptr);
}

// Blocks add no lines of their own: the stack names only the start, g, f and the module.
TEST(ScriptContext, ErrorInGCalledByFRecordsThreeLines) {
  TreeBuilder b;
  b.Function("g", {}, Stmts(b.Block(Stmts(b.EchoOf(b.Op(b.Int(1), b.Int(0), OP_DIV))))));
  b.Function("f", {}, Stmts(b.Block(Stmts(b.CallFn("g")))));
  b.Main(Stmts(b.Block(Stmts(b.CallFn("f")))));
  RunResult run = RunModule(b.module());
  EXPECT_EQ(run.result, 1);
  EXPECT_EQ(run.error, "[0,0]被0除\nCallStack:\nStartModuleCall<br/>\n" + FunctionLine("g") +
                           FunctionLine("f") + kModuleLine);
}

// An unhandled throw, break or return ends the run with result 1 and names its kind. A return at
// module level leaves no stack lines.
TEST(ScriptContext, FlowsLeavingFunctionsEndTheRunWithTheirKind) {
  struct Case {
    const char* name;
    int32_t kind;
  };
  for (Case c : {Case{"throw", CF_THROW}, Case{"break", CF_BREAK}, Case{"return", CF_RETURN}}) {
    SCOPED_TRACE(c.name);
    TreeBuilder b;
    NodePtr exit = c.kind == CF_BREAK ? b.Break() : b.Throw(b.Int(1));
    b.Function("f", {}, Stmts(std::move(exit)));
    // A return at module level has no function to end.
    if (c.kind == CF_RETURN) {
      b.Main(Stmts(b.Return(b.Int(1))));
    } else {
      b.Main(Stmts(b.CallFn("f")));
    }
    RunResult run = RunModule(b.module());
    std::string stack = c.kind == CF_RETURN ? "" : "StartModuleCall<br/>\n" + FunctionLine("f") + kModuleLine;
    EXPECT_EQ(run.result, 1);
    EXPECT_EQ(run.error, "未处理的流程跳转:" + std::to_string(c.kind) + "\nCallStack:\n" + stack);
  }
}

// f(2) and f(1) echo before f(0) divides by zero, but the failed run keeps no output. All three
// calls show as one f line.
TEST(ScriptContext, RecursionGivesOneLineForAllItsCalls) {
  TreeBuilder b;
  // f(n) echoes 1 / n and calls f(n - 1): the third call divides by zero.
  b.Function("f", Params().Add("n"),
             Stmts(b.EchoOf(b.Op(b.Int(1), b.Var("n"), OP_DIV)),
                   b.CallFn("f", Args(b.Op(b.Var("n"), b.Int(1), OP_SUB)))));
  b.Main(Stmts(b.CallFn("f", Args(b.Int(2)))));
  RunResult run = RunModule(b.module());
  EXPECT_EQ(run.output, "");
  EXPECT_EQ(run.error, "[0,0]被0除\nCallStack:\nStartModuleCall<br/>\n" + FunctionLine("f") + kModuleLine);
}

// A method frame's line shows the object's type name in brackets, then the class and the method.
TEST(ScriptContext, MethodLineNamesTheObjectTypeAndTheClass) {
  TreeBuilder b;
  auto save = std::make_unique<CMetaFunction>();
  save->SetName(b.Name("save"));
  save->SetBody(b.Block(Stmts(b.Throw(b.Null()))));
  auto order = std::make_unique<CMetaClass>();
  order->SetName(b.Name("Order"));
  order->PublicMethods()[sstring("save")] = std::move(save);
  b.module()->Classes()[sstring("Order")] = std::move(order);
  sobject<IStringBuffer> object(new IStringBuffer(true));
  b.Main(Stmts(std::make_unique<CallMethod>(b.Name("Order"), b.Name("save"), object.get())));
  RunResult run = RunModule(b.module());
  EXPECT_EQ(run.error, std::string("未处理的流程跳转:4\nCallStack:\nStartModuleCall<br/>\n") +
                           "object(StringBuffer)::Order.save<br/>\n" + kModuleLine);
}

// A foreign exception in a function gets a code and description message with a full stack. At
// module level it is reported as an unknown error with no stack lines.
TEST(ScriptContext, ForeignExceptionsBecomeUnknownErrors) {
  {
    TreeBuilder b;
    b.Function("f", {}, Stmts(std::make_unique<ThrowForeign>()));
    b.Main(Stmts(b.CallFn("f")));
    EXPECT_EQ(RunModule(b.module()).error,
              "Exception! code:[1] desc:[unknown exception]\nCallStack:\nStartModuleCall<br/>\n" +
                  FunctionLine("f") + kModuleLine);
  }
  {
    TreeBuilder b;
    b.Main(Stmts(std::make_unique<ThrowForeign>()));
    RunResult run = RunModule(b.module());
    EXPECT_EQ(run.result, 1);
    EXPECT_EQ(run.error, "未知错误:0\nCallStack:\n");
  }
}

// Blocks take their method context from the enclosing call, so a statement two blocks down sees f.
TEST(ScriptContext, BlocksTakeOverTheMethodContextOfTheirCall) {
  TreeBuilder b;
  const CMetaFunction* seen = nullptr;
  CMetaFunction* f =
      b.Function("f", {}, Stmts(b.Block(Stmts(b.Block(Stmts(std::make_unique<SeeMethodContext>(&seen)))))));
  b.Main(Stmts(b.CallFn("f")));
  RunModule(b.module());
  EXPECT_EQ(seen, f);
}

// The invoked value is bound to the block's first declaration, and its initialiser is never run,
// so "missing" is never called. A block with no declaration drops the value.
TEST(ScriptContext, InvokedBlockBindsItsFirstDeclarationWithoutRunningIt) {
  TreeBuilder b;
  auto catchBlock = b.Block(Stmts(b.Decl("e", b.CallFn("missing")), b.EchoOf(b.Var("e")), b.Say(","),
                                  b.Decl("g", b.Int(2)), b.EchoOf(b.Var("g"))));
  b.Main(Stmts(std::make_unique<InvokeBlock>(std::move(catchBlock), b.Str("caught")),
               std::make_unique<InvokeBlock>(b.Block(Stmts(b.Say(";"))), b.Str("dropped"))));
  RunResult run = RunModule(b.module());
  EXPECT_EQ(run.error, "");
  EXPECT_EQ(run.output, "caught,2;");
}

// A null statement in a block is skipped, not treated as an error.
TEST(ScriptContext, AbsentStatementsArePassedOver) {
  TreeBuilder b;
  auto main = b.Block(Stmts(b.Say("a")));
  main->AddStatement(nullptr);
  main->AddStatement(b.Say("b"));
  b.module()->SetMainFrame(std::move(main));
  EXPECT_EQ(RunModule(b.module()).output, "ab");
}

// Echo(nullptr) adds nothing and ClearEcho drops "one", so only "two" remains.
TEST(ScriptContext, EchoAndClearEcho) {
  CScriptContext context;
  sstring first("one");
  context.Echo(nullptr);
  context.Echo(first.get());
  context.ClearEcho();
  sstring second("two");
  context.Echo(second.get());
  sstring text;
  text.AssignPointer(TestAccess::Output(context)->ToString());
  EXPECT_STREQ(text.c_str(), "two");
}

// The trace sink gets the timing line only when the module ends normally, and the leak-check line
// on every run.
TEST(ScriptContext, RunTracesTimeAndLeakCheckOnlyWhenItEnds) {
  std::vector<std::string> lines;
  platform::SetTraceSink([&](const std::string& line) { lines.push_back(line); });
  TreeBuilder b;
  b.Main(Stmts(b.Say("x")));
  RunModule(b.module());
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].rfind("\n >>>>>>>>@@>>>>>>==>>>>> Execute module used:", 0), 0u);
  EXPECT_EQ(lines[1], "========== >>>>> GOOD no Memory leaked   <<<<< ===========");
  lines.clear();
  b.Main(Stmts(b.Halt()));
  RunModule(b.module());
  platform::SetTraceSink(nullptr);
  ASSERT_EQ(lines.size(), 1u);  // a halt is no end of the module: no time line
  EXPECT_EQ(lines[0], "========== >>>>> GOOD no Memory leaked   <<<<< ===========");
}

// With 257 frames, FrameFromTop(d) is the frame whose depth is 257 - d and whose first slot is 256
// - d. Declaring in frames[100] moves every frame above it up one slot.
TEST(ScriptContext, DeepFramesEachKeepTheirOwnVariablesAndUnwindInnermostFirst) {
  CScriptContext context;
  std::vector<std::unique_ptr<ScriptFrame>> frames;
  while (frames.size() < 257) {
    frames.push_back(std::make_unique<ScriptFrame>(context));
    DeclareVar(*frames.back(), "depth", VmInt(static_cast<int32_t>(frames.size())));
  }
  EXPECT_EQ(context.GetFrameCount(), 257);
  EXPECT_EQ(context.InnermostFrame(), frames.back().get());
  for (int32_t depth : {0, 1, 100, 256}) {
    const ScriptFrame* frame = context.FrameFromTop(depth);
    ASSERT_NE(frame, nullptr) << depth;
    EXPECT_EQ(frame->FindVar("depth")->i, 257 - depth) << depth;
    EXPECT_EQ(frame->GetFirstSlot(), 256 - depth) << depth;
  }
  EXPECT_EQ(context.FrameFromTop(257), nullptr);
  // A variable taken by a frame deep down moves every frame above it up by one.
  DeclareVar(*frames[100], "extra", VmInt(-1));
  EXPECT_EQ(frames[100]->FindVar("extra")->i, -1);
  EXPECT_EQ(frames[101]->FindVar("extra"), nullptr);
  EXPECT_EQ(frames[101]->GetFirstSlot(), 102);
  EXPECT_EQ(frames.back()->GetFirstSlot(), 257);
  EXPECT_EQ(frames.back()->FindVar("depth")->i, 257);
  while (!frames.empty()) {
    frames.pop_back();  // innermost first
    // Each remaining frame holds one variable, plus "extra" while frames[100] still exists, that
    // is while more than 100 frames remain.
    EXPECT_EQ(context.Variables().GetCount(), static_cast<int32_t>(frames.size()) + (frames.size() > 100 ? 1 : 0));
    EXPECT_EQ(context.InnermostFrame(), frames.empty() ? nullptr : frames.back().get());
  }
  EXPECT_EQ(context.GetFrameCount(), 0);
}

// Redeclaring a name replaces its value. SetFrameVar returns 0 and creates nothing for an unknown
// name, and returns 1 when it sets a known one.
TEST(ScriptContext, FrameVariablesReplaceAndRefuseUnknownNames) {
  CScriptContext context;
  ScriptFrame frame(context);
  sstring text("held");
  DeclareVar(frame, "v", VmString(text.get()));
  DeclareVar(frame, "v", VmInt(3));  // replaces and releases the string
  EXPECT_EQ(frame.FindVar("v")->i, 3);
  EXPECT_EQ(SetFrameVar(frame, "w", VmInt(1)), 0);
  EXPECT_EQ(frame.FindVar("w"), nullptr);
  EXPECT_EQ(SetFrameVar(frame, "v", VmInt(4)), 1);
  EXPECT_EQ(frame.FindVar("v")->i, 4);
  EXPECT_EQ(frame.FindVar("V"), nullptr);  // case-sensitive
  // Release returning 1 after this AddRef shows that text holds the only other reference, so the
  // frame gave its own back.
  text.get()->AddRef();
  EXPECT_EQ(text.get()->Release(), 1);
}

// Declaring into outer while inner is innermost still gives outer its own slots: inner cannot see
// y, and setting x through inner changes only inner's x. Once both are gone the list is empty.
TEST(ScriptContext, AFrameBelowTheInnermostTakesVariablesOfItsOwn) {
  CScriptContext context;
  auto outer = std::make_unique<ScriptFrame>(context);
  DeclareVar(*outer, "x", VmInt(1));
  {
    ScriptFrame inner(context);
    DeclareVar(inner, "x", VmInt(2));
    DeclareVar(*outer, "y", VmInt(3));
    DeclareVar(*outer, "x", VmInt(4));
    EXPECT_EQ(inner.FindVar("x")->i, 2);
    EXPECT_EQ(inner.FindVar("y"), nullptr);
    EXPECT_EQ(outer->FindVar("x")->i, 4);
    EXPECT_EQ(SetFrameVar(inner, "x", VmInt(5)), 1);
    EXPECT_EQ(outer->FindVar("y")->i, 3);
    EXPECT_EQ(inner.FindVar("x")->i, 5);
  }
  EXPECT_EQ(outer->FindVar("x")->i, 4);
  EXPECT_EQ(outer->FindVar("y")->i, 3);
  outer.reset();
  EXPECT_EQ(context.Variables().GetCount(), 0);
}

}  // namespace

namespace {

// Compiler driver stub: null for a null source, otherwise the handle of a new empty module.
IScriptUnknown* CompileToEmptyModule(CScriptContext&, IScriptString* source) {
  if (!source) return nullptr;
  return (new CMetaModule)->Handle();
}

// Without a driver Compile gives null; with one it returns the driver's handle.
TEST(ScriptContext, CompileGoesThroughTheDriverItWasGiven) {
  sstring source("@{ }");
  EXPECT_EQ(CScriptContext().Compile(source.get()), nullptr);  // no compiler given
  CScriptContext context(nullptr, CompileToEmptyModule);
  IScriptUnknown* module = context.Compile(source.get());
  ASSERT_NE(module, nullptr);
  EXPECT_NE(CMetaModule::FromHandle(module), nullptr);
  EXPECT_EQ(module->AddRef(), 1);  // handed out with count 0
  module->Release();
}

}  // namespace
