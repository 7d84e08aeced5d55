/*
 * Runs built pages many times on eight threads against one registry and checks that every run
 * matches a single-threaded run, error reports and their call stacks included. BuildPage uses
 * functions with defaults, natives, a class with constructor and destructor, a loop, string
 * operators and a caught error. Any run that wrongly changed the module or registry would
 * therefore show up as differing output. The second test gives each batch of threads a module no
 * run has touched, so the first calls race with each other.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "tree_builder.h"

namespace {

using namespace testtree;

// A page with variables, a function with a default, natives, a class with its
// constructor and destructor, a loop, a caught error and output.
void BuildPage(TreeBuilder& b) {
  // next(n, step = 3) returns n * step.
  b.Function("next", Params().Add("n").Add("step", b.Int(3)),
             Stmts(b.Decl("r", b.Op(b.Var("n"), b.Var("step"), OP_MUL)), b.Return(b.Var("r"))));
  CMetaClass* counter = b.Class("Counter");
  b.Member(counter, true, "n", b.Int(0));
  b.Method(counter, true, "new", Params().Add("start"), Stmts(b.SetProp(b.This(), "n", b.Var("start"))));
  b.Method(counter, true, "delete", {}, Stmts(b.Say("~"), b.EchoOf(b.Prop(b.This(), "n"))));
  b.Main(Stmts(b.Decl("total", b.Int(1)), b.Decl("text", b.Str("v=")),
               b.Set("total", b.CallFn("next", Args(b.Var("total")))),
               b.Set("total", b.CallFn("next", Args(b.Var("total"), b.Int(5)))),
               b.EchoOf(b.CallNative("echo", Args(b.Op(b.Var("text"), b.Var("total"), OP_ADD), b.Str(";")))),
               b.EchoOf(b.Op(b.Str("abcabc"), b.Str("b"), OP_SUB)), b.Decl("c", b.New("Counter", Args(b.Int(10)))),
               b.Decl("i"),
               b.For(b.Set("i", b.Int(0)), b.Op(b.Var("i"), b.Int(3), OP_LT),
                     b.Set("i", b.Op(b.Var("i"), b.Int(1), OP_ADD)),
                     Stmts(b.SetProp(b.Var("c"), "n", b.Op(b.Prop(b.Var("c"), "n"), b.Var("i"), OP_ADD)))),
               b.Try(Stmts(b.EchoOf(b.Op(b.Int(1), b.Int(0), OP_DIV))), "e", Stmts(b.EchoOf(b.Var("e"))))));
}

TEST(ConcurrentRuns, OneModuleOnEightThreadsGivesIdenticalOutput) {
  ScriptRegistry registry;
  RegisterBuiltins(registry, LibraryRoots{});
  TreeBuilder b;
  BuildPage(b);
  const RunResult expected = RunModule(b.module(), &registry);
  // next(1) gives 3, and next(3, 5) gives 15, which is joined to "v=" and ";". "acac" is "abcabc"
  // minus every "b". The caught division error echoes its message. Counter starts at 10 and the
  // loop adds 0 + 1 + 2, so its destructor, run as main ends, prints ~13.
  ASSERT_EQ(expected.output, "v=15;acac被0除~13");

  // A second module whose runs all end in an error, to record call stacks at once.
  TreeBuilder failing;
  // g echoes 1 % 0. The failure happens inside g, after main has already said "x", so the recorded
  // stack has g above the main block.
  failing.Function("g", {}, Stmts(failing.EchoOf(failing.Op(failing.Int(1), failing.Int(0), OP_MOD))));
  failing.Main(Stmts(failing.Say("x"), failing.CallFn("g")));

  constexpr int kThreads = 8;
  constexpr int kRuns = 200;
  // Each thread appends only to its own vector, so the results need no lock.
  std::vector<std::vector<RunResult>> results(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // b, failing and registry are shared by reference across every thread; only t is copied.
    threads.emplace_back([&, t] {
      for (int i = 0; i < kRuns; ++i) {
        results[t].push_back(RunModule(b.module(), &registry));
        results[t].push_back(RunModule(failing.module(), &registry));
      }
    });
  }
  for (std::thread& thread : threads) thread.join();

  // The message with its position, then one stack line per frame: the start of the run, g, and the
  // main block.
  const std::string expectedError =
      "[0,0]被0除\nCallStack:\nStartModuleCall<br/>\nobject(null)::[noclass].g<br/>\n"
      "object(null)::[noclass].[nofunc]<br/>\n";
  for (int t = 0; t < kThreads; ++t) {
    ASSERT_EQ(results[t].size(), 2u * kRuns);
    for (int i = 0; i < kRuns; ++i) {
      // Runs were pushed in pairs, so even indices hold the page and odd ones the failing module.
      const RunResult& ok = results[t][2 * i];
      const RunResult& bad = results[t][2 * i + 1];
      ASSERT_EQ(ok.result, 0);
      ASSERT_EQ(ok.output, expected.output);
      ASSERT_EQ(bad.result, 1);
      ASSERT_EQ(bad.error, expectedError);
    }
  }
}

// The first calls of a module build its look-up of functions and methods by name;
// here they happen on eight threads at once.
TEST(ConcurrentRuns, FirstRunsOnEightThreadsAgree) {
  ScriptRegistry registry;
  RegisterBuiltins(registry, LibraryRoots{});
  constexpr int kThreads = 8;
  // Three separate builders give each batch of threads a fresh module.
  std::vector<TreeBuilder> builders(3);
  for (TreeBuilder& b : builders) BuildPage(b);
  for (TreeBuilder& b : builders) {
    std::vector<RunResult> results(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&, t] { results[t] = RunModule(b.module(), &registry); });
    }
    for (std::thread& thread : threads) thread.join();
    for (const RunResult& run : results) EXPECT_EQ(run.output, "v=15;acac被0除~13");
  }
}

}  // namespace
