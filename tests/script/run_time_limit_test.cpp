// A run given a time limit ends at its next loop turn or call once the limit passes, in
// the tree and in the linked form, whatever kind of loop or recursion holds it; a run given
// a memory bound ends with "out of memory" once its output and the values it holds pass it.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>

#include "common/script_object_impl.h"
#include "common/script_string_impl.h"
#include "tests/support/engine_host.h"

namespace {

using namespace enginehost;

constexpr const char* kLimitError = "Exception! code:[1] desc:[page time limit exceeded]\nCallStack:\n";
constexpr const char* kMemoryError = "Exception! code:[1] desc:[out of memory]\nCallStack:\n";
constexpr int64_t kBound = 8 * 1024 * 1024;

RunResult RunLimited(IScriptUnknown* module, int32_t limitMs, int64_t memoryBytes = 0) {
  sobject<IScriptString> output(new IScriptStringImplEx);
  sobject<IScriptString> error(new IScriptStringImplEx);
  RunResult run;
  run.result = Engine()->ExecuteLimited(module, output.get(), error.get(), limitMs, memoryBytes);
  run.output = output->c_str();
  run.error = error->c_str();
  return run;
}

// Compiles the source and runs it under the limit, which must end it.
RunResult RunToTheLimit(const char* source, int32_t limitMs) {
  std::string error;
  Module module = Compile(Engine(), source, &error);
  EXPECT_TRUE(module) << error;
  if (!module) return {};
  RunResult run = RunLimited(module.get(), limitMs);
  EXPECT_EQ(run.result, 2);
  EXPECT_EQ(run.error.rfind(kLimitError, 0), 0u) << run.error;
  return run;
}

class RunTimeLimitTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    if (GetParam()) setenv("VY_PLAIN_TREE", "1", 1);
  }
  void TearDown() override { unsetenv("VY_PLAIN_TREE"); }
};

TEST_P(RunTimeLimitTest, EndlessLoopsAndRecursionEndWithTheError) {
  const struct {
    const char* name;
    const char* source;
  } cases[] = {
      {"int while", "@{ var i = 0; while (i >= 0) i = i + 1; if (i > 1000) i = 0; end end }"},
      {"nested int loops", "@{ var a = 0; var b = 0; while (a >= 0) b = 0; while (b < 9) b = b + 1; end end }"},
      {"counted for", "@{ var n = 0; var i; for (i = 0; i < 10; i++) n = n + i; if (i == 5) i = 0; end end }"},
      {"do when", "@{ var k = 0; do k = k + 1; when (true) }"},
      {"while with text", "@{ var s = \"\"; while (true) s = \"a\" + 1; end }"},
      {"loop that catches every error", "@{ while (true) try while (true) end catch (var e) echo(\"c\"); end end }"},
      {"recursion", "@{ function f(var n) if (n > 0) f(n - 1); f(n - 1); end end f(60); }"},
      {"method calls", "@{ class C public function Run(var n) return n + 1; end end var c = new(\"C\"); var t = 0; "
                       "while (true) t = c.Run(t); end }"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RunToTheLimit(c.source, 100);
  }
  // The limit was the run's alone: the next runs, limited or not, go on as before.
  Module finite = Compile(Engine(), "@{ var n = 0; var i; for (i = 0; i < 100000; i++) n = n + 1; end echo(n); }");
  ASSERT_TRUE(finite);
  RunResult limited = RunLimited(finite.get(), 60000);
  EXPECT_EQ(limited.result, 0);
  EXPECT_EQ(limited.output, "100000");
  EXPECT_EQ(RunModule(Engine(), finite.get()).output, "100000");
  EXPECT_EQ(RunLimited(finite.get(), 0).output, "100000");
}

// A native that returns only once a run is past its limit, without asking the limit itself:
// whatever the run calls next must end it.
_vm_data* Overrun(_vm_data* result, IScriptEngine*, int32_t, _vm_data*) {
  const RunStopLink link = Engine()->GetRunStopLink();
  while (link.stops->load(std::memory_order_relaxed) == 0) std::this_thread::yield();
  *result = VmNull();
  return result;
}

TEST_P(RunTimeLimitTest, APageThatOverranInANativeCallEndsAtItsNextCallOfAnyKind) {
  Engine()->RegisterFunction("Overrun", Overrun);
  const struct {
    const char* name;
    const char* source;  // the call after Overrun() is the run's last
  } cases[] = {
      {"echo", "@{ Overrun(); echo(\"after\"); }"},
      {"another native", "@{ var a = array.Create(); Overrun(); __call(a, \"Clear\"); }"},
      {"a method of a library object in a variable", "@{ var a = array.Create(); Overrun(); a.Remove(1); }"},
      {"an array's own Add", "@{ var a = array.Create(); Overrun(); a.Add(1); }"},
      {"a library method as a condition", "@{ var m = map.Create(); var x = 0; Overrun(); if (m.Exists(1)) x = 1; end }"},
      {"a method of a library object by its name", "@{ Overrun(); var n = string.Length(\"ab\"); }"},
      {"new of a class without a method of its own", "@{ class C end Overrun(); var c = new(\"C\"); }"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(RunToTheLimit(c.source, 50).output, "");
  }
  Engine()->RegisterFunction("Overrun", nullptr);
}

TEST_P(RunTimeLimitTest, RunawayMemoryEndsWithOutOfMemory) {
  const struct {
    const char* name;
    const char* source;
  } cases[] = {
      {"echo of a long text",
       "@{ while (true) echo(\"0123456789012345678901234567890123456789012345678901234567890123456789"
       "01234567890123456789012345\"); end }"},
      {"echo of short texts", "@{ var i = 0; while (true) echo(\"ab\", i); i = i + 1; end }"},
      {"array of numbers", "@{ var a = array.Create(); var i = 0; while (true) a.Add(i); i = i + 1; end }"},
      {"array of new texts", "@{ var a = array.Create(); var i = 0; while (true) a.Add(\"item \" + i); i = i + 1; end }"},
      {"map", "@{ var m = map.Create(); var i = 0; while (true) m[\"k\" + i] = i; i = i + 1; end }"},
      {"doubled text", "@{ var s = \"0123456789\"; while (true) s = s + s; end }"},
      {"string buffer", "@{ var b = stringbuffer.Create(); while (true) b.Add(\"abcdefgh\"); end }"},
      {"objects", "@{ class C public var a = 1; public var b = 2; end var l = array.Create(); var n = 0;"
                  " while (true) l.Add(new(\"C\")); n = n + 1; if (n == 1000) n = 0; end end }"},
      {"caught and kept going",
       "@{ var a = array.Create(); while (true) try a.Add(1); catch (var e) a.Add(e); end end }"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error;
    Module module = Compile(Engine(), c.source, &error);
    ASSERT_TRUE(module) << error;
    // A run the bound misses ends at the time limit instead of taking the machine's memory;
    // the limit leaves a checked build on a loaded machine time to reach the bound.
    RunResult run = RunLimited(module.get(), 60000, kBound);
    EXPECT_EQ(run.result, 3);
    EXPECT_EQ(run.error.rfind(kMemoryError, 0), 0u) << run.error;
  }
}

// A page class's "delete" run once the page has ended, however it ended, is held to the
// bound as the page's own code is: it stops there, and the run's answer is its first error.
TEST_P(RunTimeLimitTest, ADeleteRunAfterTheEndStopsAtTheBound) {
  const std::string hog =
      "@{ class Hog public function delete() var piece = \"0123456789abcdef\";"
      " while (string.Length(piece) < 1048576) piece = piece + piece; end"
      " var kept = array.Create(); var i = 0; while (i < 64) kept.Add(piece + i); i = i + 1; end end end ";
  const struct {
    const char* ending;
    const char* source;
    std::string error;
    int32_t result = 3;
    int32_t limitMs = 60000;
  } cases[] = {
      {"halt", "map[\"hog\"] = new(\"Hog\"); echo(\"kept\"); halt(); }", kMemoryError},
      {"throw", "function fail() throw new(\"Hog\"); end fail(); }", "未处理的流程跳转:4\nCallStack:\n"},
      {"error", "map[\"hog\"] = new(\"Hog\"); var a = array.Create(); echo(a[5]); }",
       "Exception! code:[1] desc:[out of bound(array)]\nCallStack:\n"},
      {"out of memory", "map[\"hog\"] = new(\"Hog\"); var s = \"doubled\"; while (1) s = s + s; end }", kMemoryError},
      // Past its time the delete stops at its first turn, whatever it was about to take.
      {"time limit", "map[\"hog\"] = new(\"Hog\"); while (1) end }", kLimitError, 2, 100},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ending);
    std::string error;
    Module module = Compile(Engine(), hog + c.source, &error);
    ASSERT_TRUE(module) << error;
    RunResult run = RunLimited(module.get(), c.limitMs, kBound);
    EXPECT_EQ(run.result, c.result);
    EXPECT_EQ(run.error.rfind(c.error, 0), 0u) << run.error;
  }
}

TEST_P(RunTimeLimitTest, RunsWithinTheMemoryBoundAndAfterItGoOn) {
  // Far more is made and freed over the run than the bound: only what is held counts.
  Module churn = Compile(Engine(),
                         "@{ var i; var n = 0; for (i = 0; i < 20000; i++) var a = array.Create(); var j;"
                         " for (j = 0; j < 20; j++) a.Add(\"some text \" + j); end n = n + a.Count; end echo(n); }");
  ASSERT_TRUE(churn);
  RunResult bounded = RunLimited(churn.get(), 0, 1024 * 1024);
  EXPECT_EQ(bounded.result, 0) << bounded.error;
  EXPECT_EQ(bounded.output, "400000");

  Module grows = Compile(Engine(), "@{ var a = array.Create(); var i; for (i = 0; i < 100000; i++) a.Add(i); end"
                                   " echo(a.Count); }");
  ASSERT_TRUE(grows);
  EXPECT_EQ(RunLimited(grows.get(), 0, 1024 * 1024).result, 3);
  // The bound was the run's alone.
  EXPECT_EQ(RunLimited(grows.get(), 0, kBound).output, "100000");
  EXPECT_EQ(RunLimited(grows.get(), 0).output, "100000");
  EXPECT_EQ(RunModule(Engine(), grows.get()).output, "100000");
}

INSTANTIATE_TEST_SUITE_P(Forms, RunTimeLimitTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Tree" : "Linked"; });

}  // namespace
