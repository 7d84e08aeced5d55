// Every page under golden/ runs to its expected output (name.out) or fails with its
// expected error text (name.err): through the root, compiled directly and again after a
// save and a load, each on the executable form and on the plain tree, and through vyrun.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "platform/codepage.h"
#include "tests/support/engine_host.h"
#include "tests/support/test_files.h"
#include "tests/support/vyrun_process.h"

namespace {

using namespace enginehost;
namespace fs = std::filesystem;

// The expected text (UTF-8 on disk) and whether the page must fail.
struct Expectation {
  std::string text;
  bool fails = false;
};

Expectation ExpectationFor(const fs::path& page) {
  fs::path out = page, err = page;
  out.replace_extension(".out");
  err.replace_extension(".err");
  const bool hasOut = fs::exists(out), hasErr = fs::exists(err);
  EXPECT_NE(hasOut, hasErr) << page << " needs exactly one of .out and .err";
  return hasErr ? Expectation{ReadWholeFile(err), true} : Expectation{ReadWholeFile(out), false};
}

void ExpectRun(const RunResult& run, const Expectation& expected, const char* how) {
  if (expected.fails) {
    EXPECT_EQ(run.result, 1) << how;
    EXPECT_EQ(platform::AnsiToUtf8(run.error), expected.text) << how;
    return;
  }
  EXPECT_EQ(run.result, 0) << how << ": " << platform::AnsiToUtf8(run.error);
  EXPECT_EQ(platform::AnsiToUtf8(run.output), expected.text) << how;
}

// Runs the module on its executable form, then on the plain tree: both give the expected text.
void ExpectBothForms(vyscript* engine, IScriptUnknown* module, const Expectation& expected, const std::string& how) {
  ExpectRun(RunModule(engine, module), expected, (how + ", executable form").c_str());
  setenv("VY_PLAIN_TREE", "1", 1);
  const RunResult plain = RunModule(engine, module);
  unsetenv("VY_PLAIN_TREE");
  ExpectRun(plain, expected, (how + ", plain tree").c_str());
}

class Golden : public ::testing::TestWithParam<NamedPage> {};

TEST_P(Golden, RunsToItsExpectedText) {
  const std::string source = ReadWholeFile(GetParam().page);
  const Expectation expected = ExpectationFor(GetParam().page);
  std::string compileError;
  Module module = Compile(Engine(), source, &compileError);
  if (!module) {
    ASSERT_TRUE(expected.fails) << "does not compile: " << platform::AnsiToUtf8(compileError);
    EXPECT_EQ(platform::AnsiToUtf8(compileError), expected.text);
    return;
  }
  const std::vector<uint8_t> image = Save(Engine(), module.get());
  ExpectBothForms(Engine(), module.get(), expected, "compiled");
  // What linking and running leave in the module is never saved.
  EXPECT_EQ(Save(Engine(), module.get()), image);

  Module loaded = Load(Engine(), image);
  ASSERT_TRUE(loaded) << "the saved image does not load";
  ExpectBothForms(Engine(), loaded.get(), expected, "saved and loaded");
  EXPECT_EQ(Save(Engine(), loaded.get()), image);
}

// The same page as a user runs it, on either form: vyrun prints the output, or the error
// text ending a line on stderr with status 1, a compile error naming the page first.
TEST_P(Golden, RunsThroughVyrun) {
  Expectation expected = ExpectationFor(GetParam().page);
  std::string compileError;
  if (!Compile(Engine(), ReadWholeFile(GetParam().page), &compileError)) {
    expected.text = GetParam().page.string() + expected.text;
  }
  TempFolder folder;
  for (const bool plain : {false, true}) {
    std::vector<std::string> arguments{GetParam().page.string()};
    if (plain) arguments.insert(arguments.begin(), "--plain-tree");
    const VyrunOutcome run = RunVyrun(folder, arguments);
    if (!expected.fails) {
      EXPECT_EQ(run.status, 0) << run.err;
      EXPECT_EQ(run.out, expected.text) << (plain ? "plain tree" : "executable form");
      continue;
    }
    EXPECT_EQ(run.status, 1);
    const bool endsLine = !expected.text.empty() && expected.text.back() == '\n';
    EXPECT_EQ(run.err, endsLine ? expected.text : expected.text + "\n") << (plain ? "plain tree" : "executable form");
  }
}

INSTANTIATE_TEST_SUITE_P(Pages, Golden, ::testing::ValuesIn(PagesIn(GOLDEN_PAGES_DIR)),
                         [](const auto& info) { return CaseNameOf(info.param); });

}  // namespace
