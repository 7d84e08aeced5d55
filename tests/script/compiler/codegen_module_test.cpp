// The shape of what the generator builds: string table, classes, functions and chosen nodes.
#include <gtest/gtest.h>

#include "tests/support/ref_count.h"

#include <string>
#include <thread>
#include <vector>

#include "codegen_support.h"
#include "script/runtime/meta_branch.h"
#include "script/runtime/meta_expr_access.h"
#include "script/runtime/meta_expr_call.h"
#include "script/runtime/meta_expr_operator.h"
#include "script/runtime/meta_expr_value.h"

namespace {

using codegen::CompileSource;

// Reports a refusal or a missing module as a test failure, yet still returns the module, possibly
// empty, so callers may go on or ASSERT on it themselves.
sobject<CMetaModule> Compile(const std::string& source) {
  codegen::Compiled compiled = CompileSource(source);
  // The message is streamed only when the expectation fails, which is when refusal is set, so the
  // dereference never meets an empty refusal.
  EXPECT_FALSE(compiled.refusal) << compiled.refusal->message;
  EXPECT_TRUE(compiled.module);
  return compiled.module;
}

// Copies the module's string table in index order, so tests compare whole tables with the reserved
// names included.
std::vector<std::string> Strings(const CMetaModule& module) {
  std::vector<std::string> strings;
  for (int32_t i = 0; i < module.GetStringCount(); ++i) strings.push_back(module.GetString(i).c_str());
  return strings;
}

const CMetaObject* Statement(const CMetaFrame* frame, int32_t i) {
  EXPECT_LT(i, frame->GetStatements().GetCount());
  return frame->GetStatements()[i];
}

// Records a failure when the node is null or its metatype differs; a null node gives null, and any
// other node is cast to Node.
template <class Node>
const Node* As(const CMetaObject* node, int32_t metatype) {
  EXPECT_NE(node, nullptr);
  if (!node) return nullptr;
  EXPECT_EQ(node->GetMetaType(), metatype);
  return static_cast<const Node*>(node);
}

TEST(CodegenModule, ReservedNamesHeadTheStringTable) {
  sobject<CMetaModule> module = Compile("@{ var q; }");
  // The six reserved names come first in this fixed order, so a page's own names start at index 6;
  // here q is the seventh entry.
  EXPECT_EQ(Strings(*module),
            (std::vector<std::string>{"new", "delete", "__each", "__endofeach", "__eachnext", "__eachvalue", "q"}));
  EXPECT_EQ(RefCountOf(module.get()), 1);  // the driver handed it out with count 0
}

TEST(CodegenModule, NamesAreEnteredInGenerationOrder) {
  // The method's name, then its arguments, then the receiver.
  sobject<CMetaModule> module = Compile("@{ var o; o.p(\"a\").m(\"b\"); }");
  std::vector<std::string> strings = Strings(*module);
  // Past the reserved names comes o from its declaration. The outer call then gives m and its
  // argument b, before its receiver o.p("a") gives p and a.
  EXPECT_EQ(std::vector<std::string>(strings.begin() + 6, strings.end()),
            (std::vector<std::string>{"o", "m", "b", "p", "a"}));
}

TEST(CodegenModule, ClassesAndTheirParents) {
  sobject<CMetaModule> module =
      Compile("@{ class Root public var a = 1; private var b; public function f() end private function g() end end"
              " class Leaf : Missing end }");
  const CMetaClass* root = module->FindClass("Root");
  ASSERT_NE(root, nullptr);
  EXPECT_STREQ(module->GetString(root->GetName()).c_str(), "Root");
  // No base is the empty name, whose entry holds no string object.
  EXPECT_GE(root->GetParent(), 0);
  EXPECT_EQ(module->GetString(root->GetParent()).get(), nullptr);
  EXPECT_EQ(root->PublicVars().count("a"), 1u);
  EXPECT_NE(root->PublicVars().at("a")->GetInitializer(), nullptr);
  EXPECT_EQ(root->PrivateVars().count("b"), 1u);
  EXPECT_EQ(root->PrivateVars().at("b")->GetInitializer(), nullptr);
  EXPECT_NE(root->FindPublicMethod("f"), nullptr);
  EXPECT_NE(root->FindPublicMethod("new"), nullptr);  // the parser's empty constructor
  EXPECT_NE(root->FindPrivateMethod("g"), nullptr);

  const CMetaClass* leaf = module->FindClass("Leaf");
  ASSERT_NE(leaf, nullptr);
  // A base the page does not define is still recorded by name; compiling does not reject it.
  EXPECT_STREQ(module->GetString(leaf->GetParent()).c_str(), "Missing");
}

TEST(CodegenModule, FunctionsWithDefaults) {
  sobject<CMetaModule> module = Compile("@{ function none() end function f(var a, var b = -2, var c = null) end }");
  const CMetaFunction* none = module->FindFunction("none");
  ASSERT_NE(none, nullptr);
  EXPECT_EQ(none->GetParameters().GetCount(), 0);
  // A function with an empty body still gets a body frame.
  ASSERT_NE(none->GetBody(), nullptr);

  const CMetaFunction* f = module->FindFunction("f");
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(f->GetParameters().GetCount(), 3);
  EXPECT_EQ(f->GetParameters()[0]->GetInitializer(), nullptr);
  auto* b = As<CMetaExprLiteral>(f->GetParameters()[1]->GetInitializer(), MT_EXPR_LITERAL);
  // The minus sign is folded into the literal, which holds the int -2 rather than a negation node.
  EXPECT_EQ(b->GetValue().type, VT_INT);
  EXPECT_EQ(b->GetValue().i, -2);
  auto* c = As<CMetaExprLiteral>(f->GetParameters()[2]->GetInitializer(), MT_EXPR_LITERAL);
  EXPECT_EQ(c->GetValue().type, VT_OBJECT);
  // null is an object literal whose raw value is 0.
  EXPECT_EQ(c->GetValue().raw, 0u);
}

TEST(CodegenModule, StatementNodes) {
  sobject<CMetaModule> module =
      Compile("text@{ if (1) end select (1) case (1) case (2) else end halt(1); ; echo(\"x\"); }");
  const CMetaFrame* main = module->GetMainFrame();
  // The lone ";" makes no node.
  ASSERT_EQ(main->GetStatements().GetCount(), 5);

  auto* text = As<CMetaExprCall>(Statement(main, 0), MT_EXPR_CALL);
  EXPECT_STREQ(module->GetString(text->GetName()).c_str(), "echo");
  ASSERT_EQ(text->GetArguments().GetCount(), 1);
  auto* piece = As<CMetaExprString>(text->GetArguments()[0], MT_EXPR_STRING);
  // The string node names the page text through its string table entry.
  EXPECT_STREQ(module->GetString(piece->GetName()).c_str(), "text");

  // An if without else still has an else part, with an empty block.
  auto* branch = As<CMetaIf>(Statement(main, 1), MT_IF);
  ASSERT_NE(branch->GetElse(), nullptr);
  EXPECT_EQ(branch->GetElse()->GetBlock()->GetStatements().GetCount(), 0);

  auto* select = As<CMetaSelect>(Statement(main, 2), MT_SELECT);
  EXPECT_EQ(select->GetCases().GetCount(), 2);
  // Two cases are counted; the else part is kept apart from them.
  EXPECT_NE(select->GetElse(), nullptr);

  // halt's arguments are dropped.
  As<CMetaExprHalt>(Statement(main, 3), MT_EXPR_HALT);
  auto* echo = As<CMetaExprCall>(Statement(main, 4), MT_EXPR_CALL);
  EXPECT_EQ(echo->GetArguments().GetCount(), 1);
}

TEST(CodegenModule, MembersReachedThroughThis) {
  sobject<CMetaModule> module =
      Compile("@{ class B private var m; end class C : B public function f() m = m; stringbuffer; end end }");
  const CMetaFrame* body = module->FindClass("C")->FindPublicMethod("f")->GetBody();
  // m is a private member of the base B, yet inside C's method both the store and the read compile
  // to property nodes on this, not to local variables.
  auto* store = As<CMetaExprSetProp>(Statement(body, 0), MT_EXPR_SET_PROP);
  EXPECT_STREQ(module->GetString(store->GetName()).c_str(), "m");
  auto* target = As<CMetaExprLiteral>(store->GetObject(), MT_EXPR_LITERAL);
  // kThis is a marker held in the literal's raw value, standing for the receiver.
  EXPECT_EQ(target->GetValue().raw, uint64_t(CMetaExprLiteral::kThis));
  auto* read = As<CMetaExprGetProp>(store->GetValue(), MT_EXPR_GET_PROP);
  EXPECT_EQ(As<CMetaExprLiteral>(read->GetObject(), MT_EXPR_LITERAL)->GetValue().raw,
            uint64_t(CMetaExprLiteral::kThis));
  // A predefined object is read like a variable.
  As<CMetaExprLocalVar>(Statement(body, 1), MT_EXPR_LOCAL_VAR);
}

TEST(CodegenModule, CastsAndOperators) {
  // Statement 0 is the var. A leading 0 or empty string makes a cast, while 1 + x and false + x
  // stay additions.
  sobject<CMetaModule> module = Compile("@{ var x; 0 + x; \"\" + x; 1 + x; false + x; x <> 1; !x; }");
  const CMetaFrame* main = module->GetMainFrame();
  EXPECT_EQ(As<CMetaExprCast>(Statement(main, 1), MT_EXPR_CAST)->GetTargetType(), VT_INT);
  EXPECT_EQ(As<CMetaExprCast>(Statement(main, 2), MT_EXPR_CAST)->GetTargetType(), VT_STRING);
  EXPECT_EQ(As<CMetaExprCompute>(Statement(main, 3), MT_EXPR_COMPUTE)->GetOperator(), OP_ADD);
  EXPECT_EQ(As<CMetaExprCompute>(Statement(main, 4), MT_EXPR_COMPUTE)->GetOperator(), OP_ADD);
  EXPECT_EQ(As<CMetaExprCompare>(Statement(main, 5), MT_EXPR_COMPARE)->GetOperator(), OP_NE);
  auto* negation = As<CMetaExprCompute>(Statement(main, 6), MT_EXPR_COMPUTE);
  // Unary ! is a compute node with no left operand.
  EXPECT_EQ(negation->GetLeft(), nullptr);
  EXPECT_NE(negation->GetRight(), nullptr);
}

TEST(CodegenModule, TwoCompilationsAreIndependent) {
  const char* source = "@{ class A public var v; end function f(var a) return a; end echo(f(1)); }";
  sobject<CMetaModule> first = Compile(source);
  sobject<CMetaModule> second = Compile(source);
  EXPECT_NE(first.get(), second.get());
  EXPECT_EQ(Strings(*first), Strings(*second));
  // Releasing the first module must not disturb the second, which still runs and echoes 1.
  first.Reset();
  EXPECT_EQ(codegen::RunModule(second.get()).output, "1");
}

TEST(CodegenModule, DriverOutcomes) {
  CScriptContext context(codegen::EngineRegistry(), &CompilePage);
  // A null source gives no module.
  EXPECT_EQ(context.Compile(nullptr), nullptr);

  codegen::Compiled syntax = CompileSource("@{ if (1) }");
  EXPECT_FALSE(syntax.module);
  ASSERT_TRUE(syntax.refusal);
  EXPECT_TRUE(syntax.refusal->isCompileError);
  EXPECT_EQ(syntax.refusal->line, 1);

  // Accepted when compiling; the return reaches the engine's entry when it runs.
  codegen::Compiled topReturn = CompileSource("@{ if (1) return 1; end }");
  ASSERT_TRUE(topReturn.module);
  // The run's result carries the value of the top-level return.
  EXPECT_EQ(codegen::RunModule(topReturn.module.get()).result, 1);
}

// Nothing is shared between compilations but the registry they read; the wide prefixes
// are converted on every thread.
TEST(CodegenModule, CompilationsOnSeveralThreads) {
  // f(3) returns 3 times the member v, which is 2, so each run must print 6.
  const char* valid = "@{ class A public var v = 2; end function f(var a) return a * new(\"A\").v; end echo(f(3)); }";
  const char* refused = "@{ var x; var x; }";
  // Computed once on this thread; every thread's refusal must carry exactly this message.
  const std::string expectedRefusal = CompileSource(refused).refusal->message;
  // One counter per thread, each written only by its own thread, so no lock is needed.
  std::vector<int> failures(4, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 50; ++i) {
        codegen::Compiled compiled = CompileSource(valid);
        if (!compiled.module || codegen::RunModule(compiled.module.get()).output != "6") ++failures[t];
        codegen::Compiled refusal = CompileSource(refused);
        if (!refusal.refusal || refusal.refusal->message != expectedRefusal) ++failures[t];
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(failures, std::vector<int>(4, 0));
}

}  // namespace
