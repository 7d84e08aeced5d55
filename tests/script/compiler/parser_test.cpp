/*
 * Checks TTreeBuilder, which reads a TLex token list and builds a module element holding the
 * page's main block, functions and classes. Tests tokenize a page, build it and compare a dump of
 * the module, where declarations come before main, separated by "|". The cases pin statement forms
 * and their end keywords, and where ";" may be left out. They also pin how compound assignments
 * and increments are rewritten, folding after the rewrite, class member defaults and the added
 * public new. Finally they pin the message and position of each parse error. The builder keeps a
 * pointer to the token list, so the TLex must outlive it.
 */
#include "script/compiler/tree_builder.h"

#include <gtest/gtest.h>

#include <string>

#include "compiler_dump.h"
#include "platform/trace.h"
#include "script/compiler/lexer.h"

namespace {

// Parses a page and dumps its module; the source lives for the whole call.
std::string Parse(const std::string& source) {
  TLex lex;
  // The builder is given the token list's address before Tokenize fills it, and reads the list
  // only when Build runs.
  TTreeBuilder builder(&lex.Tokens());
  std::string shape;
  auto error = CaptureError([&] {
    EXPECT_TRUE(lex.Tokenize(source.c_str()));
    EXPECT_TRUE(builder.Build());
    shape = DumpElem(builder.Module().get());
  });
  // A lexing or parsing error becomes the returned string, so a case can expect either a shape or
  // "error: " plus the message.
  return error ? "error: " + error->message : shape;
}

struct ShapeCase {
  const char* name;
  const char* source;
  const char* shape;
};

// An expression statement ends at ";" or where the next statement keyword begins. At the root of a
// statement, x += 2 and --i are rewritten to plain assignments, while a += inside a call is kept;
// the rewritten tree is folded afterwards. An empty for condition becomes the token true. An end
// at the top level stops the page, so nothing after it is parsed, even malformed tokens.
TEST(Parser, Statements) {
  const ShapeCase cases[] = {
      {"empty page", "", "main []"},
      {"page text around code", "<a>@{ var x = 1; }</a>",
       "main [text\"<a>\"; var x = int:1; text\"</a>\"]"},
      {"var without value, no comma form", "@{var x var y;}", "main [var x; var y]"},
      {"expression statement without ; before a statement", "@{a = 1 if (a) end}",
       "main [=(a, int:1); if(a) []]"},
      {"expression statements split at ;", "@{a = 1; b = 2}", "main [=(a, int:1); =(b, int:2)]"},
      {"lone ; is an empty statement", "@{;}", "main [<empty>]"},
      {"if without else", "@{if (a) b(); end}", "main [if(a) [call(b)]]"},
      {"if with else", "@{if (a) x = 1; else x = 2; end}",
       "main [if(a) [=(x, int:1)] else [=(x, int:2)]]"},
      {"no else-if form", "@{if (a) else if (b) end end}", "main [if(a) [] else [if(b) []]]"},
      {"while", "@{while (i < 3) i++; end}", "main [while(<(i, int:3)) [=(i, +(i, int:1))]]"},
      {"do when with ;", "@{do x(); when (y); z}", "main [do [call(x)] when(y); z]"},
      {"for", "@{for (i = 0; i < 2; i++) end}",
       "main [for(=(i, int:0); <(i, int:2); =(i, +(i, int:1))) []]"},
      {"for with empty parts", "@{for (;;) end}", "main [for(; tokens(key:true); ) []]"},
      {"each", "@{each (v, list) echo(v); end}", "main [each(v, list) [call(echo, v)]]"},
      {"select", "@{select (x) case (1) a; case (2) else b; end}",
       "main [select(x) {case(int:1) [a] case(int:2) [] else [b]}]"},
      {"select without cases", "@{select (x) end}", "main [select(x) {}]"},
      {"try with catch variable", "@{try a; catch (var e) b; end}",
       "main [try [a] catch(e) [var e; b]]"},
      {"try without catch variable", "@{try a; catch b; end}", "main [try [a] catch [b]]"},
      {"throw consumes a second ;", "@{throw x;; y}", "main [throw(x); y]"},
      {"throw without value", "@{throw;}", "main [throw()]"},
      {"return forms", "@{return; return 1 return}", "main [return(); return(int:1); return()]"},
      {"break and continue", "@{while (1) break; continue; end}", "main [while(int:1) [break; continue]]"},
      {"using closed by one end", "@{using (o) a; end b}", "main [using(o) [a]; b]"},
      {"compound assignment at the root", "@{x += 2}", "main [=(x, +(x, int:2))]"},
      {"decrement at the root", "@{--i}", "main [=(i, -(i, int:1))]"},
      {"compound assignment below the root", "@{f(x += 1)}", "main [call(f, +=(x, int:1))]"},
      {"folding after rewriting", "@{x = 2 * 3}", "main [=(x, int:6)]"},
      {"top-level end ends the page", "@{a; end b ( ] }tail", "main [a]"},
      {"modifier before the first statement is dropped", "@{public x = 1}", "main [=(x, int:1)]"},
  };
  for (const ShapeCase& c : cases) EXPECT_EQ(Parse(c.source), c.shape) << c.name;
}

// Functions and classes are moved from main into the module wherever they appear. In a class a
// modifier covers only the member after it, and members without one are private. A public new with
// no arguments is added whenever the class has no public new, even beside a private one.
TEST(Parser, Declarations) {
  const ShapeCase cases[] = {
      {"function with defaults and optional commas",
       "@{function f(var a, var b = -2 var c = g(1, 2)) return a; end}",
       "function f(a, b = int:-2, c = call(g, ,(int:1, int:2))) [return(a)] | main []"},
      {"declarations after statements go to the module", "@{x; function f() end y}",
       "function f() [] | main [x; y]"},
      {"a value without ; consumes the end after it", "@{function f() var x = 1 end y = 2}",
       "function f() [var x = int:1; =(y, int:2)] | main []"},
      {"a value without ; consumes return", "@{function f() var x = 1 return y end}",
       "function f() [var x = int:1; y] | main []"},
      {"class members", "@{class C : B public var a = 1; var b; private function m() end "
                        "public function new(var x) end end}",
       "class C : B {public var a = int:1; private var b; public function new(x) []; "
       "private function m() []} | main []"},
      {"class without new gets a public one", "@{class C var x; end}",
       "class C {private var x; public function new() []} | main []"},
      {"private new gets a public one as well", "@{class C function new() end end}",
       "class C {public function new() []; private function new() []} | main []"},
      {"modified declarations at the top", "@{private class C end public function f() end}",
       "function f() [] | class C {public function new() []} | main []"},
      {"modifier later among statements", "@{x; public function f() end}",
       "function f() [] | main [x]"},
  };
  for (const ShapeCase& c : cases) EXPECT_EQ(Parse(c.source), c.shape) << c.name;
}

TEST(Parser, ImplicitNewStandsAtTheClassName) {
  std::string source = "@{\nclass Point end}";
  TLex lex;
  ASSERT_TRUE(lex.Tokenize(source.c_str()));
  TTreeBuilder builder(&lex.Tokens());
  ASSERT_TRUE(builder.Build());
  IElemClass* cls = builder.Module()->classes[0];
  sobject<IElemFunction> constructor = cls->FindNew();
  ASSERT_TRUE(constructor);
  EXPECT_EQ(constructor->token.line, 2);
  EXPECT_EQ(constructor->token.column, 8);
  EXPECT_EQ(constructor->args.GetCount(), 0);
  EXPECT_EQ(constructor->body->items.GetCount(), 0);
}

// Statements keep a token for error reporting: a for keeps its condition token, here x, while try,
// catch and break keep their keywords.
TEST(Parser, StatementTokens) {
  std::string source = "@{for (;x;) end try catch end break;}";
  TLex lex;
  ASSERT_TRUE(lex.Tokenize(source.c_str()));
  TTreeBuilder builder(&lex.Tokens());
  ASSERT_TRUE(builder.Build());
  sobjarray<IElem>& items = builder.Module()->main->items;
  ASSERT_EQ(items.GetCount(), 3);
  EXPECT_EQ(DumpToken(static_cast<IElemFor*>(items[0])->token), "id:x");
  auto* guarded = static_cast<IElemTry*>(items[1]);
  EXPECT_EQ(DumpToken(guarded->token), "key:try");
  EXPECT_EQ(DumpToken(guarded->catchPart->token), "key:catch");
  EXPECT_EQ(DumpToken(static_cast<IElemBreak*>(items[2])->token), "key:break");
}

// An empty statement writes one trace line through the sink. The sink is cleared before the test
// returns so that later traces do not write into the local vector.
TEST(Parser, EmptyExpressionIsTraced) {
  std::vector<std::string> lines;
  platform::SetTraceSink([&](const std::string& line) { lines.push_back(line); });
  std::string shape = Parse("@{a; ;}");
  platform::SetTraceSink(nullptr);
  EXPECT_EQ(shape, "main [a; <empty>]");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("Empty expr!!"), std::string::npos);
}

struct ErrorCase {
  const char* source;
  const char* message;
  int column;  // every case is on line 1
};

// Columns are those of the token where parsing stopped, with "@{" taking columns 1 and 2. A column
// of 0 marks an error raised while folding, which carries no source position.
TEST(Parser, Errors) {
  const ErrorCase cases[] = {
      {"@{if () end}", "if missing condition expression", 7},
      {"@{while () end}", "while missing condition expression", 10},
      {"@{do x; when ()}", "do missing condition expression", 15},
      {"@{select () end}", "select missing condition expression", 11},
      {"@{select (x) case () end}", "case missing condition expression", 20},
      {"@{select (x) y end}", "wrong select statement", 14},
      {"@{select (x) else case (1) end}", "Expect Key：end,near:case (1) end}", 19},
      {"@{using () end}", "using missing expression", 10},
      {"@{if (x) y = 1", "Expect Key：end,near:", 14},
      {"@{x = 1 else}", "wrong expression,unexpected key else,near:else}", 9},
      {"@{try x; end}", "wrong expression,unexpected key end,near:end}", 10},
      {"@{do x; end when (1)}", "wrong expression,unexpected key end,near:end when (1)}", 9},
      {"@{function f() class C end end}",
       "wrong expression,unexpected key class,near:class C end end}", 16},
      {"@{while (1) function f() end end}",
       "wrong expression,unexpected key function,near:function f() end end}", 13},
      {"@{x; public y = 2}", "unexpert token,near:y = 2}", 13},
      {"@{x; private if (1) end}", "unexpert token,near:if (1) end}", 14},
      {"@{function f(a) end}", "Expect Key：var,near:a) end}", 14},
      {"@{function f(var a", "missing')',near:", 18},
      {"@{function f(var a = m[1, 2]) end}", "not matched:'['", 23},  // "," ends the value
      {"@{function (var a) end}", "expect identity,near:(var a) end}", 12},
      {"@{class C x end}", "Expect key,near:x end}", 11},
      {"@{class C var x;", "Expect key,near:", 16},
      {"@{class C public x end}", "Expect key,near:x end}", 18},
      {"@{class C if end}", "unexpected token:if,near:if end}", 11},
      {"@{each (1, x) end}", "expect identity,near:, x) end}", 9},  // after the number
      {"@{for (x; y; z end}", "missing')',near:end}", 16},
      {"@{try x}", "Expect Key：catch,near:x}", 7},
      {"@{break}", "missing';',near:", 3},
      {"@{()}", "wrong expression( ) ", 4},
      {"@{x = (a b)}", "missing operator,near:x = (a b)}", 3},  // "=" took a and b
      {"@{x = 1 / 0}", "被0除", 0},
  };
  for (const ErrorCase& c : cases) {
    TLex lex;
    ASSERT_TRUE(lex.Tokenize(c.source)) << c.source;
    TTreeBuilder builder(&lex.Tokens());
    auto error = CaptureError([&] { builder.Build(); });
    ASSERT_TRUE(error) << c.source;
    EXPECT_EQ(error->message, c.message) << c.source;
    EXPECT_EQ(error->line, c.column ? 1 : 0) << c.source;
    EXPECT_EQ(error->column, c.column) << c.source;
  }
}

TEST(Parser, ErrorPositionsFollowLines) {
  TLex lex;
  ASSERT_TRUE(lex.Tokenize("@{x = 1;\n  if ()\nend}"));
  TTreeBuilder builder(&lex.Tokens());
  auto error = CaptureError([&] { builder.Build(); });
  ASSERT_TRUE(error);
  EXPECT_EQ(error->line, 2);
  EXPECT_EQ(error->column, 8);
}

}  // namespace
