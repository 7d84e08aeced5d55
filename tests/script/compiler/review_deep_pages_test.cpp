// Found in review, not yet mended (the compiler and runtime owners' part): pages and
// scripts that nest or recurse without bound crash the process with a stack overflow
// instead of failing with an error. Each case runs on a thread with the 8 MiB stack
// of a server worker. Enable with --gtest_also_run_disabled_tests once mended.
#include <gtest/gtest.h>

#include <pthread.h>

#include <functional>
#include <string>

#include "tests/script/compiler/codegen_support.h"

namespace {

constexpr size_t kWorkerStack = size_t(8) << 20;

void OnWorkerStack(std::function<void()> work) {
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, kWorkerStack);
  pthread_t thread;
  auto body = [](void* argument) -> void* {
    (*static_cast<std::function<void()>*>(argument))();
    return nullptr;
  };
  ASSERT_EQ(pthread_create(&thread, &attributes, body, &work), 0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attributes);
}

std::string Repeat(const std::string& piece, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

// A page nested 100,000 levels deep must either be refused with a compile error (a
// bound on nesting, for example the 2000 levels that the image loader accepts) or
// compile and run to its output. Today the parser, the constant folder, the generator
// or the running tree recurses once per level and the stack overflows.
TEST(ReviewDeepPages, DISABLED_DeepNestingIsRefusedOrRunsButNeverOverflowsTheStack) {
  const int n = 100000;
  const struct {
    const char* label;
    std::string code;
    const char* output;
  } cases[] = {
      {"constant sum (folding)", "var a = 1" + Repeat("+1", n) + "; echo(a);", "100001"},
      {"variable sum", "var b = 1; var a = b" + Repeat("+b", n) + "; echo(a);", "100001"},
      {"nested parentheses", "var b = 1; var a = " + Repeat("(b+", n) + "b" + Repeat(")", n) + "; echo(a);",
       "100001"},
      {"nested calls", "function f(var x) return x; end var a = " + Repeat("f(", n) + "1" + Repeat(")", n) +
                           "; echo(a);", "1"},
      {"nested if", Repeat("if (1) ", n) + "echo(1);" + Repeat(" end", n), "1"},
      {"nested while", "var i = 0; " + Repeat("while (i < 1) ", n) + "i++;" + Repeat(" end", n) + " echo(i);",
       "1"},
      {"nested try", Repeat("try ", n) + "echo(1);" + Repeat(" catch (var e) end", n), "1"},
      {"nested question", "var a = " + Repeat("(1 ? ", n) + "1" + Repeat(" : 0)", n) + "; echo(a);", "1"},
      {"nested index", "var x = array.Create(); x.Add(0); var a = " + Repeat("x[", n) + "0" + Repeat("]", n) +
                           "; echo(a);", "0"},
      {"nested not", "var a = " + Repeat("!(", n) + "1" + Repeat(")", n) + "; echo(a);", "1"},
      {"and chain", "var b = 1; var a = b" + Repeat(" && b", n) + "; echo(a);", "1"},
  };
  for (const auto& c : cases) {
    OnWorkerStack([&] {
      codegen::Compiled compiled = codegen::CompileSource("@{ " + c.code + " }");
      if (compiled.refusal) {
        EXPECT_TRUE(compiled.refusal->isCompileError) << c.label << ": " << compiled.refusal->message;
        return;
      }
      ASSERT_TRUE(compiled.module) << c.label;
      testtree::RunResult run = codegen::RunModule(compiled.module.get());
      EXPECT_EQ(run.output, c.output) << c.label << ": " << run.error;
    });
  }
}

// A function that calls itself without end overflows the stack after about 9,000 calls
// in a release build (fewer under the sanitizers). A bound on the depth of script calls
// (for example 1,000, checked where a call pushes its frame) would end the run with an
// error that a try can catch and that Execute reports with the call stack.
TEST(ReviewDeepPages, DISABLED_EndlessRecursionEndsTheRunWithAnError) {
  const struct {
    const char* label;
    const char* page;
  } cases[] = {
      {"function", "@{ function f(var n) return f(n + 1); end f(0); }"},
      {"method", "@{ class C public function f(var n) return this.f(n + 1); end end new(\"C\").f(0); }"},
      {"caught", "@{ function f(var n) return f(n + 1); end try f(0); catch (var e) echo(\"caught\"); end }"},
  };
  for (const auto& c : cases) {
    OnWorkerStack([&] {
      codegen::Compiled compiled = codegen::CompileSource(c.page);
      ASSERT_TRUE(compiled.module) << c.label;
      testtree::RunResult run = codegen::RunModule(compiled.module.get());
      if (std::string(c.label) == "caught") {
        EXPECT_EQ(run.output, "caught");
      } else {
        EXPECT_EQ(run.result, 1) << c.label;
        EXPECT_FALSE(run.error.empty()) << c.label;
      }
    });
  }
}

// Freeing a chain of script-class instances (a linked list a page builds) recurses
// once per instance in _UserObject's destructor: 200,000 nodes overflow the stack.
// The VyBase collections release nested values through a queue past 256 levels
// (libs/base/release_queue.h); instances could do the same with their members.
TEST(ReviewDeepPages, DISABLED_ALongChainOfInstancesIsFreedWithoutRecursion) {
  OnWorkerStack([] {
    EXPECT_EQ(codegen::Output("@{ class Item public var next = null; end\n"
                              "var head = null; var i = 0;\n"
                              "for (i = 0; i < 200000; i++) var item = new(\"Item\"); item.next = head; head = item; end\n"
                              "head = null; echo(\"freed\"); }"),
              "freed");
  });
}

}  // namespace
