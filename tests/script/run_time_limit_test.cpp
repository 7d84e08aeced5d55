// A run given a time limit ends at its next loop turn or call once the limit passes, in
// the tree and in the linked form, whatever kind of loop or recursion holds it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "common/script_object_impl.h"
#include "common/script_string_impl.h"
#include "tests/support/engine_host.h"

namespace {

using namespace enginehost;

constexpr const char* kLimitError = "Exception! code:[1] desc:[page time limit exceeded]\nCallStack:\n";

RunResult RunLimited(IScriptUnknown* module, int32_t limitMs) {
  sobject<IScriptString> output(new IScriptStringImplEx);
  sobject<IScriptString> error(new IScriptStringImplEx);
  RunResult run;
  run.result = Engine()->ExecuteLimited(module, output.get(), error.get(), limitMs);
  run.output = output->c_str();
  run.error = error->c_str();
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
    std::string error;
    Module module = Compile(Engine(), c.source, &error);
    ASSERT_TRUE(module) << error;
    RunResult run = RunLimited(module.get(), 100);
    EXPECT_EQ(run.result, 2);
    EXPECT_EQ(run.error.rfind(kLimitError, 0), 0u) << run.error;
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

INSTANTIATE_TEST_SUITE_P(Forms, RunTimeLimitTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Tree" : "Linked"; });

}  // namespace
