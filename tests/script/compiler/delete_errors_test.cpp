// An error thrown by a "delete" method reaches the code that released the last reference.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/trace.h"
#include "tests/script/compiler/codegen_support.h"

namespace {

// A class whose "delete" fails (a division by zero, or a thrown text), over a parent
// whose own "delete" still runs.
const char kClasses[] =
    "class Base public function delete() echo(\"b;\"); end end\n"
    "class Bad : Base public var how = 0;\n"
    "  public function delete() echo(\"d;\"); if (how == 1) throw \"thrown\"; end if (how == 2) halt(); end\n"
    "    echo(1 / how); end\n"
    "end\n";

std::string Page(const std::string& body) { return std::string("@{ ") + kClasses + body + " }"; }

TEST(DeleteErrors, TryCatchesWhatADeleteLetsOut) {
  const struct {
    const char* body;
    const char* output;
  } cases[] = {
      // The last reference goes in an assignment; the statements after it in the block do not run.
      {"try var o = new(\"Bad\"); o = null; echo(\"never\"); catch (var e) echo(e); end echo(\";after\");",
       "d;b;被0除;after"},
      {"try var o = new(\"Bad\"); o.how = 1; o = null; catch (var e) echo(e); end", "d;b;thrown"},
      // ... as a block's variables go.
      {"try if (true) var o = new(\"Bad\"); end echo(\"never\"); catch (var e) echo(e); end", "d;b;被0除"},
      // ... as a function's variables go: the error takes the place of its return.
      {"function f() var o = new(\"Bad\"); return 1; end\n"
       "try echo(f()); catch (var e) echo(\"caught \", e); end",
       "d;b;caught 被0除"},
      // ... as a map slot lets go of its old value.
      {"var m = map.Create(); m[\"k\"] = new(\"Bad\");\n"
       "try m[\"k\"] = 1; catch (var e) echo(e); end echo(m[\"k\"]);",
       "d;b;被0除1"},
  };
  for (const auto& c : cases) EXPECT_EQ(codegen::Output(Page(c.body)), c.output) << c.body;
}

TEST(DeleteErrors, AnUncaughtOneFailsTheRunWithItsCallStack) {
  codegen::Compiled page = codegen::CompileSource(Page("var o = new(\"Bad\"); o = null; echo(\"never\");"));
  ASSERT_TRUE(page.module);
  testtree::RunResult run = codegen::RunModule(page.module.get());
  EXPECT_EQ(run.result, 1);
  EXPECT_EQ(run.error.rfind("[0,0]被0除\nCallStack:\n", 0), 0u) << run.error;
  EXPECT_NE(run.error.find("object(Bad)::Bad.delete"), std::string::npos) << run.error;
  // A thrown value fails the run as an uncaught throw does anywhere.
  run = codegen::RunModule(codegen::CompileSource(Page("var o = new(\"Bad\"); o.how = 1;")).module.get());
  EXPECT_EQ(run.result, 1);
  EXPECT_EQ(run.error.rfind("未处理的流程跳转:4", 0), 0u) << run.error;
}

TEST(DeleteErrors, HaltInADeleteEndsThePage) {
  // The instance's other levels are still cleaned up.
  EXPECT_EQ(codegen::Output(Page("var o = new(\"Bad\"); o.how = 2; o = null; echo(\"never\");")), "d;b;");
  // The page's end releases it: the page still ends well.
  EXPECT_EQ(codegen::Output(Page("var o = new(\"Bad\"); o.how = 2; echo(\"end;\");")), "end;d;b;");
}

TEST(DeleteErrors, WhileAnotherErrorLeavesItIsTracedAndDropped) {
  std::vector<std::string> lines;
  platform::SetTraceSink([&](const std::string& line) { lines.push_back(line); });
  // A thrown text on its way out, then an error of the engine unwinding the blocks.
  std::string thrown = codegen::Output(
      Page("try var o = new(\"Bad\"); throw \"first\"; catch (var e) echo(e); end"));
  std::string unwound = codegen::Output(
      Page("try var o = new(\"Bad\"); o.how = 1; var z = 0; echo(1 / z); catch (var e) echo(e); end"));
  platform::SetTraceSink(nullptr);
  EXPECT_EQ(thrown, "d;b;first");
  EXPECT_EQ(unwound, "d;b;被0除");
  int dropped = 0;
  for (const std::string& line : lines) dropped += line.find("error in delete of Bad") == 0;
  EXPECT_EQ(dropped, 2);
}

}  // namespace
