// A page of half a megabyte, with hundreds of functions and classes (some derived), page
// variables and runs of HTML, compiles, saves, loads and runs: the same output either way,
// the output its code means, and the same image when the loaded module is saved again.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/engine_host.h"

namespace {

using namespace enginehost;

struct LargePage {
  std::string source;
  std::string output;  // what running it prints
};

// Block i of the page and what it prints; total gathers what the page adds up.
void AddBlock(int i, LargePage& page, long long& total) {
  const std::string n = std::to_string(i);
  const int rate = i % 17 + 1;
  const std::string r = std::to_string(rate);
  const std::string html = "<div class=\"item\" id=\"item" + n + "\">\n<h2>Item " + n +
                           "</h2>\n<p>Text of item " + n + ": plain HTML &amp; <b>markup</b>.</p>\n";
  // Every tenth class derives from the one before it, and every class has a method of a name
  // no other class has but the one that derives from it.
  const std::string parent = i % 10 == 9 ? " : Item" + std::to_string(i - 1) : "";
  page.source += html +
                 "@{\n"
                 "function price" + n + "(var qty, var rate = " + r + ")\n"
                 "  var total = qty * rate + " + n + " % 13;\n"
                 "  if (total > 100) total = total - 7; else total = total + 3; end\n"
                 "  return total;\n"
                 "end\n"
                 "class Item" + n + parent + "\n"
                 "  public var count = " + n + ";\n"
                 "  private var label = \"item " + n + "\";\n"
                 "  public function Add(var k)\n"
                 "    var before = count;\n"
                 "    count = before + k;\n"
                 "    return count;\n"
                 "  end\n"
                 "  public function Bump" + n + "(var k)\n"
                 "    count = count + k;\n"
                 "  end\n"
                 "  public function Label()\n"
                 "    return label + \" #\" + count;\n"
                 "  end\n"
                 "end\n"
                 "var item" + n + " = new(\"Item" + n + "\");\n"
                 "item" + n + ".Add(" + r + ");\n"
                 "item" + n + ".Bump" + n + "(2);\n"
                 "total = total + price" + n + "(" + r + ") + item" + n + ".count;\n"
                 "}<p>@{ echo(item" + n + ".Label(), \" \", price" + n + "(2)); }</p>\n</div>\n";
  const auto price = [&](int qty) {
    const int sum = qty * rate + i % 13;
    return sum > 100 ? sum - 7 : sum + 3;
  };
  const int count = i + rate + 2;
  total += price(rate) + count;
  page.output += html + "<p>item " + n + " #" + std::to_string(count) + " " + std::to_string(price(2)) +
                 "</p>\n</div>\n";
}

LargePage MakeLargePage(size_t bytes) {
  LargePage page;
  page.source = "<html>\n@{ var total = 0; }\n";
  page.output = "<html>\n\n";
  long long total = 0;
  for (int i = 0; page.source.size() < bytes; ++i) AddBlock(i, page, total);
  page.source += "<p>total @{ echo(total); }</p>\n</html>\n";
  page.output += "<p>total " + std::to_string(total) + "</p>\n</html>\n";
  return page;
}

TEST(LargePage, CompilesSavesLoadsAndRunsTheSame) {
  const LargePage page = MakeLargePage(size_t(1) << 19);
  std::string error;
  Module compiled = Compile(Engine(), page.source, &error);
  ASSERT_TRUE(compiled) << error;
  const RunResult direct = RunModule(Engine(), compiled.get());
  ASSERT_EQ(direct.result, 0) << direct.error;
  EXPECT_TRUE(direct.output == page.output) << "the compiled page printed other text";

  const std::vector<uint8_t> image = Save(Engine(), compiled.get());
  ASSERT_FALSE(image.empty());
  compiled.Reset();
  Module loaded = Load(Engine(), image);
  ASSERT_TRUE(loaded);
  const RunResult again = RunModule(Engine(), loaded.get());
  ASSERT_EQ(again.result, 0) << again.error;
  EXPECT_TRUE(again.output == page.output) << "the loaded page printed other text";
  EXPECT_TRUE(Save(Engine(), loaded.get()) == image) << "the loaded page saves another image";
}

}  // namespace
