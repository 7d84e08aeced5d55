// Include expansion: nesting, each file once, the depth limit, the path rules and the
// decoding of page sources.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "common/sconfig.h"
#include "server/include_expansion.h"
#include "server/vy_app.h"
#include "tests/server/root_folder.h"

namespace {

// An application over the folder "site" of a test root, optionally preloading "cached".
class IncludeSite : public server_test::RootFolder {
 public:
  // Creates site/cached with a placeholder file so the folder exists when the application loads.
  // With preload set, it writes bom.vyh there before any MakeApp call.
  explicit IncludeSite(bool preload = false) {
    std::filesystem::create_directories(*this / "site/cached");
    Write("site/cached/.keep", "");
    if (preload) Write("site/cached/bom.vyh", "\xEF\xBB\xBFkept");
  }

  // Expands the page and gives its text, or "error: " and the message.
  std::string Expand(const std::string& page) { return Expand(page, *MakeApp()); }
  // Uses a fresh IncludeChain on every call, so separate expansions never share the record of
  // files already included.
  std::string Expand(const std::string& page, const CVyApp& app) {
    IncludeChain chain;
    std::string text;
    std::string error;
    if (!PrecompilePage(chain, app, *this / page, text, error)) return "error: " + error;
    return text;
  }

  // Builds an application over site/ with /cached as a cache folder. The last test shows that
  // files there are read when the application loads, since deleting one afterwards still lets it
  // expand.
  sobject<CVyApp> MakeApp() {
    SConfig config;
    config.Parse(sstring::FromFormat("vd { path:\"%s\" cachefolders { 1:/cached } }", (*this / "site/").c_str()));
    sobject<CVyApp> app(new CVyApp());
    app->Load(*config.GetRoot());
    return app;
  }
};

TEST(IncludeExpansion, NestedIncludesAndEachFileOnce) {
  IncludeSite site;
  // Trace: a gives "a(" + b + ")". b gives "b" plus a again, which is already in the chain and so
  // empty, making "a(b)". The second a and page itself are also empty, so the page becomes
  // "[a(b)||]".
  site.Write("site/page.vyh", "[#import<a.vyh>#|#import<a.vyh>#|#import<page.vyh>#]");
  site.Write("site/a.vyh", "a(#import<b.vyh>#)");
  site.Write("site/b.vyh", "b#import<a.vyh>#");
  EXPECT_EQ(site.Expand("site/page.vyh"), "[a(b)||]")
      << "the second directive of a file, a file including itself and a loop give empty text";

  // The directive is replaced inside a script string literal too: expansion is purely textual.
  site.Write("site/inline.vyh", "@{ var x = \"#import<q.vyh>#\"; }");
  site.Write("site/q.vyh", "quoted");
  EXPECT_EQ(site.Expand("site/inline.vyh"), "@{ var x = \"quoted\"; }") << "plain text replacement, anywhere";

  // "#imp" followed by tail's "ort<q.vyh>#" forms "#import<q.vyh>#", which is then expanded in
  // turn, so inserted text is rescanned together with what comes before it.
  site.Write("site/join.vyh", "#imp#import<tail.vyh>#");
  site.Write("site/tail.vyh", "ort<q.vyh>#");
  EXPECT_EQ(site.Expand("site/join.vyh"), "quoted") << "a directive that the inserted text completes";
}

// "[line,column]" of the first byte of marker, as the compiler counts: the first byte is on
// line 1, and a line feed is column 1 of the line after it.
std::string PositionOf(const std::string& text, const std::string& marker) {
  // The marker must be present: if find returned npos, the loop below would read past the end of
  // the text.
  const size_t at = text.find(marker);
  size_t line = 1, lineStart = 0;
  // Starting at 1 means the first byte is never counted as a line break. A '\n' sets lineStart to
  // its own index, so in "a\nX" the X lands at [2,2].
  for (size_t i = 1; i <= at; ++i) {
    if (text[i] == '\n') {
      ++line;
      lineStart = i;
    }
  }
  return "[" + std::to_string(line) + "," + std::to_string(at - lineStart + 1) + "]";
}

// An error at a place in the expanded text is named in the file that place came from, at
// its line and column there.
TEST(IncludeExpansion, ACompileErrorIsNamedInItsOwnFile) {
  IncludeSite site;
  site.Write("site/inc/nav.inc", "<nav>\n@{ var here = 1; }\n@{ echo(NAV); }\n</nav>\n");
  site.Write("site/inc/eight.inc", "1\n2\n3\n4\n5\n6\n7\n8");
  site.Write("site/inc/outer.inc", "o1\no2 #import<inner.inc># OUTER\n");
  site.Write("site/inc/inner.inc", "i1\ni2 INNER");
  struct Case {
    const char* what;
    std::string page;
    const char* marker;
    const char* file;  // where the marker lies
  } cases[] = {
      {"a page line after an eight-line include",
       "<html>\n<body>\n#import</inc/eight.inc>#\n@{\n  echo(PAGE);\n}", "PAGE", "page.vyh"},
      {"a line of an include the page's first line holds", "#import<inc/nav.inc>#\n<p>\n</p>", "NAV",
       "inc/nav.inc"},
      {"the page after an include on the same line", "<p>#import<inc/eight.inc># PAGE", "PAGE", "page.vyh"},
      {"an include within an include", "a\nb #import<inc/outer.inc>#", "INNER", "inc/inner.inc"},
      {"the include after its own include", "a\nb #import<inc/outer.inc>#", "OUTER", "inc/outer.inc"},
      {"after a repeated include, which gives nothing", "#import<page.vyh># PAGE", "PAGE", "page.vyh"},
  };
  for (const Case& c : cases) {
    site.Write("site/page.vyh", c.page);
    IncludeChain chain;
    std::string text, error;
    PageSourceMap map;
    // Passing the map makes PrecompilePage record which file each stretch of expanded text came
    // from.
    ASSERT_TRUE(PrecompilePage(chain, *site.MakeApp(), site / "site/page.vyh", text, error, &map)) << error;
    const std::string file = ReadWholeFile(site / (std::string("site/") + c.file));
    // Builds a compiler-style message placed at the marker in the expanded text. Place must
    // rewrite it as "/" plus that file's name and the marker's position within the file's own
    // text.
    EXPECT_EQ(map.Place(PositionOf(text, c.marker) + "undefined var:X", text),
              "/" + std::string(c.file) + PositionOf(file, c.marker) + "undefined var:X")
        << c.what;
  }
  // Errors without a place in the text name the page.
  site.Write("site/page.vyh", "#import<inc/nav.inc>#");
  IncludeChain chain;
  std::string text, error;
  PageSourceMap map;
  ASSERT_TRUE(PrecompilePage(chain, *site.MakeApp(), site / "site/page.vyh", text, error, &map)) << error;
  // A zero position, a line past the end and a message with no bracketed place all fall back to
  // the page. The name is joined directly before the message, and an empty message stays empty.
  EXPECT_EQ(map.Place("[0,0]被0除", text), "/page.vyh[0,0]被0除");
  EXPECT_EQ(map.Place("[99,1]missing end", text), "/page.vyh[99,1]missing end");
  EXPECT_EQ(map.Place("no place", text), "/page.vyh" "no place");
  EXPECT_EQ(map.Place("", text), "");
}

TEST(IncludeExpansion, TenLevelsBelowThePageAndNoMore) {
  IncludeSite site;
  // Each file lN prints N and includes the next one; l11 includes nothing.
  for (int level = 1; level <= 11; ++level) {
    const std::string next = level < 11 ? "#import<l" + std::to_string(level + 1) + ".vyh>#" : "";
    site.Write("site/l" + std::to_string(level) + ".vyh", std::to_string(level) + next);
  }
  site.Write("site/ten.vyh", "#import<l2.vyh>#");  // l2 to l11: ten levels
  EXPECT_EQ(site.Expand("site/ten.vyh"), "234567891011");
  site.Write("site/eleven.vyh", "#import<l1.vyh>#");
  // From l1 the chain reaches eleven levels below the page, one more than the limit allows.
  EXPECT_EQ(site.Expand("site/eleven.vyh"), "error: Nest precompile is too deep");

  std::string siblings;
  // Eleven includes at a single level: the limit counts nesting depth, not the total number of
  // includes.
  for (int i = 1; i <= 11; ++i) {
    site.Write("site/s" + std::to_string(i) + ".vyh", "s");
    siblings += "#import<s" + std::to_string(i) + ".vyh>#";
  }
  site.Write("site/siblings.vyh", siblings);
  EXPECT_EQ(site.Expand("site/siblings.vyh"), std::string(11, 's')) << "siblings never approach the limit";
}

TEST(IncludeExpansion, Failures) {
  IncludeSite site;
  site.Write("site/open.vyh", "text #import<a.vyh");
  // A directive with no closing "#" is a format error, not plain text.
  EXPECT_EQ(site.Expand("site/open.vyh"), "error: wrong include format");
  site.Write("site/missing.vyh", "x#import<sub/none.vyh>#");
  // Files are named as clients name them, never by their place on the server's disk.
  EXPECT_EQ(site.Expand("site/missing.vyh"), "error: 文件无法打开：/sub/none.vyh");
  EXPECT_EQ(site.Expand("site/absent.vyh"), "error: 文件无法打开：/absent.vyh");
  site.Write("site/empty.vyh", "#import<>#");
  EXPECT_EQ(site.Expand("site/empty.vyh"), "error: 文件无法打开：/") << "an empty include path names the folder itself";
  site.Write("site/outside.vyh", "#import<../elsewhere/secret.vyh>#");
  EXPECT_EQ(site.Expand("site/outside.vyh"), "error: 文件无法打开：secret.vyh") << "outside the folder: the name alone";
  site.Write("site/deep.vyh", "ok#import<nested.vyh>#");
  site.Write("site/nested.vyh", "#import<open.vyh>#");
  // deep.vyh's own text "ok" is discarded: an error in nested.vyh's include makes the whole
  // expansion fail with that message.
  EXPECT_EQ(site.Expand("site/deep.vyh"), "error: wrong include format") << "the first failure travels up";
}

TEST(IncludeExpansion, PathRules) {
  IncludeSite site;
  site.Write("site/x.vyh", "X");
  site.Write("site/a/b.vyh", "B");
  site.Write("site/a/c/page.vyh",
             "#import</x.vyh>#,#import<\\a\\b.vyh>#,#import<../../x.vyh>#,#import<../b.vyh>#");
  // The last two directives name site/x.vyh and site/a/b.vyh again by other routes, so the
  // each-file-once rule makes them empty.
  EXPECT_EQ(site.Expand("site/a/c/page.vyh"), "X,B,,")
      << "\"/\" and \"\\\" start from the application's folder; \"../\" climbs from the including file";

  site.Write("site/rel.vyh", "#import<a/b.vyh>#,#import<a\\..\\x.vyh>#,#import<x.vyh>#");
  // The second directive is recorded under its spelling with "..", so the third still expands
  // x.vyh even though it is the same file.
  EXPECT_EQ(site.Expand("site/rel.vyh"), "B,X,X") << "an inner \"..\" is another spelling, so another file";

  // From the test folder up to the top of the file system, and one step more.
  const std::string folder = site / "site";
  // The number of "/" in the absolute folder path is how many "../" steps reach the top:
  // "/tmp/r/site" has 3, so "../../../". The folder is then appended without its leading slash.
  const auto depth = static_cast<size_t>(std::count(folder.begin(), folder.end(), '/'));
  std::string up;
  for (size_t i = 0; i < depth; ++i) up += "../";
  site.Write("site/top.vyh", "#import<" + up + folder.substr(1) + "/x.vyh>#");
  EXPECT_EQ(site.Expand("site/top.vyh"), "X");
  // One "../" more than reaches the top is refused as a path error, not a missing file.
  site.Write("site/above.vyh", "#import<../" + up + "x.vyh>#");
  EXPECT_EQ(site.Expand("site/above.vyh"), "error: wrong include path");
}

TEST(IncludeExpansion, SourcesAreDecodedToTheAnsiCodePage) {
  const std::string gbk = "\xD6\xD0\xCE\xC4";  // 中文 in code page 936
  const std::string utf8 = "\xE4\xB8\xAD\xE6\x96\x87";
  // The UTF-16LE mark, two characters as little-endian 16-bit units, then "a" as the bytes 'a' and
  // zero.
  const std::string utf16 = std::string("\xFF\xFE", 2) + std::string("\x2D\x4E\x87\x65", 4) + std::string("a\0", 2);
  struct Case {
    const char* what;
    std::string bytes;
    std::string text;
  } cases[] = {
      {"UTF-16LE with its mark", utf16, gbk + "a"},
      {"UTF-8 with its mark", "\xEF\xBB\xBF" + utf8, gbk},
      {"UTF-8 without a mark", "x" + utf8, "x" + gbk},
      {"plain ASCII", "plain", "plain"},
      {"code page 936, not valid UTF-8", gbk, gbk},
      {"a character code page 936 lacks", "\xEF\xBB\xBF\xF0\x9F\x98\x80!", "?!"},
      {"only a mark", "\xEF\xBB\xBF", ""},
      {"only a UTF-16 mark", "\xFF\xFE", ""},
      {"a zero byte stays, for the compile to refuse", std::string("ab\0cd", 5), std::string("ab\0cd", 5)},
  };
  IncludeSite site;
  for (const Case& c : cases) {
    // Each case is checked both directly and through an include, so a file read from disk is
    // decoded the same way DecodePageSource decodes the bytes.
    EXPECT_EQ(DecodePageSource(c.bytes), c.text) << c.what;
    site.Write("site/inc.vyh", c.bytes);
    site.Write("site/page.vyh", "[#import<inc.vyh>#]");
    EXPECT_EQ(site.Expand("site/page.vyh"), "[" + c.text + "]") << c.what;
  }
}

TEST(IncludeExpansion, PreloadedFilesAreUsedAsRead) {
  // The cached file is written before the application is made, so the application holds it in
  // memory.
  IncludeSite site(true);
  site.Write("site/page.vyh", "#import</cached/bom.vyh>#");
  sobject<CVyApp> app = site.MakeApp();
  std::filesystem::remove(site / "site/cached/bom.vyh");
  // The file is gone from disk, yet the include still gives its bytes with the mark kept, whereas
  // a UTF-8 file read from disk has its mark removed.
  EXPECT_EQ(site.Expand("site/page.vyh", *app), "\xEF\xBB\xBFkept") << "from memory, not decoded";
}

}  // namespace
