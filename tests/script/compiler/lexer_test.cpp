/*
 * Checks TLex, which splits a page into page-text tokens and script tokens taken from "@{ ... }"
 * blocks. Each token records its kind, value, line, column and cursor. Most tests compare a text
 * dump of the token list, so the stream cases also describe the token grammar: signs, number
 * ranges and suffixes, strings and chars, comments, keywords and double-byte characters. Errors
 * are thrown and read with CaptureError. Each Tokenize call starts from an empty list, and tokens
 * read before an error stay in it.
 */
#include "script/compiler/lexer.h"

#include <gtest/gtest.h>

#include <string>

#include "compiler_dump.h"

namespace {

// With positions set, each dumped token gets @line:column appended. A failed Tokenize is reported
// by the expectation, and the tokens read so far are still dumped.
std::string Lex(const char* source, bool positions = false) {
  TLex lex;
  EXPECT_TRUE(lex.Tokenize(source));
  return DumpTokens(lex.Tokens(), positions);
}

struct StreamCase {
  const char* name;
  const char* source;
  const char* tokens;
};

TEST(Lexer, TokenStreams) {
  // A "-" right before digits joins the number only at the start of code or after an operator such
  // as "="; after an identifier, "(" or page text it is a binary minus. Ints take at most nine
  // digits, longs need an L suffix and span the signed 64-bit range, and 0x is no prefix, so 0x1F
  // reads as 0 and then the identifier x1F.
  const StreamCase cases[] = {
      {"text code text", "<p>@{ x }</p>", "text\"<p>\" id:x text\"</p>\""},
      {"brace in code stays, first close ends code", "@{a { b } c }",
       "id:a sep:{ id:b text\" c }\""},
      {"not-equal is read as <>", "@{a != b <> c}", "id:a op:<> id:b op:<> id:c"},
      {"compound operators", "@{a &= b |= c &&= d <<= e}",
       "id:a op:&= id:b op:|= id:c op:&&= id:d op:<<= id:e"},
      {"sign binds after =", "@{x=-5}", "id:x op:= int:-5"},
      {"minus after identifier is binary", "@{x-5}", "id:x op:- int:5"},
      {"minus and space after identifier", "@{x- 5}", "id:x op:- int:5"},
      {"minus after ( is binary", "@{(-5}", "sep:( op:- int:5"},
      {"sign binds at the start", "@{-5}", "int:-5"},
      {"sign after page text is binary", "a@{-5}", "text\"a\" op:- int:5"},
      {"bound nine-digit int", "@{=-123456789}", "op:= int:-123456789"},
      {"leading zeros are decimal", "@{012}", "int:12"},
      {"long suffix", "@{1234567890L}", "long:1234567890"},
      {"largest long", "@{9223372036854775807L}", "long:9223372036854775807"},
      {"smallest long, sign bound", "@{=-9223372036854775808L}", "op:= long:-9223372036854775808"},
      {"double without fraction", "@{1.}", "double:1"},
      {"a double takes no suffix", "@{1.5L}", "double:1.5 id:L"},
      {"no hex form", "@{0x1F}", "int:0 id:x1F"},
      {"char literal", "@{'a'}", "char:97"},
      {"string keeps escapes", "@{\"a\\\"b\"}", "str:\"a\\\"b\""},
      {"string closes after an even backslash run", "@{\"a\\\\\" x}", "str:\"a\\\\\" id:x"},
      {"open string takes the rest", "@{\"abc", "str:\"abc\""},
      // A trail byte of the value of a backslash is part of its character.
      {"double-byte character before the closing quote", "@{\"乗\" x}", "str:\"乗\" id:x"},
      {"double-byte character before an escaped quote", "@{\"乗\\\"\" x}", "str:\"乗\\\"\" id:x"},
      {"backslash before a double-byte character", "@{\"\\乗\" x}", "str:\"\\乗\" id:x"},
      {"lead byte before the closing quote", "@{\"\x81\" x}", "str:\"\x81\" id:x"},
      {"question mark joins an identifier", "@{c?a:b}", "id:c?a sep:: id:b"},
      {"at sign starts an identifier", "@{@x}", "id:@x"},
      {"keywords and literal words", "@{if null true false this super end}",
       "key:if null true false this super key:end"},
      {"line and block comments", "@{a // c\nb /* x */ c /*/ y */ d}", "id:a id:b id:c id:d"},
      {"GBK inside an identifier", "@{a中}", "id:a中"},
      // Page text and identifiers go by character: a second byte of "@" (丂 81 40), "{"
      // (亄 81 7B) or "}" (亇 81 7D) opens or closes nothing.
      {"second byte @ before {", "丂{ x } y", "text\"丂{ x } y\""},
      {"code right after a character", "丂@{x}亄@{y}", "text\"丂\" id:x text\"亄\" id:y"},
      {"lone lead byte before code", "\x81 @{x}", "text\"\x81 \" id:x"},
      {"lead byte at the end of the page", "a\x81", "text\"a\x81\""},
      {"second byte } inside an identifier", "@{a亇 }b", "id:a亇 text\"b\""},
      {"second byte \\ inside an identifier", "@{a乗.b}", "id:a乗 sep:. id:b"},
      {"second byte } in comments", "@{a // 亇}\nb /* 亇} */ c}", "id:a id:b id:c"},
      {"empty page", "", ""},
  };
  for (const StreamCase& c : cases) EXPECT_EQ(Lex(c.source), c.tokens) << c.name;
}

TEST(Lexer, Positions) {
  // A line feed belongs to the next line at column 1, so the byte after it is column 2.
  EXPECT_EQ(Lex("@{a\nb}", true), "id:a@1:3 id:b@2:2");
  // Page text stands where its scan stopped; a string at its closing quote; a number at its
  // first digit.
  EXPECT_EQ(Lex("ab@{\"xy\" =-7}cd", true), "text\"ab\"@1:3 str:\"xy\"@1:8 op:=@1:10 int:-7@1:12 "
                                            "text\"cd\"@1:16");
}

// The tokens are f ( x ) += 'q'. Index 4 is the compound operator, with code 24, and index 5 is
// the char literal.
TEST(Lexer, TokenFields) {
  TLex lex;
  ASSERT_TRUE(lex.Tokenize("@{f(x) += 'q'}"));
  const auto& t = lex.Tokens();
  ASSERT_EQ(t.size(), 6u);
  EXPECT_EQ(t[0].keyword, KW_NONE);
  EXPECT_EQ(t[1].separator, SEP_LPAREN);
  EXPECT_EQ(t[4].op, 24);
  EXPECT_EQ(*t[4].cursor, ' ');   // an operator's cursor is the byte after it
  EXPECT_EQ(*t[5].cursor, '\'');  // a char's cursor is its closing quote
  EXPECT_EQ(t[5].column, 11);     // at its opening quote
}

// A null source is refused by the return value, not by a thrown error.
TEST(Lexer, NullSourceFails) {
  TLex lex;
  EXPECT_FALSE(lex.Tokenize(nullptr));
}

// The second call drops the tokens of the first, including those of its unclosed code block,
// instead of appending to them.
TEST(Lexer, TokenizeStartsAfresh) {
  TLex lex;
  ASSERT_TRUE(lex.Tokenize("@{a b"));
  ASSERT_TRUE(lex.Tokenize("c"));
  EXPECT_EQ(DumpTokens(lex.Tokens()), "text\"c\"");
}

struct ErrorCase {
  const char* name;
  const char* source;
  int line;
  int column;
  const char* message;
};

TEST(Lexer, Errors) {
  const ErrorCase cases[] = {
      {"nested code block", "@{ a @{", 1, 7, "嵌套的@{"},
      {"ten-digit int", "@{x=1234567890+1}", 1, 5, "too large integer,near:1234567890+1}"},
      {"long past the largest", "@{x=\n 9223372036854775808L;}", 2, 3,
       "too large integer,near:9223372036854775808L;}"},
      {"long past the smallest", "@{x=-9223372036854775809l}", 1, 6, "too large integer,near:9223372036854775809l}"},
      {"long of many digits", "@{99999999999999999999999L}", 1, 3, "too large integer,near:99999999999999999999999L}"},
      {"two-byte char", "@{'ab'}", 1, 3, "wrong char format,near:b'}"},
      {"char at the end", "@{'", 1, 3, "char is normal end"},
      {"open block comment", "@{/* x", 1, 7, "multi comment is not complete,near:"},
      {"lone backslash", "@{\\x}", 1, 3, "错误的标识符！可能前面的元素有错,near:\\x}"},
      {"control byte", "@{\x01}", 1, 3, "Unknown char:0x01"},
      {"GBK lead byte starts a token", "@{中}", 1, 3, "Unknown char:0xD6"},
      {"last byte of the range", "@{\xFF}", 1, 3, "Unknown char:0xFF"},
  };
  for (const ErrorCase& c : cases) {
    TLex lex;
    auto error = CaptureError([&] { lex.Tokenize(c.source); });
    ASSERT_TRUE(error) << c.name;
    EXPECT_EQ(error->message, c.message) << c.name;
    EXPECT_EQ(error->line, c.line) << c.name;
    EXPECT_EQ(error->column, c.column) << c.name;
  }
}

// The excerpt is cut at 30 bytes of the remaining source: "b" followed by 29 digits.
TEST(Lexer, ExcerptStopsAtThirtyBytes) {
  TLex lex;
  auto error = CaptureError([&] { lex.Tokenize("@{'ab0123456789012345678901234567890123'}"); });
  ASSERT_TRUE(error);
  EXPECT_EQ(error->message, "wrong char format,near:b01234567890123456789012345678");
}

// The error stops the scan at the lone backslash, but the page text and the identifier read before
// it remain in Tokens().
TEST(Lexer, ErrorKeepsEarlierTokens) {
  TLex lex;
  EXPECT_TRUE(CaptureError([&] { lex.Tokenize("x@{a \\"); }));
  EXPECT_EQ(DumpTokens(lex.Tokens()), "text\"x\" id:a");
}

}  // namespace
