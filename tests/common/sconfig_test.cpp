/*
 * Tests SConfig's text form. A body is a name, then "{", its key:value attributes in key order and
 * its child bodies, then "}"; ToText or WriteText writes it and Parse reads it back into root
 * bodies. The writing tests check that quoting and backslash escapes let names, keys and values of
 * any bytes read back unchanged. The reading tests check comments, line ends, silent stops and the
 * line a stop is reported on; the body tests check children, Contains over shared bodies and
 * FindPath. Bodies are counted through sobject, so a parsed body lives on after its SConfig.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "common/sconfig.h"

namespace {

using Body = SConfig::SBody;

// The returned holder has the new body's only reference.
sobject<Body> NewBody(const char* name) { return sobject<Body>(new Body(sstring(name))); }

// Copied into a std::string so the text can be compared with string literals and std::string.
std::string TextOfBody(const sobject<Body>& body) { return body->ToText().c_str(); }

// Gives an empty holder when the text has no body; the returned root outlives the SConfig made
// here, as ParseReplacesTheRootsAndBodiesOutliveTheTree checks.
sobject<Body> FirstRoot(const char* text) {
  SConfig config;
  config.Parse(sstring(text));
  return config.GetRoot();
}

// The body of the nine-line example: port and title, one child vd with a path.
sobject<Body> ExampleBody() {
  sobject<Body> config = NewBody("config");
  config->SetAttr("title", "my site");  // set out of key order on purpose
  config->SetAttr("port", "80");
  sobject<Body> vd = NewBody("vd");
  vd->SetAttr("path", "c:\\web");
  config->AddChild(vd);
  return config;
}

// port comes before title because keys are written in key order, whatever order they were set in.
// "my site" is quoted for its blank and c:\web for its colon; its backslash stays single because
// no quote follows it.
const char kExampleText[] =
    "config\n"
    "{\n"
    "port:80\n"
    "title:\"my site\"\n"
    "vd\n"
    "{\n"
    "path:\"c:\\web\"\n"
    "}\n"
    "}\n";

// ---- writing and reading back ----

TEST(SConfigText, ExampleIsWrittenAsNineLines) { EXPECT_EQ(TextOfBody(ExampleBody()), kExampleText); }

TEST(SConfigText, ExampleReadsBackToTheSameTree) {
  SConfig config;
  config.Parse(sstring(kExampleText));
  sobject<Body> root = config.GetRoot();
  ASSERT_TRUE(root);
  EXPECT_STREQ(root->GetName().c_str(), "config");
  EXPECT_STREQ(root->GetAttr("port").c_str(), "80");
  EXPECT_STREQ(root->GetAttr("title").c_str(), "my site");
  ASSERT_EQ(root->GetChildCount(), 1);
  EXPECT_STREQ(root->GetChild(0)->GetAttr("path").c_str(), "c:\\web");
  // Reading and then writing again gives the same nine lines.
  EXPECT_EQ(TextOfBody(root), kExampleText);
}

TEST(SConfigText, ToTextAppends) {
  sstring text("# head\n");
  // ToText with an argument appends to the text it is given; an empty body is its name, "{" and
  // "}", each on its own line.
  NewBody("a")->ToText(text);
  NewBody("b")->ToText(text);
  EXPECT_STREQ(text.c_str(), "# head\na\n{\n}\nb\n{\n}\n");
}

struct QuotingCase {
  const char* label;
  const char* value;
  const char* written;
};

// A value is quoted when it is empty or holds a blank, tab, CR, LF, '#', a brace or a colon.
// Inside quotes a backslash is doubled when a backslash, a quote or the closing quote follows it,
// and a quote is written \". For example, \\server x doubles its first backslash and keeps the
// second single because a letter follows it: three in all, which read back as two. The writer goes
// by bytes, so a 0x5C trail byte before the closing quote is doubled too.
TEST(SConfigText, ValuesAreQuotedWhenTheyMustBeAndReadBack) {
  const QuotingCase cases[] = {
      {"plain", "80", "80"},
      {"empty", "", "\"\""},
      {"space", "my site", "\"my site\""},
      {"tab", "a\tb", "\"a\tb\""},
      {"CR and LF", "a\r\nb", "\"a\r\nb\""},
      {"comment mark", "a#b", "\"a#b\""},
      {"braces", "{x}", "\"{x}\""},
      {"colon", "c:\\web", "\"c:\\web\""},
      {"backslash before the closing quote", "c:\\web\\", "\"c:\\web\\\\\""},
      {"two backslashes", "\\\\server x", "\"\\\\\\server x\""},
      {"backslash before an inner quote", "a \\\"b", "\"a \\\\\\\"b\""},
      {"GBK character ending in 0x5C", "a \x81\x5C", "\"a \x81\x5C\x5C\""},
      {"backslash alone", "c\\web", "c\\web"},
      {"inner quotes", "say \"hi\"", "\"say \\\"hi\\\"\""},
      {"the example of x and y", "x \"y\"", "\"x \\\"y\\\"\""},
      {"GBK bytes", "\xC4\xDA\xB4\xE6", "\xC4\xDA\xB4\xE6"},
  };
  for (const QuotingCase& c : cases) {
    sobject<Body> body = NewBody("b");
    body->SetAttr("k", c.value);
    std::string text = TextOfBody(body);
    EXPECT_EQ(text, std::string("b\n{\nk:") + c.written + "\n}\n") << c.label;
    // Each value is read back and written again to the same text, so the writer's quoting and the
    // reader's agree.
    sobject<Body> back = FirstRoot(text.c_str());
    ASSERT_TRUE(back) << c.label;
    EXPECT_STREQ(back->GetAttr("k").c_str(), c.value) << c.label;
    EXPECT_EQ(TextOfBody(back), text) << c.label;
  }
}

TEST(SConfigText, KeysWithSeparatorsAndPunctuationReadBack) {
  sobject<Body> body = NewBody("b");
  // Keys made only of separators or punctuation are quoted so the reader takes them as keys; all
  // five come back.
  for (const char* key : {"}", "{", ":", "a b", "#"}) body->SetAttr(key, "v");
  sobject<Body> back = FirstRoot(TextOfBody(body).c_str());
  ASSERT_TRUE(back);
  EXPECT_EQ(back->GetAttrs().size(), 5u);
  for (const char* key : {"}", "{", ":", "a b", "#"}) EXPECT_STREQ(back->GetAttr(key).c_str(), "v") << key;
}

// Names and keys follow the value rules byte by byte. A trailing 0x5C stays bare when nothing
// forces quoting, and is doubled once the text is quoted for its blank. A 0x7D byte forces quoting
// as '}' does, even after a lead byte.
TEST(SConfigText, NamesAndKeysAreQuotedAndEscapedAsValuesAre) {
  const QuotingCase cases[] = {
      {"space", "My Prop", "\"My Prop\""},
      {"backslash before the closing quote", "k y\\", "\"k y\\\\\""},
      {"inner quote", "k\"y", "\"k\\\"y\""},
      {"braces", "{x}", "\"{x}\""},
      {"colon", "a:b", "\"a:b\""},
      {"comment mark", "#1", "\"#1\""},
      {"GBK character ending in 0x5C", "\x95\x5C", "\x95\x5C"},
      {"GBK character ending in 0x7D", "\x81\x7D", "\"\x81\x7D\""},
      {"GBK 0x5C before a blank", "\x95\x5C \x95\x5C", "\"\x95\x5C \x95\x5C\x5C\""},
      {"backslash alone", "c\\web", "c\\web"},
  };
  for (const QuotingCase& c : cases) {
    sobject<Body> body = NewBody(c.value);
    body->SetAttr(c.value, "1");
    body->SetAttr("after", "2");
    const std::string text = TextOfBody(body);
    // rfind from position 0 tests that the text starts with the written name and its brace line.
    EXPECT_EQ(text.rfind(std::string(c.written) + "\n{\n", 0), 0u) << c.label << ": " << text;
    // The key line is found as written, between line breaks.
    EXPECT_NE(text.find("\n" + std::string(c.written) + ":1\n"), std::string::npos) << c.label << ": " << text;
    sobject<Body> back = FirstRoot(text.c_str());
    ASSERT_TRUE(back) << c.label;
    EXPECT_STREQ(back->GetName().c_str(), c.value) << c.label;
    EXPECT_STREQ(back->GetAttr(c.value).c_str(), "1") << c.label;
    EXPECT_STREQ(back->GetAttr("after").c_str(), "2") << c.label << ": the keys after it survive";
  }
}

// Every name, key and value of bytes 0x01-0xFF reads back: each byte alone, before a
// backslash, after a GBK lead byte, and all of them in one text.
TEST(SConfigText, EveryByteStringRoundTrips) {
  std::vector<std::string> texts;
  std::string all;
  for (int b = 1; b <= 0xFF; ++b) {
    const std::string one(1, static_cast<char>(b));
    // Four texts for each byte from 0x01 to 0xFF, then all the bytes forward and reversed: 255 × 4
    // + 2 = 1022 texts. Byte 0 is left out because the texts pass through zero-terminated strings.
    texts.insert(texts.end(), {one, one + "\\", "\x81" + one, one + " x"});
    all += one;
  }
  texts.push_back(all);
  texts.emplace_back(all.rbegin(), all.rend());
  for (const std::string& text : texts) {
    sobject<Body> body = NewBody(text.c_str());
    // The same text serves as name, key and value, and again as the child's name, so the reader
    // has to find the child's brace after it.
    body->SetAttr(text.c_str(), text.c_str());
    sobject<Body> child = NewBody(text.c_str());
    child->SetAttr("k", "v");
    body->AddChild(child);
    SConfig config;
    config.Parse(sstring(TextOfBody(body).c_str()));
    EXPECT_EQ(config.GetStopLine(), 0) << text;
    sobject<Body> back = config.GetRoot();
    ASSERT_TRUE(back) << text;
    EXPECT_EQ(std::string(back->GetName().c_str()), text);
    ASSERT_EQ(back->GetAttrs().size(), 1u) << text;
    EXPECT_EQ(std::string(back->GetAttrs().begin()->first.c_str()), text);
    EXPECT_EQ(std::string(back->GetAttrs().begin()->second.c_str()), text);
    ASSERT_EQ(back->GetChildCount(), 1) << text;
    EXPECT_EQ(std::string(back->GetChild(0)->GetName().c_str()), text);
    EXPECT_STREQ(back->GetChild(0)->GetAttr("k").c_str(), "v") << text;
  }
}

// Written in pieces, a body of any shape comes out in pieces no longer than asked for that
// join to its whole text: one long value with escapes on every boundary, many short values,
// children nested deep.
TEST(SConfigText, WrittenInPiecesOfAnyShape) {
  sobject<Body> long_value = NewBody("session");
  std::string value;
  // Each repeat holds a blank, quotes, a doubled backslash, a 0x81 byte and a trailing backslash,
  // so the written text is long and has escapes all through it.
  for (int i = 0; i < 500; ++i) value += "ab \"c\\\\d\x81\\";
  long_value->SetAttr("k", value.c_str());
  sobject<Body> many = NewBody("session");
  for (int i = 0; i < 300; ++i) many->SetAttr(("key" + std::to_string(i)).c_str(), "v w");
  sobject<Body> nested = NewBody("a b");
  sobject<Body> at = nested;
  for (int i = 0; i < 50; ++i) {
    sobject<Body> child = NewBody("c");
    child->SetAttr("x", "y:z");
    at->AddChild(child);
    at = child;
  }
  const std::pair<const char*, sobject<Body>> shapes[] = {
      {"one long value", long_value}, {"many values", many}, {"nested children", nested}};
  for (const auto& [label, body] : shapes) {
    const std::string whole = TextOfBody(body);
    // From one byte, which cuts every two-byte escape apart, up to 4096.
    for (const size_t piece : {size_t{1}, size_t{7}, size_t{64}, size_t{4096}}) {
      std::string joined;
      size_t longest = 0;
      // The callback gets each piece by reference; the pieces joined must equal ToText, and none
      // may be longer than asked for.
      body->WriteText(piece, [&](std::string& text) {
        joined += text;
        longest = std::max(longest, text.size());
      });
      EXPECT_EQ(joined, whole) << label << " in pieces of " << piece;
      EXPECT_LE(longest, piece) << label;
    }
  }
  SConfig config;
  config.Parse(sstring(TextOfBody(long_value).c_str()));
  // The long value, written whole, also reads back byte for byte.
  EXPECT_EQ(std::string(config.GetRoot()->GetAttr("k").c_str()), value) << "the long value reads back";
}

TEST(SConfigText, AValueEndingInABackslashKeepsTheKeysAfterIt) {
  // Once, "p q\\" swallowed the text up to the next quote, and b's value became keys.
  sobject<Body> body = NewBody("session");
  body->SetAttr("a", "p q\\");
  // b's value looks like two more key:value pairs; it must stay one value and leave role at
  // "user".
  body->SetAttr("b", "k:v role:admin");
  body->SetAttr("role", "user");
  sobject<Body> back = FirstRoot(TextOfBody(body).c_str());
  ASSERT_TRUE(back);
  EXPECT_STREQ(back->GetAttr("a").c_str(), "p q\\");
  EXPECT_STREQ(back->GetAttr("b").c_str(), "k:v role:admin");
  EXPECT_STREQ(back->GetAttr("role").c_str(), "user");
  EXPECT_EQ(TextOfBody(back), TextOfBody(body));
}

TEST(SConfigText, QuotedTextsWrittenBeforeBackslashEscapesReadAsBefore) {
  // Only a doubled backslash and an escaped quote are escapes; any other stands. Names
  // and keys were written bare or quoted with their backslashes as they stood.
  sobject<Body> body = FirstRoot("b { path:\"c:\\web\\x\" share:\"\\\\srv\" \"a b\\c\":1 }");
  ASSERT_TRUE(body);
  EXPECT_STREQ(body->GetAttr("path").c_str(), "c:\\web\\x");
  EXPECT_STREQ(body->GetAttr("share").c_str(), "\\srv");
  EXPECT_STREQ(body->GetAttr("a b\\c").c_str(), "1");
  EXPECT_EQ(FirstRoot("my body\n{\n}\n").get(), nullptr) << "a bare name with a blank is still no body";
  sobject<Body> named = FirstRoot("\"n\\x\" { k:1 }");
  ASSERT_TRUE(named);
  // A quoted name keeps a backslash that comes before a letter.
  EXPECT_STREQ(named->GetName().c_str(), "n\\x");
}

TEST(SConfigText, ChildWithoutANameReadsBack) {
  sobject<Body> parent = NewBody("p");
  sobject<Body> child(new Body);
  child->SetAttr("k", "1");
  parent->AddChild(child);
  std::string text = TextOfBody(parent);
  // The nameless child is written as "" so that a name still comes before its brace.
  EXPECT_EQ(text, "p\n{\n\"\"\n{\nk:1\n}\n}\n");
  sobject<Body> back = FirstRoot(text.c_str());
  ASSERT_TRUE(back);
  ASSERT_EQ(back->GetChildCount(), 1);
  EXPECT_STREQ(back->GetChild(0)->GetAttr("k").c_str(), "1");
}

// A body without a name is written with the name "" and read back with all it holds, at
// the top as below; the bodies after it are read too.
TEST(SConfigText, RootWithoutANameReadsBack) {
  sobject<Body> root(new Body);
  root->SetAttr("a", "1");
  root->SetAttr("__value__", "v");
  sobject<Body> child(new Body);
  child->AddChild(NewBody("leaf"));
  root->AddChild(child);
  const std::string text = TextOfBody(root);
  // __value__ sorts before a, and the nameless child is written as "" with its own child leaf.
  EXPECT_EQ(text, "\"\"\n{\n__value__:v\na:1\n\"\"\n{\nleaf\n{\n}\n}\n}\n");
  SConfig config;
  config.Parse(sstring((text + "next { k:2 }").c_str()));
  EXPECT_EQ(config.GetStopLine(), 0);
  sobject<Body> back = config.GetRoot();
  ASSERT_TRUE(back);
  EXPECT_STREQ(back->GetName().c_str(), "");
  EXPECT_EQ(TextOfBody(back), text);
  EXPECT_STREQ(config.FindPath("next")->GetAttr("k").c_str(), "2");
}

TEST(SConfigText, KeysAreWrittenInSignedByteOrder) {
  sobject<Body> body = NewBody("b");
  for (const char* key : {"b", "a", "Z", "\xB0\xA1", ""}) body->SetAttr(key, "1");
  // Keys compare as signed bytes, so the empty key comes first, and the key starting with 0xB0,
  // negative as a signed char, comes before 'Z' and the lower-case keys.
  EXPECT_EQ(TextOfBody(body), "b\n{\n\"\":1\n\xB0\xA1:1\nZ:1\na:1\nb:1\n}\n");
}

// ---- reading ----

TEST(SConfigReader, CommentsAndLineEnds) {
  // '#' starts a comment that runs to the end of its line, even straight after a value; CR LF line
  // ends and a last line without a line feed are read like the rest.
  sobject<Body> body = FirstRoot(
      "# settings\r\n"
      "config # the root\r\n"
      "{\r\n"
      "  port:80#no blank needed\r\n"
      "\t# key:ignored\r\n"
      "  vd { path:x }\r\n"
      "}\r\n"
      "# the end, without a line feed");
  ASSERT_TRUE(body);
  EXPECT_STREQ(body->GetName().c_str(), "config");
  // Only port: the key on the commented line is not read.
  EXPECT_EQ(body->GetAttrs().size(), 1u);
  EXPECT_STREQ(body->GetAttr("port").c_str(), "80");
  ASSERT_EQ(body->GetChildCount(), 1);
  EXPECT_STREQ(body->GetChild(0)->GetAttr("path").c_str(), "x");
}

TEST(SConfigReader, TextsWithoutABody) {
  // None of these has a name followed by "{": a blank text, comments only, two tokens before the
  // brace, an empty name followed by a key, and a brace inside a comment.
  for (const char* text : {"", " \t\r\n", "# only a comment\n# and another", "name value { }",
                           "\"\" k:1", "a # the brace is inside the comment {"}) {
    SConfig config;
    config.Parse(sstring(text));
    EXPECT_FALSE(config.GetRoot()) << '"' << text << '"';
  }
}

TEST(SConfigReader, ABodyStopsSilentlyAtAnUnexpectedToken) {
  // b and c without a colon end a; the "}" after c is then a root name without
  // "{", which ends reading: d is never read.
  SConfig config;
  config.Parse(sstring("a { b c } d { k:1 }"));
  sobject<Body> a = config.GetRoot();
  ASSERT_TRUE(a);
  EXPECT_STREQ(a->GetName().c_str(), "a");
  EXPECT_TRUE(a->GetAttrs().empty());
  EXPECT_EQ(a->GetChildCount(), 0);
  // Reading ends at the stray "}", so d never becomes a root.
  EXPECT_FALSE(config.FindPath("d"));
}

TEST(SConfigReader, AStopInsideAChildContinuesInItsParent) {
  sobject<Body> a = FirstRoot("a { b { x:1 y z:2 } w:3 }");
  ASSERT_TRUE(a);
  ASSERT_EQ(a->GetChildCount(), 1);
  sobject<Body> b = a->GetChild(0);
  EXPECT_STREQ(b->GetAttr("x").c_str(), "1");
  EXPECT_EQ(b->GetAttrs().size(), 1u) << "y ends b and z is lost";
  // Back in a: ":" is read as a key, then "2" stops a as well.
  EXPECT_TRUE(a->GetAttr("w").empty());
}

struct StopCase {
  const char* label;
  const char* text;
  int32_t line;
};

TEST(SConfigReader, ReportsTheLineWhereReadingStopped) {
  const StopCase cases[] = {
      {"whole text", "a\n{\nk:1\n}\n", 0},
      {"empty text", "", 0},
      {"only comments", "# x\n# y", 0},
      {"two whole bodies", "a { }\nb { c { } }", 0},
      {"a key without a colon", "a\n{\nk:1\nb c\n}", 4},
      {"an unclosed body stops at the end", "a {\nk:1\n", 3},
      {"a root name without a brace", "a { }\n\nb", 3},
      {"a stray closing brace", "a { } }", 1},
      {"an empty name without a brace", "\n\"\" k", 2},
      {"the first stop counts", "a {\nx y\n}\nz", 2},
  };
  for (const StopCase& c : cases) {
    SConfig config;
    config.Parse(sstring(c.text));
    EXPECT_EQ(config.GetStopLine(), c.line) << c.label;
  }
  SConfig config;
  config.Parse(sstring("a { b c"));
  // The second parse reports 0 although the first one stopped.
  config.Parse(sstring("a { }"));
  EXPECT_EQ(config.GetStopLine(), 0) << "each parse reports afresh";
}

struct EntryCase {
  const char* label;
  const char* text;
  const char* key;
  const char* value;
  size_t attributes;
};

TEST(SConfigReader, Entries) {
  // Whatever token follows a colon is the value, even "}" or ":". A key with no colon before the
  // text ends stores nothing, a colon at the end stores an empty value, and a quote ends a bare
  // token, leaving x.
  const EntryCase cases[] = {
      {"a later key replaces the earlier", "a { k:1 k:2 }", "k", "2", 1},
      {"a brace after the colon is the value", "a { k:} x:1 }", "k", "}", 2},
      {"and reading goes on behind it", "a { k:} x:1 }", "x", "1", 2},
      {"a colon as the value", "a { k:: }", "k", ":", 1},
      {"unterminated body keeps what was read", "a { k:1 ", "k", "1", 1},
      {"a colon at the end stores the empty value", "a { k:", "k", "", 1},
      {"a key at the end stores nothing", "a { k", "k", "", 0},
      {"quoted empty value", "a { k:\"\" }", "k", "", 1},
      {"unterminated quote runs to the end", "a { k:\"v }", "k", "v }", 1},
      {"quotes end a plain token", "a { k:x\"y\" }", "k", "x", 1},
  };
  for (const EntryCase& c : cases) {
    sobject<Body> body = FirstRoot(c.text);
    ASSERT_TRUE(body) << c.label;
    EXPECT_STREQ(body->GetAttr(c.key).c_str(), c.value) << c.label;
    EXPECT_EQ(body->GetAttrs().size(), c.attributes) << c.label;
  }
}

TEST(SConfigReader, ParseReplacesTheRootsAndBodiesOutliveTheTree) {
  sobject<Body> kept;
  {
    SConfig config;
    config.Parse(sstring("a { k:1 } b { }"));
    // kept holds its own reference to b across the next Parse and past the end of config.
    kept = config.FindPath("b");
    ASSERT_TRUE(kept);
    // The second parse drops the first text's roots, so a is gone and only c is left.
    config.Parse(sstring("c { }"));
    EXPECT_STREQ(config.GetRoot()->GetName().c_str(), "c");
    EXPECT_FALSE(config.FindPath("a"));
    EXPECT_EQ(config.GetRootCount(), 1);
  }
  EXPECT_STREQ(kept->GetName().c_str(), "b");
  // The count of 1 is kept's alone: neither the old tree nor the SConfig still holds b.
  EXPECT_EQ(kept->RefCount(), 1);
}

TEST(SConfigReader, EachRootKnowsItsLine) {
  SConfig config;
  config.Parse(sstring("# a comment\na {\n k:\"two\nlines\"\n}\n\n  b { } c\n{\n}"));
  ASSERT_EQ(config.GetRootCount(), 3);
  EXPECT_EQ(config.GetRootLine(0), 2);
  EXPECT_EQ(config.GetRootLine(1), 7) << "a line break inside a value counts";
  EXPECT_EQ(config.GetRootLine(2), 7);
  EXPECT_EQ(config.GetRootLine(3), 0);
  EXPECT_EQ(config.GetRootLine(-1), 0);
}

TEST(SConfigReader, DeepNestingNeedsNoDeepStack) {
  const int depth = 100000;
  std::string text;
  for (int i = 0; i < depth; ++i) text += "n{";
  text += "k:v";
  text.append(depth, '}');
  sobject<Body> root = FirstRoot(text.c_str());
  ASSERT_TRUE(root);
  sobject<Body> body = root;
  // Walks 99999 links down to the innermost body, the root being the first of the 100000.
  for (int i = 1; i < depth; ++i) body = body->GetChild(0);
  EXPECT_STREQ(body->GetAttr("k").c_str(), "v");
  EXPECT_EQ(root->ToText().GetLength(), depth * 6 + 4);  // "n\n{\n" and "}\n" each, and "k:v\n"
  // Dropping the walk's holder first leaves root with the only outside reference to the chain.
  body.Reset();
  root.Reset();  // releases the whole chain
}

// ---- bodies and paths ----

TEST(SConfigBody, AttributesAndChildren) {
  sobject<Body> body(new Body);
  EXPECT_TRUE(body->GetName().empty());
  // An absent key gives a string whose text still reads as empty.
  EXPECT_EQ(body->GetAttr("absent").get(), nullptr) << "the null string";
  EXPECT_STREQ(body->GetAttr("absent").c_str(), "");

  body->AddChild(sobject<Body>());
  EXPECT_EQ(body->GetChildCount(), 0) << "an empty holder adds nothing";
  sobject<Body> child = NewBody("c");
  body->AddChild(child);
  body->AddChild(child);
  EXPECT_EQ(body->GetChildCount(), 2);
  // Three: child's own holder and one for each of the two slots it fills.
  EXPECT_EQ(child->RefCount(), 3) << "one reference per slot";
  EXPECT_EQ(body->GetChild(1).get(), child.get());
  EXPECT_EQ(body->GetChildHolder(0).get(), child.get());
  // An index out of range, above or below, gives an empty holder.
  EXPECT_FALSE(body->GetChild(2));
  EXPECT_FALSE(body->GetChild(-1));
  body.Reset();
  // Releasing body releases both of its slots, leaving only child's own holder.
  EXPECT_EQ(child->RefCount(), 1);
}

TEST(SConfigBody, ContainsSearchesSharedBodies) {
  // top -> a -> shared and top -> b -> shared; other -> shared.
  sobject<Body> top = NewBody("top"), a = NewBody("a"), b = NewBody("b");
  sobject<Body> shared = NewBody("s"), other = NewBody("other");
  top->AddChild(a);
  top->AddChild(b);
  a->AddChild(shared);
  b->AddChild(shared);
  other->AddChild(shared);
  struct Case { const char* name; Body* from; Body* target; bool expected; };
  const Case cases[] = {
      {"itself", a.get(), a.get(), true},
      {"a child", a.get(), shared.get(), true},
      {"a grandchild through either path", top.get(), shared.get(), true},
      {"a parent", shared.get(), a.get(), false},
      {"a sibling", a.get(), b.get(), false},
      {"another tree's root", top.get(), other.get(), false},
      {"a body holding the same child", other.get(), a.get(), false},
  };
  // Contains is true for the body itself and for any descendant along any path, and false upwards,
  // sideways and across trees.
  for (const Case& c : cases) EXPECT_EQ(c.from->Contains(c.target), c.expected) << c.name;

  // Released parents must leave no trace for the upward search to follow: a
  // search with a long way down walks every remaining parent of its target.
  a.Reset();
  // With a and top gone, shared's remaining parents are b and other.
  top.Reset();
  sobject<Body> chain = FirstRoot("c { d { e { f { g { } } } } }");
  EXPECT_FALSE(chain->Contains(shared.get()));
  EXPECT_TRUE(b->Contains(shared.get()));
  EXPECT_TRUE(other->Contains(shared.get()));
  // Placing shared under e makes it a descendant of chain.
  chain->GetChild(0)->GetChild(0)->AddChild(shared);
  EXPECT_TRUE(chain->Contains(shared.get()));
  // The upward search from g only finds c through the parents the reader set.
  sobject<Body> g = chain->FindPath("d/e/f/g");
  ASSERT_TRUE(g);
  EXPECT_TRUE(chain->Contains(g.get()));
}

// A body under more parents than are searched in a row, one of them holding it twice:
// parents let go oldest first, newest first and from the middle leave exactly the others
// for the upward search, which settles a search whose way down is long.
TEST(SConfigBody, ParentsLetGoInAnyOrderLeaveTheOthers) {
  sobject<Body> shared = NewBody("s");
  std::vector<sobject<Body>> parents;
  std::vector<sobject<Body>> roots;
  for (int i = 0; i < 24; ++i) {
    parents.push_back(NewBody("p"));
    // Each of the 24 parents holds shared and sits 51 links below its own root.
    parents.back()->AddChild(shared);
    // Each parent at the end of a long way down from its root.
    sobject<Body> root = NewBody("r");
    sobject<Body> below = root;
    for (int depth = 0; depth < 50; ++depth) {
      sobject<Body> next = NewBody("d");
      below->AddChild(next);
      below = next;
    }
    below->AddChild(parents.back());
    roots.push_back(root);
  }
  // parents[3] holds shared in a second slot, and it goes with the first eight released.
  parents[3]->AddChild(shared);
  const auto letGo = [&](int i) {
    // Both holders go, so the parent is freed and drops its references to shared.
    parents[static_cast<size_t>(i)].Reset();
    roots[static_cast<size_t>(i)].Reset();
  };
  for (int i = 0; i < 8; ++i) letGo(i);       // oldest first
  for (int i = 23; i >= 18; --i) letGo(i);    // newest first
  for (int i : {12, 10, 14}) letGo(i);        // from the middle
  // 17 of the 24 are let go, leaving 8, 9, 11, 13, 15, 16 and 17, each of which must still reach
  // shared.
  for (size_t i = 0; i < roots.size(); ++i) {
    if (roots[i]) {
      EXPECT_TRUE(roots[i]->Contains(shared.get())) << "root " << i;
    }
  }
  sobject<Body> stranger = FirstRoot("x { y { z { } } }");
  EXPECT_FALSE(stranger->Contains(shared.get()));
  // roots[9] still stands above shared, and shared does not contain it.
  EXPECT_FALSE(shared->Contains(roots[9].get())) << "no cycle upwards";
}

// The search down and the search up each take one link at a time, so a body with many
// children or many parents settles a search the other side ends at once.
TEST(SConfigBody, ContainsOfWideBodiesFindsCyclesBothWays) {
  sobject<Body> wide = NewBody("wide"), top = NewBody("top");
  for (int i = 0; i < 1000; ++i) wide->AddChild(NewBody("c"));
  // wide has 1000 children, and top holds wide 1000 times, so each search has a wide side.
  for (int i = 0; i < 1000; ++i) top->AddChild(wide);
  sobject<Body> last = wide->GetChild(999);
  EXPECT_TRUE(top->Contains(last.get()));
  EXPECT_TRUE(wide->Contains(last.get()));
  // Neither the last child nor wide holds top, so both searches are false.
  EXPECT_FALSE(last->Contains(top.get()));
  EXPECT_FALSE(wide->Contains(top.get()));
  sobject<Body> fresh = NewBody("f");
  EXPECT_FALSE(fresh->Contains(wide.get()));
  // fresh goes under the last child, so top reaches it through wide.
  last->AddChild(fresh);
  EXPECT_TRUE(top->Contains(fresh.get()));
}

struct PathCase {
  const char* path;
  const char* found;  // the attribute id of the body found; null when none
};

TEST(SConfigBody, FindPathForms) {
  SConfig config;
  config.Parse(sstring(
      "config {\n"
      "  vd { id:vd1 x { id:x1 } }\n"
      "  vd { id:vd2 y { id:y2 } }\n"
      "  \"\" { id:unnamed }\n"
      "}"));
  sobject<Body> root = config.GetRoot();
  ASSERT_TRUE(root);
  // A path is names joined by '/', matched exactly and with case. Each name takes the first child
  // of that name, so vd/y fails because y is under the second vd. A trailing '/' is ignored, while
  // a leading '/' or an empty name between slashes finds nothing. The empty path finds the child
  // named "".
  const PathCase fromBody[] = {
      {"vd", "vd1"},      {"vd/x", "x1"},  {"vd/", "vd1"}, {"/vd", nullptr},
      {"vd/y", nullptr},  {"vd/x/", "x1"}, {"VD", nullptr}, {"", "unnamed"},
      {"vd//x", nullptr}, {"none", nullptr},
  };
  for (const PathCase& c : fromBody) {
    sobject<Body> found = root->FindPath(c.path);
    if (!c.found) {
      EXPECT_FALSE(found) << c.path;
      continue;
    }
    ASSERT_TRUE(found) << c.path;
    EXPECT_STREQ(found->GetAttr("id").c_str(), c.found) << c.path;
  }
  // From the SConfig the first name is matched against the roots, so config/vd/x is found and vd
  // alone is not.
  EXPECT_STREQ(config.FindPath("config/vd/x")->GetAttr("id").c_str(), "x1");
  EXPECT_FALSE(config.FindPath("vd"));
}

}  // namespace
