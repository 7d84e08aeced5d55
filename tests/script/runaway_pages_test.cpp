// Pages of shapes that grow without bound run as small ones do, on both forms and after a
// save and a load: chains of classes shallower and deeper than the link plans ahead for,
// long runs of statements that leave, thousands of variables and members.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/support/engine_host.h"

namespace {

using namespace enginehost;

struct Page {
  std::string source;
  std::string output;
};

// Class Ci extends C(i-1); each level has a member of its own (wi = i), one shared by all
// (same = i), an initialiser and a constructor that note themselves, a Who() that calls its
// parent's, and every third level a "delete".
Page MakeChainPage(int depth) {
  Page page;
  std::string& s = page.source;
  s = "@{\nvar trail = \"\";\nfunction note(var text)\n  trail = trail + text + \",\";\n  return 0;\nend\n";
  std::string inits, news, who, deletes;
  for (int i = 0; i < depth; ++i) {
    const std::string n = std::to_string(i);
    s += "class C" + n + (i > 0 ? " : C" + std::to_string(i - 1) : "") + "\n";
    s += "  public var v" + n + " = note(\"i" + n + "\");\n";
    s += "  public var w" + n + " = " + n + ";\n";
    s += "  var same = " + n + ";\n";
    s += "  public function new()\n    note(\"n" + n + ":\" + w" + n + " + \":\" + same);\n  end\n";
    s += "  public function Who()\n    return \"" + n + "\"" + (i > 0 ? " + \">\" + super.Who()" : "") + ";\n  end\n";
    if (i % 3 == 0) s += "  public function delete()\n    echo(\"d" + n + " \");\n  end\n";
    s += "end\n";
    inits += "i" + n + ",";
    news += "n" + n + ":" + n + ":" + std::to_string(depth - 1) + ",";
    who = n + (i > 0 ? ">" + who : "");
    if (i % 3 == 0) deletes = "d" + n + " " + deletes;
  }
  const std::string last = "C" + std::to_string(depth - 1);
  s += "var o = new(\"" + last + "\");\necho(trail, \"\\n\", o.Who(), \"\\n\");\nvar sum = 0;\n";
  long long sum = 0;
  for (int i = 0; i < depth; ++i) {
    s += "sum = sum + o.w" + std::to_string(i) + " + o.v" + std::to_string(i) + ";\n";
    sum += i;
  }
  s += "echo(sum, \" \", istype(o, \"C0\"), \"\\n\");\no = null;\necho(\"done\");\n}";
  page.output = inits + news + "\n" + who + "\n" + std::to_string(sum) + " 1\n" + deletes + "done";
  return page;
}

void ExpectBothForms(IScriptUnknown* module, const std::string& expected, const std::string& how) {
  const RunResult lowered = RunModule(Engine(), module);
  EXPECT_EQ(lowered.result, 0) << how << ": " << lowered.error;
  EXPECT_EQ(lowered.output, expected) << how << ", executable form";
  setenv("VY_PLAIN_TREE", "1", 1);
  const RunResult plain = RunModule(Engine(), module);
  unsetenv("VY_PLAIN_TREE");
  EXPECT_EQ(plain.result, 0) << how << ": " << plain.error;
  EXPECT_EQ(plain.output, expected) << how << ", plain tree";
}

void ExpectPage(const Page& page, const std::string& how) {
  std::string error;
  Module compiled = Compile(Engine(), page.source, &error);
  ASSERT_TRUE(compiled) << how << ": " << error;
  ExpectBothForms(compiled.get(), page.output, how);
  Module loaded = Load(Engine(), Save(Engine(), compiled.get()));
  ASSERT_TRUE(loaded) << how;
  ExpectBothForms(loaded.get(), page.output, how + ", loaded");
}

// Every level's members and methods are reached, initialisers and constructors run root
// first, "delete" methods class first.
TEST(RunawayPages, LongChainsRunAsShortOnes) {
  for (const int depth : {1, 3, 32, 33, 34, 120}) ExpectPage(MakeChainPage(depth), "depth " + std::to_string(depth));
}

// A function of n statements "if (x == i) return i; end" (or selects that return) in a
// row with an if that does not leave halfway, called for the first, the middle, the last
// and none; the last of the page's n variables, and a class of n members.
Page MakeLongRunPage(int n, const std::string& shape) {
  Page page;
  std::string& s = page.source;
  s = "@{\nfunction f(var x)\n  var seen = 0;\n";
  for (int i = 0; i < n; ++i) {
    const std::string k = std::to_string(i);
    if (shape == "select") {
      s += "  select (x) case (" + k + ") return seen + " + k + "; end\n";
    } else {
      s += "  if (x == " + k + ") return seen + " + k + "; end\n";
    }
    if (i == n / 2) s += "  if (x > " + k + ") seen = 1000000; end\n";
  }
  s += "  return 0 - seen;\nend\nclass Wide\n";
  for (int i = 0; i < n; ++i) {
    s += std::string(i % 2 ? "  var m" : "  public var m") + std::to_string(i) + " = " + std::to_string(i) + ";\n";
  }
  s += "  public function Sum()\n    return m0 + m" + std::to_string(n - 1) + ";\n  end\nend\n";
  for (int i = 0; i < n; ++i) s += "var v" + std::to_string(i) + " = " + std::to_string(i) + ";\n";
  const std::string half = std::to_string(n / 2), last = std::to_string(n - 1);
  s += "var w = new(\"Wide\");\necho(f(0), \" \", f(" + half + "), \" \", f(" + last + "), \" \", f(" +
       std::to_string(n) + "), \" \", v" + last + ", \" \", w.Sum());\n}";
  page.output = "0 " + half + " " + std::to_string(1000000 + n - 1) + " -1000000 " + last + " " + last;
  return page;
}

TEST(RunawayPages, LongRunsOfStatementsVariablesAndMembers) {
  for (const std::string shape : {"if", "select"}) {
    for (const int n : {3, 70, 10000}) ExpectPage(MakeLongRunPage(n, shape), shape + " " + std::to_string(n));
  }
}

}  // namespace
