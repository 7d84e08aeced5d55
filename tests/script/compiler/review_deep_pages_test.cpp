// Pages and scripts that nest or recurse without bound must fail with an error, never
// overflow the stack of the server worker that runs them. Each case runs on a thread
// with the 8 MiB stack of a server worker.
#include <gtest/gtest.h>


#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "script/compiler/messages.h"
#include "script/runtime/module_image.h"
#include "tests/script/compiler/codegen_support.h"
#include "tests/support/run_on_stack.h"

namespace {

constexpr size_t kWorkerStack = size_t(8) << 20;

void OnWorkerStack(std::function<void()> work) { test_support::RunOnStackOf(kWorkerStack, std::move(work)); }

std::string Repeat(const std::string& piece, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

// Whether the module's image can be written and read back: the loader reads no tree
// deeper than the compiler accepts.
bool SavesAndLoads(CMetaModule* module) {
  int32_t size = SaveModuleImage(module, nullptr, 0);
  if (size <= 0) return false;
  std::string image(size, '\0');
  auto* bytes = reinterpret_cast<uint8_t*>(image.data());
  if (SaveModuleImage(module, bytes, size) != size) return false;
  sobject<CMetaModule> loaded(LoadModuleImage(bytes, size));
  return bool(loaded);
}

struct DeepCase {
  const char* label;
  std::string code;
  std::string output;
};

// Each form of nesting at depth n, with what it prints when it runs.
std::vector<DeepCase> DeepCases(int n) {
  return {
      {"constant sum (folding)", "var a = 1" + Repeat("+1", n) + "; echo(a);", std::to_string(n + 1)},
      {"variable sum", "var b = 1; var a = b" + Repeat("+b", n) + "; echo(a);", std::to_string(n + 1)},
      {"nested parentheses", "var b = 1; var a = " + Repeat("(b+", n) + "b" + Repeat(")", n) + "; echo(a);",
       std::to_string(n + 1)},
      {"nested calls", "function f(var x) return x; end var a = " + Repeat("f(", n) + "1" + Repeat(")", n) +
                           "; echo(a);", "1"},
      {"nested if", Repeat("if (1) ", n) + "echo(1);" + Repeat(" end", n), "1"},
      {"nested while", "var i = 0; " + Repeat("while (i < 1) ", n) + "i++;" + Repeat(" end", n) + " echo(i);",
       "1"},
      {"nested else", Repeat("if (0) else ", n) + "echo(1);" + Repeat(" end", n), "1"},
      {"nested for", "var i = 0; " + Repeat("for (i = 0; i < 1; i++) ", n) + "echo(1);" + Repeat(" end", n), "1"},
      {"nested each", "var x = array.Create(); x.Add(1); " + Repeat("each (v, x) ", n) + "echo(v);" +
                          Repeat(" end", n), "1"},
      {"nested select", Repeat("select (1) case (1) ", n) + "echo(1);" + Repeat(" end", n), "1"},
      {"nested try", Repeat("try ", n) + "echo(1);" + Repeat(" catch (var e) end", n), "1"},
      {"nested question", "var a = " + Repeat("(1 ? ", n) + "1" + Repeat(" : 0)", n) + "; echo(a);", "1"},
      {"nested index", "var x = array.Create(); x.Add(0); var a = " + Repeat("x[", n) + "0" + Repeat("]", n) +
                           "; echo(a);", "0"},
      {"nested not", "var a = " + Repeat("!(", n) + "1" + Repeat(")", n) + "; echo(a);", n % 2 ? "0" : "1"},
      {"and chain", "var b = 1; var a = b" + Repeat(" && b", n) + "; echo(a);", "1"},
  };
}

// A page nested 100,000 levels deep is refused with a compile error where the nesting
// passes the bound; before the bound, the parser, the constant folder, the generator or
// the running tree recursed once per level and the stack overflowed.
TEST(ReviewDeepPages, DeepNestingIsRefusedWithACompileError) {
  for (const DeepCase& c : DeepCases(100000)) {
    OnWorkerStack([&] {
      codegen::Compiled compiled = codegen::CompileSource("@{ " + c.code + " }");
      ASSERT_TRUE(compiled.refusal) << c.label;
      EXPECT_TRUE(compiled.refusal->isCompileError) << c.label;
      EXPECT_EQ(compiled.refusal->message.rfind("too deep nesting,near:", 0), 0u)
          << c.label << ": " << compiled.refusal->message;
      EXPECT_GT(compiled.refusal->line, 0) << c.label;
    });
  }
}

// Nesting as deep as the bound lets statements go compiles, runs and saves, under the
// sanitizers too.
TEST(ReviewDeepPages, NestingWithinTheBoundRunsAndSaves) {
  for (const DeepCase& c : DeepCases((kMaxNesting - kOuterLevels) / kStatementLevels - 1)) {
    OnWorkerStack([&] {
      codegen::Compiled compiled = codegen::CompileSource("@{ " + c.code + " }");
      ASSERT_TRUE(compiled.module) << c.label << ": " << compiled.refusal->message;
      EXPECT_EQ(codegen::RunModule(compiled.module.get()).output, c.output) << c.label;
      EXPECT_TRUE(SavesAndLoads(compiled.module.get())) << c.label;
    });
  }
}

// The deepest statement nesting and the deepest expression that still compile, in a
// method of a class, can be saved; one level more of either is refused.
TEST(ReviewDeepPages, TheDeepestPagesThatCompileCanBeSaved) {
  auto page = [](int ifs, int terms) {
    return "@{ class C public function f() var b = 1; " + Repeat("if (b) ", ifs) + "return b" +
           Repeat("+b", terms) + ";" + Repeat(" end", ifs) + " end end echo(new(\"C\").f()); }";
  };
  // The return is a statement level of its own; its sum of terms + 1 operands is that deep.
  const int levels = (kMaxNesting - kOuterLevels) / kStatementLevels;
  auto deepestSum = [&](int ifs) { return kMaxNesting - kOuterLevels - (ifs + 1) * kStatementLevels - 1; };
  const struct {
    int ifs;
    int terms;
    bool compiles;
  } cases[] = {
      {levels - 2, deepestSum(levels - 2), true},
      {levels - 1, 0, false},
      {0, deepestSum(0), true},
      {0, deepestSum(0) + 1, false},
  };
  for (const auto& c : cases) {
    OnWorkerStack([&] {
      codegen::Compiled compiled = codegen::CompileSource(page(c.ifs, c.terms));
      std::string label = std::to_string(c.ifs) + " ifs, " + std::to_string(c.terms) + " terms";
      if (!c.compiles) {
        ASSERT_TRUE(compiled.refusal) << label;
        EXPECT_EQ(compiled.refusal->message.rfind("too deep nesting,near:", 0), 0u) << label;
        return;
      }
      ASSERT_TRUE(compiled.module) << label << ": " << compiled.refusal->message;
      EXPECT_EQ(codegen::RunModule(compiled.module.get()).output, std::to_string(c.terms + 1)) << label;
      EXPECT_TRUE(SavesAndLoads(compiled.module.get())) << label;
    });
  }
}

// A function that calls itself without end overflowed the stack after about 9,000 calls.
// The run now ends with "call stack overflow" past 1,000 nested calls, or sooner when
// each call sits deep in an expression: an error that a try catches and that Execute
// reports with the call stack.
TEST(ReviewDeepPages, EndlessRecursionEndsTheRunWithAnError) {
  const struct {
    const char* label;
    std::string page;
    const char* output;
  } cases[] = {
      {"function", "@{ function f(var n) return f(n + 1); end f(0); }", ""},
      {"method", "@{ class C public function f(var n) return this.f(n + 1); end end new(\"C\").f(0); }", ""},
      {"caught", "@{ function f(var n) return f(n + 1); end try f(0); catch (var e) echo(e.Desc); end }",
       "call stack overflow"},
      {"every call deep in an expression",
       "@{ function f(var n) return " + Repeat("(1+", 1900) + "f(n + 1)" + Repeat(")", 1900) +
           "; end try f(0); catch (var e) echo(e.Desc); end }",
       "call stack overflow"},
      {"deepest call runs",
       "@{ function f(var n) if (n < 999) return f(n + 1); end return n; end echo(f(1)); }", "999"},
  };
  for (const auto& c : cases) {
    OnWorkerStack([&] {
      codegen::Compiled compiled = codegen::CompileSource(c.page);
      ASSERT_TRUE(compiled.module) << c.label;
      testtree::RunResult run = codegen::RunModule(compiled.module.get());
      EXPECT_EQ(run.output, c.output) << c.label;
      if (*c.output) {
        EXPECT_EQ(run.result, 0) << c.label << ": " << run.error;
        return;
      }
      EXPECT_EQ(run.result, 1) << c.label;
      EXPECT_NE(run.error.find("call stack overflow"), std::string::npos) << c.label << ": " << run.error.substr(0, 200);
      EXPECT_NE(run.error.find("CallStack:"), std::string::npos) << c.label;
    });
  }
}

// Freeing a chain of script-class instances (a linked list a page builds) recursed
// once per instance in _UserObject's destructor: 200,000 nodes overflowed the stack.
// Past 256 nested ends the members wait in a queue; every instance still ends (its
// "delete" runs) before the next one down the chain.
TEST(ReviewDeepPages, ALongChainOfInstancesIsFreedWithoutRecursion) {
  const std::string item =
      "class Item public var next = null; public var n = 0;"
      " public function delete() if (n <= 5) echo(n); end end end\n";
  const struct {
    int length;
    std::string output;
  } cases[] = {
      {200000, "54321freed"},
      {5, "54321freed"},
  };
  for (const auto& c : cases) {
    OnWorkerStack([&] {
      std::string page = "@{ " + item + "var head = null; var i = 0;\n" + "for (i = 1; i <= " +
                         std::to_string(c.length) +
                         "; i++) var node = new(\"Item\"); node.n = i; node.next = head; head = node; end\n" +
                         "head = null; echo(\"freed\"); }";
      EXPECT_EQ(codegen::Output(page), c.output) << c.length;
    });
  }
}

}  // namespace
